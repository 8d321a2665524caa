#pragma once
// Scenes by name: "Loading" and "MainGame". LoadSceneAsync builds the next scene over
// several frames while the current one goes on, under a hidden inactive holder. When
// it is built (progress 0.9) and allowSceneActivation is set, the switch happens at
// the end of a frame: the old scene's objects are destroyed (except those kept with
// DontDestroyOnLoad), and the new objects come alive together, every Awake before
// any Start.
//
// The manager is a FrameSystem: it adds itself to the world and does its work in
// EndFrame, after the frame's own updates and destroys. A routine can wait for a load:
//   auto op = scenes.LoadSceneAsync("MainGame");
//   co_await *op;
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/ContentErrors.h"
#include "engine/content/TreeLoader.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"

namespace bw {

class ContentLibrary;
class SceneManager;

class SceneLoadOperation {
 public:
  // 0 to 0.9 while building, 1 once the scene is active.
  float progress = 0;
  bool isDone = false;
  // While false, a built scene waits at 0.9 instead of switching.
  bool allowSceneActivation = true;

  bool IsDone() const { return isDone; }
  const std::string& sceneName() const { return scene_; }
  // Problems in the scene and the prefabs it loaded.
  const ContentErrors& errors() const { return errors_; }
  // False when the scene file could not be used at all; the old scene then stays.
  bool succeeded() const { return succeeded_; }

 private:
  friend class SceneManager;
  explicit SceneLoadOperation(std::string scene) : scene_(std::move(scene)) {}

  std::string scene_;
  ContentErrors errors_;  // before loader_: the loader reports into it
  bool succeeded_ = false;
  Handle<GameObject> holder_;
  std::unique_ptr<TreeLoader> loader_;
};

class SceneManager final : public FrameSystem {
 public:
  SceneManager(World& world, ContentLibrary& library);
  ~SceneManager() override;
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // How many objects a background load builds per frame (a prefab instance is one).
  void SetObjectsPerFrame(int count) { objectsPerFrame_ = count < 1 ? 1 : count; }
  int objectsPerFrame() const { return objectsPerFrame_; }

  // Builds the scene and switches to it at once; false (the old scene stays) when
  // the file cannot be used. For start-up and tools: during play, components call
  // LoadSceneAsync, so no component is destroyed under its own running code.
  bool LoadScene(std::string_view name, ContentErrors* errors = nullptr);
  // Loads one scene after another in the order asked.
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  bool isLoading() const { return !queue_.empty(); }
  const std::string& activeSceneName() const { return world_.sceneName(); }

  FramePhase phase() const override { return FramePhase::Loading; }
  void EndFrame(World&) override;

 private:
  bool Start(SceneLoadOperation& op);
  void Activate(SceneLoadOperation& op);
  void Report(const SceneLoadOperation& op) const;

  World& world_;
  ContentLibrary& library_;
  int objectsPerFrame_ = 32;
  std::deque<std::shared_ptr<SceneLoadOperation>> queue_;
};

}  // namespace bw
