/*
 * Checks the look of a scene from the arithmetic up to the content files. The first tests give
 * CurvedOffset and FogAmount a look built by hand and compare them with worked values. The fixture
 * tests write scene JSON into a temporary content folder, load it through ContentLibrary and read
 * the result back from RenderSettings and Camera components. The content folder and the asset
 * registry are shared by the whole process, so whoever points them elsewhere has to put them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Paths.h"
#include "engine/content/AssetRegistry.h"
#include "engine/content/ContentChecker.h"
#include "engine/content/ContentLibrary.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/scene/World.h"
#include "tests/support/TempDir.h"

namespace {

using bw::RenderLook;
using bw::RenderSettings;

// Each axis is bend * (distance - bias)^2 / 1000, and zero until the distance passes that axis's
// bias. At 20 with bend 2 and bias 10, x is 2 * 100 / 1000 = 0.2; y has no bias, so it is -1 * 400
// / 1000 = -0.4.
TEST(CurvedWorldTest, TheBendStartsAtTheBiasDistanceAndGrowsWithItsSquare) {
  RenderLook look;
  look.bend = {2, -1};
  look.bias = {10, 0};
  const struct {
    float distance;
    float x, y;
  } cases[] = {
      {0, 0, 0},
      {10, 0, -0.1f},
      {20, 0.2f, -0.4f},
      {110, 20, -12.1f},
      {-5, 0, 0},  // behind the camera nothing moves
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    const bw::Vec3 off = bw::CurvedOffset(look, c.distance);
    EXPECT_NEAR(off.x, c.x, 1e-4f);
    EXPECT_NEAR(off.y, c.y, 1e-4f);
    EXPECT_EQ(off.z, 0);
  }
  EXPECT_EQ(bw::CurvedOffset(RenderLook{}, 500), bw::Vec3(0));
}

// Between the two distances the amount is (distance - start) / (end - start), held to 0..1: at 100
// it is 30 / 60 = 0.5. The odd rows make sure that a zero or negative span neither divides by zero
// nor turns the fog round.
TEST(FogTest, LinearFogRisesFromStartToEnd) {
  RenderLook look;
  look.fog = true;
  look.fogStartDistance = 70;
  look.fogEndDistance = 130;
  const struct {
    float start, end, distance, amount;
  } cases[] = {
      {70, 130, 0, 0}, {70, 130, 70, 0}, {70, 130, 100, 0.5f}, {70, 130, 130, 1}, {70, 130, 500, 1},
      {30, 30, 29, 0}, {30, 30, 30, 1},  // no span: a hard edge
      {50, 20, 19, 0}, {50, 20, 40, 1},  // reversed: the same edge, at the end distance
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " at " << c.distance);
    look.fogStartDistance = c.start;
    look.fogEndDistance = c.end;
    EXPECT_NEAR(bw::FogAmount(look, c.distance), c.amount, 1e-5f);
  }
  look.fog = false;
  EXPECT_EQ(bw::FogAmount(look, 1000), 0);
}

// Gives each test an empty content folder of its own, with a world and a library that read from
// it.
class LookContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = bw::ContentFolder();
    bw::SetContentFolder(dir.path());
  }
  void TearDown() override {
    bw::SetContentFolder(previous_);
    // Assets loaded from the temporary folder must not be handed to a later test that uses the
    // same names.
    bw::AssetRegistry::Get().ForgetLoaded();
  }
  void Write(const std::string& relative, const std::string& text) {
    const auto path = dir.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Loads the scene's objects under an inactive holder, so they are not active in the world until
  // a test takes them out. Problems are collected in errors.
  std::vector<bw::GameObject*> Load(const std::string& scene) {
    bw::GameObject* holder = world.CreateObject("holder");
    holder->SetActive(false);
    return library.LoadSceneObjects(scene, holder, errors);
  }
  bwtest::TempDir dir;
  std::filesystem::path previous_;
  bw::World world{bw::ProgramServices()};
  // Built from world and dir, so it has to be declared after both of them.
  bw::ContentLibrary library{world, dir.path()};
  bw::ContentErrors errors;
};

TEST_F(LookContentTest, FogBendAndCameraSettingsComeFromTheScene) {
  // Both cameras name this texture, so its file has to be there before the scene is loaded.
  Write("rendertextures/raceView.json", R"({"width": 60, "height": 80})");
  Write("scenes/Look.json", R"({"objects": [
      {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {
          "fog": true, "fogColor": "#336699", "fogStartDistance": 70, "fogEndDistance": 130,
          "bend": [1.5, -0.5], "bias": [20, 5], "ambientLight": [0.2, 0.2, 0.3, 1]}}]},
      {"name": "RaceCamera", "components": [{"type": "Camera", "fields": {
          "fieldOfView": 45, "nearClipPlane": 0.1, "farClipPlane": 300, "depth": -2,
          "clearFlags": "SolidColor", "backgroundColor": "#000000", "rect": [0, 0, 1, 1],
          "targetTexture": "RenderTexture:raceView", "cullingMask": 3}}]},
      {"name": "Viewer", "components": [{"type": "Camera", "fields": {"targetTexture": "RenderTexture:raceView"}}]}]})");
  const auto roots = Load("Look");
  ASSERT_TRUE(errors.empty()) << errors.all().front().ToString();
  ASSERT_EQ(roots.size(), 3u);
  // Under the inactive holder the settings could not be active; at the root they can, and Current
  // then finds them.
  roots[0]->transform().SetParent(nullptr);
  roots[0]->SetActive(true);

  const RenderLook& look = RenderSettings::Current(world);
  EXPECT_TRUE(look.fog);
  // The last two hex digits are blue: 0x99 is 153, and 153 / 255 = 0.6.
  EXPECT_NEAR(look.fogColor.b, 0x99 / 255.0f, 1e-6f);
  EXPECT_FLOAT_EQ(look.fogStartDistance, 70);
  EXPECT_FLOAT_EQ(look.fogEndDistance, 130);
  EXPECT_EQ(look.bend, bw::Vec2(1.5f, -0.5f));
  EXPECT_EQ(look.bias, bw::Vec2(20, 5));
  EXPECT_FLOAT_EQ(look.ambientLight.b, 0.3f);

  auto* race = roots[1]->GetComponent<bw::Camera>();
  EXPECT_FLOAT_EQ(race->fieldOfView, 45);
  EXPECT_FLOAT_EQ(race->depth, -2);
  EXPECT_EQ(race->cullingMask, 3);
  ASSERT_NE(race->targetTexture, nullptr);
  EXPECT_EQ(race->targetTexture->Width(), 60);
  EXPECT_EQ(race->targetTexture->Height(), 80);
  // The camera and whoever reads its picture hold the same texture.
  EXPECT_EQ(race->targetTexture, roots[2]->GetComponent<bw::Camera>()->targetTexture);

  // A copy keeps every value.
  bw::GameObject* copy = world.Instantiate(*roots[0]);
  auto* copied = copy->GetComponent<RenderSettings>();
  EXPECT_EQ(copied->look.bend, look.bend);
  EXPECT_FLOAT_EQ(copied->look.fogEndDistance, 130);
}

TEST_F(LookContentTest, WrongLookValuesAreContentErrors) {
  Write("scenes/Bad.json", R"({"objects": [
      {"name": "S", "components": [{"type": "RenderSettings", "fields": {"bend": 3, "fogColor": "blue"}}]},
      {"name": "C", "components": [{"type": "Camera", "fields": {"targetTexture": "RenderTexture:none",
                                                               "clearFlags": "Sky"}}]}]})");
  Load("Bad");
  // One error for each wrong value: a single number for the bend pair, a colour given by name, a
  // texture that has no file and an unknown clear flag. Loading goes on after an error, so all
  // four are reported together.
  EXPECT_EQ(errors.size(), 4u);
}

TEST(RenderSettingsTest, TheLastEnabledSettingsWinAndNoneMeansDefaults) {
  bw::World world{bw::ProgramServices()};
  EXPECT_FALSE(RenderSettings::Current(world).fog);
  auto* a = world.CreateObject("a")->AddComponent<RenderSettings>();
  auto* b = world.CreateObject("b")->AddComponent<RenderSettings>();
  a->look.fogEndDistance = 10;
  b->look.fogEndDistance = 20;
  EXPECT_FLOAT_EQ(RenderSettings::Current(world).fogEndDistance, 20);
  // Switching off the winner brings back the one before it, with its own values untouched.
  b->SetEnabled(false);
  EXPECT_FLOAT_EQ(RenderSettings::Current(world).fogEndDistance, 10);
  EXPECT_EQ(RenderSettings::Active(world), a);
}

}  // namespace

namespace {

// The window tests' own scene (tests/render/data) stays valid content in every
// build, so a change to the content rules shows here and not only under Xvfb.
TEST(LookTestSceneTest, TheWindowTestSceneIsValidContent) {
  const std::filesystem::path folder = BW_TEST_SOURCE_DIR "/tests/render/data";
  const std::filesystem::path previous = bw::ContentFolder();
  bw::SetContentFolder(folder);
  std::ostringstream report;
  // The checker returns the number of problems and writes their text to the report, which is
  // printed only if the test fails.
  const int problems = bw::CheckContent(folder, report);
  // The former folder comes back and the loaded assets go before the result is looked at, so the
  // tests that follow start as if this one had not run.
  bw::SetContentFolder(previous);
  bw::AssetRegistry::Get().ForgetLoaded();
  EXPECT_EQ(problems, 0) << report.str();
}

}  // namespace
