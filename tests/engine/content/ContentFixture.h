#pragma once
// A data folder of its own per test, a world and a content library over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/content/AssetRegistry.h"
#include "engine/content/ContentLibrary.h"
#include "engine/scene/World.h"
#include "tests/engine/content/TestComponents.h"
#include "tests/support/TempDir.h"

namespace ctest {

class ContentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    // The sink captures this fixture, so TearDown must replace it before the fixture is gone.
    bw::SetLogSink([this](std::string_view line) { logLines.emplace_back(line); });
    // The name "missing" is the one that fails, which lets a test reach the error path of an asset
    // reference.
    bw::AssetRegistry::Get().AddLoader("TestIcon", [](std::string_view name, std::string& error) {
      if (name == "missing") {
        error = "no icon file";
        return std::shared_ptr<bw::Asset>();
      }
      auto icon = std::make_shared<TestIcon>();
      icon->name = std::string(name);
      return std::shared_ptr<bw::Asset>(icon);
    });
    bw::AssetRegistry::Get().AddLoader("TestSound", [](std::string_view name, std::string&) {
      auto s = std::make_shared<TestSound>();
      s->name = std::string(name);
      return std::shared_ptr<bw::Asset>(s);
    });
  }
  void TearDown() override {
    bw::SetLogSink({});
    bw::AssetRegistry::Get().RemoveLoader("TestIcon");
    bw::AssetRegistry::Get().RemoveLoader("TestSound");
    // Without this, assets loaded here would still be found by name in the next test.
    bw::AssetRegistry::Get().ForgetLoaded();
  }

  // Writes <data>/<relative> (folders made as needed); returns its path.
  std::filesystem::path Write(const std::string& relative, const std::string& text) {
    const auto path = dir.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends as given, and the temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path Scene(const std::string& name, const std::string& objects) {
    // Takes the objects as a comma-separated list without the outer brackets.
    return Write("scenes/" + name + ".json", "{\"objects\": [" + objects + "]}");
  }
  std::filesystem::path Prefab(const std::string& name, const std::string& root) {
    return Write("prefabs/" + name + ".json", root);
  }
  std::string SceneFile(const std::string& name) const { return library.SceneFile(name).generic_string(); }
  std::string PrefabFile(const std::string& name) const { return library.PrefabFile(name).generic_string(); }

  // Loads a scene under an inactive holder, so nothing wakes.
  std::vector<bw::GameObject*> LoadScene(const std::string& name) {
    // Made once and shared by later calls. It is switched off before anything is loaded beneath
    // it, since objects under an active parent could wake.
    if (!holder) {
      holder = world.CreateObject("holder");
      holder->SetActive(false);
    }
    return library.LoadSceneObjects(name, holder, errors);
  }

  // The order matters: the library is built from the world and the folder, so both come before it
  // and outlive it.
  bwtest::TempDir dir;
  bw::World world{bw::ProgramServices()};
  bw::ContentLibrary library{world, dir.path()};
  bw::ContentErrors errors;
  bw::GameObject* holder = nullptr;
  std::vector<std::string> logLines;  // the debug log while the test runs
};

}  // namespace ctest
