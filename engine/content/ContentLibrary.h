#pragma once
// Prefabs and scenes by name, from the data folder. A prefab is loaded once, on first
// use, into a template: an object tree kept inactive under a hidden holder that
// survives scene loads. Spawning a prefab copies its template with World::Instantiate.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/base/Math.h"
#include "engine/base/Paths.h"
#include "engine/content/ContentErrors.h"
#include "engine/content/TreeLoader.h"
#include "engine/scene/Object.h"

namespace bw {

class GameObject;
class World;

// A prefab or scene name: parts of letters, digits, '_', '-', '.' and ' ' joined by '/',
// no part "." or "..", at most 200 characters.
bool IsValidContentName(std::string_view name);

class ContentLibrary {
 public:
  explicit ContentLibrary(World& world, std::filesystem::path dataFolder = ContentFolder());
  ~ContentLibrary();
  ContentLibrary(const ContentLibrary&) = delete;
  ContentLibrary& operator=(const ContentLibrary&) = delete;

  World& world() const { return world_; }
  const std::filesystem::path& dataFolder() const { return folder_; }
  std::filesystem::path PrefabFile(std::string_view name) const;  // <data>/prefabs/<name>.json
  std::filesystem::path SceneFile(std::string_view name) const;   // <data>/scenes/<name>.json

  // The template of the prefab, loaded on first use; null when the prefab is missing
  // or unreadable. Problems go to the log and to errors().
  GameObject* Prefab(std::string_view name);
  // A live copy of the template (named "<name>(Clone)"), or null.
  GameObject* Spawn(std::string_view name, GameObject* parent = nullptr);
  GameObject* Spawn(std::string_view name, const Vec3& position, const glm::quat& rotation,
                    GameObject* parent = nullptr);
  // Every problem met by Prefab and Spawn so far.
  const ContentErrors& errors() const { return errors_; }
  // Drops every template; copies made from them stay.
  void Clear();

  // A loader for the named scene, not yet opened; null (with the reason) for a bad name.
  std::unique_ptr<TreeLoader> OpenScene(std::string_view name, GameObject* under, ContentErrors& errors);
  // Builds the whole scene under `under` at once; its top-level objects.
  std::vector<GameObject*> LoadSceneObjects(std::string_view name, GameObject* under, ContentErrors& errors);

  // For loaders. A copy needs its template complete, so asking for a prefab that is
  // still being loaded is a cycle; a reference only needs the template's root.
  enum class Use { Instance, Reference };
  // Problems are reported at `file` and `where` (the place that asked).
  GameObject* PrefabFor(std::string_view name, Use use, ContentErrors& errors, const std::string& file,
                        const PathOfError& where);
  // Names of the prefabs loaded so far (templates).
  std::vector<std::string> LoadedPrefabs() const;

 private:
  enum class State { Loading, Ready, Failed };
  struct Entry {
    State state = State::Loading;
    Handle<GameObject> root;
    TreeLoader* loader = nullptr;  // while loading
    std::string failure;
    bool missing = false;  // no file, as opposed to a broken one
  };

  GameObject* Holder();
  std::string Chain(std::string_view from) const;

  World& world_;
  std::filesystem::path folder_;
  Handle<GameObject> holder_;
  std::map<std::string, Entry, std::less<>> prefabs_;
  std::vector<std::string> loading_;  // prefabs being built, outermost first
  ContentErrors errors_;
};

}  // namespace bw
