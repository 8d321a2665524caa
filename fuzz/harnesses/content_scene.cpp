// Content files: a scene and the prefabs it names, as a modder or a damaged download
// would leave them. The input is the scene's JSON, then each prefab's JSON after a
// line "----" (prefabs p0, p1, ...). The scene is loaded and switched to, every root
// and prefab is copied, and a few frames run with physics, interface and animation.
// Problems must end up in the error list; nothing may escape, crash or leak.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr std::size_t kMaxPrefabs = 4;
constexpr std::size_t kMaxCopies = 8;
constexpr int kFrames = 5;

std::vector<std::string_view> SplitParts(std::string_view input) {
  std::vector<std::string_view> parts;
  constexpr std::string_view kSeparator = "\n----\n";
  while (parts.size() <= kMaxPrefabs) {
    const std::size_t at = input.find(kSeparator);
    parts.push_back(input.substr(0, at));
    if (at == std::string_view::npos) break;
    input.remove_prefix(at + kSeparator.size());
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  const std::filesystem::path folder = bwfuzz::ScratchDir() / "content";
  std::filesystem::remove_all(folder);
  const auto parts = SplitParts(bwfuzz::AsText(data, size));
  bwfuzz::WriteScratch("content/scenes/Fuzz.json", parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    bwfuzz::WriteScratch("content/prefabs/p" + std::to_string(i - 1) + ".json", parts[i]);
  }

  bw::AnimationSystem animation;  // outlives the world it is added to
  bw::World world{bw::ProgramServices()};
  bw::Input input(480, 800);  // the interface reads the screen through it
  bw::SetCurrentInput(&input);
  bw::PhysicsWorld physics(world);
  bw::UiSystem ui(world);
  world.AddSystem(&animation);
  bw::ContentLibrary library(world, folder);
  bw::SceneManager scenes(world, library);

  bw::ContentErrors errors;
  if (scenes.LoadScene("Fuzz", &errors)) {
    std::vector<bw::Handle<bw::GameObject>> originals;
    for (const auto& root : world.roots()) {
      if (originals.size() == kMaxCopies) break;
      originals.emplace_back(root.get());
    }
    for (auto& original : originals) {
      if (bw::GameObject* o = original.get()) world.Instantiate(*o);
    }
  }
  for (std::size_t i = 1; i < parts.size(); ++i) library.Spawn("p" + std::to_string(i - 1));
  for (int frame = 0; frame < kFrames; ++frame) world.Tick(0.02f);
  world.RemoveSystem(&animation);
  bw::SetCurrentInput(nullptr);
  return 0;
}
