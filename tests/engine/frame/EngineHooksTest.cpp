// Engine components do their own enable and disable work in the engine hooks, so a game
// subclass that overrides OnEnable or OnDisable without calling its base breaks nothing.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/World.h"

namespace {

class ForgetfulSource : public bw::AudioSource {
  BW_COMPONENT(ForgetfulSource, bw::AudioSource)
 public:
  int enables = 0, disables = 0;
  void OnEnable() override { ++enables; }    // no base call
  void OnDisable() override { ++disables; }  // no base call
};
BW_DEFINE_COMPONENT_TYPE(ForgetfulSource)

TEST(EngineHooksTest, ASubclassOverridingOnEnableAndOnDisableStillPlaysOnWakeAndStopsWhenSwitchedOff) {
  bw::World world{bw::ProgramServices()};
  bw::GameObject* g = world.CreateObject("speaker");
  g->SetActive(false);
  auto* s = g->AddComponent<ForgetfulSource>();
  s->clip = bw::AudioClip::Create("hum", 1.0f);
  s->playOnAwake = true;
  s->loop = true;
  g->SetActive(true);
  EXPECT_EQ(s->enables, 1);
  EXPECT_TRUE(s->isPlaying());
  g->SetActive(false);
  EXPECT_EQ(s->disables, 1);
  EXPECT_FALSE(s->isPlaying());
}

}  // namespace
