/*
 * Replaces one scene by another, built out of sight under an inactive holder. Both ways of loading
 * take the same steps: Start opens the file, the loader builds and resolves, and Activate swaps
 * the scenes. LoadScene does it all in one call, while LoadSceneAsync queues an operation that
 * EndFrame carries on, front of the queue first, a slice per frame.
 */
#include "engine/content/SceneManager.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/base/Log.h"
#include "engine/content/ContentLibrary.h"

namespace bw {
namespace {
// Building fills the first 90 %; the switch makes the rest, as the usual engines report it.
constexpr float kBuiltProgress = 0.9f;
}  // namespace

SceneManager::SceneManager(World& world, ContentLibrary& library) : world_(world), library_(library) {
  world_.AddSystem(this);
}

SceneManager::~SceneManager() {
  if (World* w = attachedWorld()) w->RemoveSystem(this);
  for (auto& op : queue_) {
    op->loader_.reset();
    if (GameObject* h = op->holder_.get()) world_.DestroyImmediate(h);
  }
}

// May leave a holder and a loader behind even when it returns false; the caller has to drop both.
bool SceneManager::Start(SceneLoadOperation& op) {
  // The holder keeps the new objects asleep and out of Find until the switch.
  GameObject* holder = world_.CreateObject("[Loading " + op.scene_ + "]");
  holder->SetActive(false);
  world_.DontDestroyOnLoad(holder);
  op.holder_ = holder;
  op.loader_ = library_.OpenScene(op.scene_, holder, op.errors_);
  op.succeeded_ = op.loader_ && op.loader_->Open();
  return op.succeeded_;
}

void SceneManager::Activate(SceneLoadOperation& op) {
  GameObject* holder = op.holder_.get();
  op.loader_.reset();
  world_.UnloadScene();
  world_.BeginSceneBuild();
  if (holder) {
    std::vector<GameObject*> objects;
    // Copied first, because SetParent takes objects out of the children list being walked.
    for (auto& c : holder->children()) objects.push_back(c.get());
    for (GameObject* g : objects) g->SetParent(nullptr, false);
  }
  world_.SetSceneName(op.scene_);
  world_.EndSceneBuild();
  if (holder) world_.DestroyImmediate(holder);
}

void SceneManager::Report(const SceneLoadOperation& op) const {
  for (auto& e : op.errors_.all()) DebugLog(e.ToString());
  if (op.errors_.dropped() > 0) DebugLog("... and " + std::to_string(op.errors_.dropped()) + " more content errors");
}

bool SceneManager::LoadScene(std::string_view name, ContentErrors* errors) {
  SceneLoadOperation op{std::string(name)};
  if (Start(op)) {
    op.loader_->Build(std::numeric_limits<int>::max());
    op.loader_->Resolve();
    Activate(op);
  } else {
    op.loader_.reset();
    if (GameObject* h = op.holder_.get()) world_.DestroyImmediate(h);
  }
  Report(op);
  if (errors) errors->Append(op.errors_);
  return op.succeeded_;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  std::shared_ptr<SceneLoadOperation> op(new SceneLoadOperation(std::string(name)));
  queue_.push_back(op);
  return op;
}

void SceneManager::EndFrame(World&) {
  if (queue_.empty()) return;
  std::shared_ptr<SceneLoadOperation> op = queue_.front();
  // Neither holder nor loader means the operation has not been started yet.
  if (!op->holder_ && !op->loader_) {
    if (!Start(*op)) {
      op->loader_.reset();
      if (GameObject* h = op->holder_.get()) world_.DestroyImmediate(h);
      Report(*op);
      // A failed load also ends as done, so a routine waiting for it goes on; succeeded() tells
      // the difference.
      op->progress = 1;
      op->isDone = true;
      queue_.pop_front();
      return;
    }
  }
  TreeLoader& loader = *op->loader_;
  if (!loader.built()) {
    // With 100 objects at 32 a frame, progress goes 0.288, 0.576, 0.864, 0.9. An empty scene
    // counts as built once opened and skips this block.
    loader.Build(objectsPerFrame_);
    const int total = std::max(1, loader.totalObjects());
    op->progress = std::max(op->progress, kBuiltProgress * static_cast<float>(loader.builtObjects()) / total);
    if (!loader.built()) return;
  }
  if (!loader.resolved()) {
    loader.Resolve();
    op->progress = kBuiltProgress;
  }
  // The operation stays at the front while it waits, so loads queued behind it do not start
  // either.
  if (!op->allowSceneActivation) return;
  Report(*op);
  Activate(*op);
  op->progress = 1;
  op->isDone = true;
  queue_.pop_front();
}

}  // namespace bw
