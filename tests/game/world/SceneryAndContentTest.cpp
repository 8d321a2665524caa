/*
 * Checks the small scenery helpers one at a time in a bare world, then runs the content checker
 * over the game's data. The scenery tests build an object with a single helper on it, step the
 * world by 0.02 s frames and compare a value that follows from the elapsed time. The content test
 * first expects the real data to give no errors, then damages one file of a fresh copy per case
 * and looks for an error with the right text and file name.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/ContentChecker.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/ParticleSystem.h"
#include "game/world/SceneryHelpers.h"
#include "tests/game/world/WorldFixture.h"
#include "tests/support/TempDir.h"

namespace worldtest {
namespace {

using SceneryTest = WorldFixture;

// Ratios of 1.78 and 3 both give -110, while 0.56 and 0.6 both give -135, so in these cases the
// angle follows landscape or portrait and does not grow with the ratio.
TEST_F(SceneryTest, EmitterIsAimedByTheScreensShape) {
  struct Case {
    int w, h;
    float angle;
  };
  for (const Case& c : {Case{1280, 720, -110}, Case{720, 1280, -135}, Case{480, 800, -135}, Case{3000, 1000, -110}})
    EXPECT_FLOAT_EQ(RotateParticleSpeed::AngleFor(c.w, c.h, 15), c.angle) << c.w << "x" << c.h;
  // Width over height would be infinite here and pass for a very wide screen, so the helper has to
  // treat this shape separately.
  EXPECT_FLOAT_EQ(RotateParticleSpeed::AngleFor(100, 0, 15), -135) << "a screen without height reads as portrait";
}

// A duration of 1 s plus 0.5 s extra is 75 frames of 0.02 s. The effect must stand after 74 and be
// gone after 76, which leaves one frame for rounding. A negative extra time keeps it: 200 frames
// are 4 s, well past the particles' end.
TEST_F(SceneryTest, OneShotEffectGoesAfterItsParticlesAndTheExtraTime) {
  struct Case {
    float timeMore;
    int framesAlive;  // frames of 0.02 s it is still there after; -1 never goes
  };
  for (const Case& c : {Case{0.5f, 74}, Case{-1, -1}}) {
    bw::GameObject* o = world.CreateObject("Effect");
    auto* p = o->AddComponent<bw::ParticleSystem>();
    p->duration = 1;
    auto* d = o->AddComponent<DestroyParticle>();
    d->timeMore = c.timeMore;
    // The handle turns false once the object is destroyed, where the plain pointer would dangle.
    bw::Handle<bw::GameObject> h(o);
    if (c.framesAlive < 0) {
      Frames(200);
      EXPECT_TRUE(h);
    } else {
      Frames(c.framesAlive);
      EXPECT_TRUE(h) << "still there before 1.5 s";
      Frames(2);
      EXPECT_FALSE(h) << "gone at 1.5 s";
    }
  }
}

// 50 frames are one second, hence one degree. The tolerance of 0.03 covers one frame more or less,
// which is 0.02 degrees.
TEST_F(SceneryTest, SkyTurnsWithTimeUntilEffectsAreLowest) {
  auto sky = bw::Material::Create("sky");
  auto* turner = world.CreateObject("Sky")->AddComponent<RotateSkyBox>();
  turner->myMatSky = sky;
  Frames(50);
  EXPECT_NEAR(sky->GetFloat("_Rotation"), 1.0f, 0.03f) << "one degree a second";
  Modules::reducedEffect = 2;
  const float held = sky->GetFloat("_Rotation");
  Frames(50);
  EXPECT_FLOAT_EQ(sky->GetFloat("_Rotation"), held);
}

// Ten steps give 20 degrees, so the spin is 2 degrees a step.
TEST_F(SceneryTest, QuadsSpinAboutTheirOwnAxisEachStep) {
  auto* o = world.CreateObject("Quad");
  o->AddComponent<RotateQuads>();
  Frames(10);
  EXPECT_NEAR(o->transform().localEulerAngles().z, 20.0f, 1e-3);
}

// The first player in the list is busy with a long clip, so the sound must go to the second and
// leave the first one's clip alone.
TEST_F(SceneryTest, BonusTextSoundTakesTheFirstFreePlayerWhenShown) {
  auto clip = bw::AudioClip::Create("bonusText", 0.5f);
  auto busy = bw::AudioClip::Create("busy", 5);
  auto* a = world.CreateObject("A")->AddComponent<bw::AudioSource>();
  auto* b = world.CreateObject("B")->AddComponent<bw::AudioSource>();
  a->clip = busy;
  a->Play();
  Modules::audioSource = {a, b};
  Modules::audioBonusText = clip;
  bw::GameObject* text = world.CreateObject("BonusText");
  // Made inactive before the component is added, so that showing the text below is what first
  // enables it.
  text->SetActive(false);
  text->AddComponent<PlayAudioOnEnable>();
  text->SetActive(true);
  EXPECT_EQ(a->clip, busy);
  EXPECT_EQ(b->clip, clip);
  EXPECT_TRUE(b->isPlaying());

  // Emptying the free player first makes any new sound show up as a clip on it.
  b->Stop();
  b->clip = nullptr;
  Modules::volumeAction = 0;
  text->SetActive(false);
  text->SetActive(true);
  EXPECT_EQ(b->clip, nullptr) << "sound effects are off";
}

// The content checker, with the track's rules, over the shipped content and a broken copy.
TEST(WorldContentTest, ShippedContentPassesAndABrokenCopyFailsNamingTheFile) {
  const std::filesystem::path data = BW_TEST_SOURCE_DIR "/data";
  {
    std::ostringstream out;
    EXPECT_EQ(bw::CheckContent(data, out), 0) << out.str();
  }
  struct Case {
    const char* file;  // broken here
    const char* from;
    const char* to;
    const char* message;
    const char* reported;  // the file the error names
  };
  // The broken file and the reported one can differ: an alternative wrongly named in chunk A02 is
  // reported against the pool, whose scene the chunk is checked in.
  const Case cases[] = {
      {"prefabs/world/PoolTerrains.json", "\"A07\"\n", "\"Z99\"\n", "Z99 has no template", "PoolTerrains.json"},
      {"prefabs/chunks/A02.json", "\"A06\"", "\"B05\"", "does not occur in terrain scene 0", "PoolTerrains.json"},
      {"prefabs/chunks/A00.json", "\"supportMenu\": true", "\"supportMenu\": false", "does not support the menu",
       "PoolTerrains.json"},
      {"prefabs/chunks/A01.json", "\"coinDisplays\": \"@CoinDisplays\",", "", "no coinDisplays", "A01.json"},
      {"prefabs/world/PoolTerrains.json", "\"A06\",\n       \"A07\"", "\"A07\",\n       \"A06\"",
       "alternative A06 of chunk A02 (slot 2) is never off the track", "PoolTerrains.json"},
      {"prefabs/world/pickups/CoinHigh.json", "\"heightItem\": true", "\"heightItem\": false", "not marked heightItem",
       "SkyItems.json"},
      {"prefabs/world/TrackController.json", "\"listIndexScenesBonus\": [", "\"listIndexScenesBonus\": [9, ",
       "bonus scene 9 is not in the pool", "TrackController.json"},
      {"prefabs/chunks/A00.json", "\"name\": \"Displays\",\n   \"children\": []",
       "\"name\": \"Displays\",\n   \"children\": [{\"name\": \"Stray\"}]", "carries neither", "A00.json"},
      {"prefabs/chunks/C02.json", "\"name\": \"Displays\",\n   \"children\": []",
       "\"name\": \"Displays\",\n   \"children\": [{\"prefab\": \"world/pickups/RoadBonus\", \"name\": \"Bonus\"}]",
       "chunk C02 of bonus scene 2 carries a road-bonus pickup", "PoolTerrains.json"},
  };
  // Each case starts from a new full copy, so one fault cannot hide or cause another.
  for (const Case& c : cases) {
    bwtest::TempDir dir;
    std::filesystem::copy(data, dir.path(), std::filesystem::copy_options::recursive);
    const auto file = dir.path() / c.file;
    std::ifstream in(file);
    std::stringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    const auto at = text.find(c.from);
    // Fails the case when the content has changed so that the text to break is no longer there;
    // otherwise the copy would stay whole.
    ASSERT_NE(at, std::string::npos) << c.file << " has no " << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // checker reads it.
    std::ofstream(file, std::ios::trunc) << text;
    bw::ContentErrors errors;
    bw::CheckContent(dir.path(), errors);
    bool named = false;
    // Text and file name must match in the same error. Further errors caused by the same damage
    // are allowed.
    for (const auto& e : errors.all())
      named = named || (e.message.find(c.message) != std::string::npos && e.file.find(c.reported) != std::string::npos);
    EXPECT_TRUE(named) << c.file << ": " << errors.ToString();
  }
}

}  // namespace
}  // namespace worldtest
