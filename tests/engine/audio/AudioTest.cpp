/*
 * Checks sound playback by ticking a world that holds an audio system, and checks synthesised
 * clips on their own, without a world. The playback tests set fields on a source or a pool,
 * advance frames of a known length, then compare the source's state with the voices the null
 * device holds. The device learns of a change during a tick, so voice checks come after at least
 * one frame. The synth tests look at clip lengths and raw samples, which depend on the sample
 * rate, the envelope and the noise seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioPool.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSynth.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/World.h"

namespace {

class AudioTest : public ::testing::Test {
 protected:
  // The listener's volume and pause are static, so a value left by one test would carry into the
  // next.
  void SetUp() override {
    bw::AudioListener::volume = 1;
    bw::AudioListener::pause = false;
    world.AddSystem(&system);
  }
  void TearDown() override { bw::AudioListener::pause = false; }
  bw::AudioSource* MakeSource(float clipSeconds) {
    auto* g = world.CreateObject("speaker");
    auto* s = g->AddComponent<bw::AudioSource>();
    s->playOnAwake = false;
    s->clip = bw::AudioClip::Create("beep", clipSeconds);
    return s;
  }
  // Returns the number of the tick, counted from 1, after which the source is silent, or -1 if it
  // still plays after max ticks.
  int FramesUntilSilent(bw::AudioSource* s, float dt, int max = 1000) {
    for (int i = 1; i <= max; ++i) {
      world.Tick(dt);
      if (!s->isPlaying()) return i;
    }
    return -1;
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Tick(dt);
  }
  // The cast is unchecked: it holds only while a default-built AudioSystem uses a NullAudioDevice.
  const bw::NullAudioDevice& device() { return static_cast<const bw::NullAudioDevice&>(system.device()); }

  // Declared before the world, which keeps a pointer to it, so the world is destroyed first.
  bw::AudioSystem system;
  bw::World world{bw::ProgramServices()};
};

TEST_F(AudioTest, ASourcePlaysForItsClipsLengthOverThePitchOnRealTime) {
  struct Case {
    float pitch, timeScale;
    int frames;  // of 0.05 s for a clip of 1 s
  };
  // Frames are 1 s / pitch / 0.05 s: pitch 2 gives 10 and pitch 0.5 gives 40. The last case stops
  // game time, yet still takes 20 frames.
  for (const Case& c : {Case{1, 1, 20}, Case{2, 1, 10}, Case{0.5f, 1, 40}, Case{1, 0, 20}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " time scale " << c.timeScale);
    world.time().timeScale = c.timeScale;
    auto* s = MakeSource(1.0f);
    s->pitch = c.pitch;
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(FramesUntilSilent(s, 0.05f), c.frames);
    EXPECT_FLOAT_EQ(s->time(), 0);
  }
}

TEST_F(AudioTest, ALoopedSourceKeepsPlayingAndItsTimeGoesRound) {
  auto* s = MakeSource(0.5f);
  s->loop = true;
  s->Play();
  // Four full rounds of 0.5 s take 2.0 s, which leaves the time at 0.3 s.
  Frames(23);  // 2.3 s
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.3f, 1e-4f);
  // From 0.3 s, two more frames of 0.1 s reach the end at 0.5 s.
  s->loop = false;
  Frames(2);
  EXPECT_FALSE(s->isPlaying()) << "no longer looping, it ends at the clip's end";
}

TEST_F(AudioTest, TheDeviceHearsWhatPlaysUntilItEnds) {
  auto* s = MakeSource(0.3f);
  s->volume = 0.5f;
  s->Play();
  Frames(1);
  ASSERT_EQ(device().voices().size(), 1u);
  EXPECT_FLOAT_EQ(device().voices().begin()->second.settings.volume, 0.5f);
  // Muting sends volume 0 but keeps the voice, so the clip runs on and ends in its third frame.
  s->mute = true;
  Frames(1);
  EXPECT_FLOAT_EQ(device().voices().begin()->second.settings.volume, 0);
  Frames(1);
  EXPECT_TRUE(device().voices().empty()) << "the clip ended";

  s->Play();
  Frames(1);
  EXPECT_EQ(device().voices().size(), 1u);
  world.Destroy(s);
  Frames(1);
  EXPECT_TRUE(device().voices().empty()) << "a destroyed source falls silent";
  // One start for each Play; the mute in between did not restart the voice.
  EXPECT_EQ(device().startedCount(), 2);
}

TEST_F(AudioTest, PauseHoldsTheTimeAndTheListenerPauseHoldsEverySource) {
  auto* s = MakeSource(1.0f);
  auto* music = MakeSource(1.0f);
  music->ignoreListenerPause = true;
  s->Play();
  music->Play();
  Frames(2);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  Frames(3);
  EXPECT_NEAR(s->time(), 0.2f, 1e-5f);
  s->UnPause();
  // The source is no longer paused itself, so only the listener holds it at 0.2 s. The music
  // ignores that and has run all 2 + 3 + 3 frames, which makes 0.8 s.
  bw::AudioListener::pause = true;
  Frames(3);
  EXPECT_NEAR(s->time(), 0.2f, 1e-5f);
  EXPECT_NEAR(music->time(), 0.8f, 1e-5f);
  bw::AudioListener::pause = false;
  Frames(1);
  EXPECT_NEAR(s->time(), 0.3f, 1e-5f);
}

TEST_F(AudioTest, OneShotsPlayOverTheClipWithoutTouchingIt) {
  auto* s = MakeSource(1.0f);
  auto coin = bw::AudioClip::Create("coin", 0.2f);
  // A one-shot alone makes isPlaying true, while time() still reports the source's own clip.
  s->PlayOneShot(coin, 0.5f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0) << "the source's own clip is not playing";
  s->Play();
  s->PlayOneShot(coin);
  // Three voices sound: the clip and two coins. The coins last 0.2 s, so they are gone by the
  // third frame.
  Frames(1);
  EXPECT_EQ(device().voices().size(), 3u);
  Frames(2);
  EXPECT_EQ(device().voices().size(), 1u) << "the one-shots ended, the clip plays on";
  EXPECT_NEAR(s->time(), 0.3f, 1e-5f);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakeStartsTheClipWhenTheSourceWakes) {
  auto* g = world.CreateObject("music");
  // Built without MakeSource, which would switch playOnAwake off.
  auto* s = g->AddComponent<bw::AudioSource>();
  s->clip = bw::AudioClip::Create("theme", 2.0f);
  EXPECT_FALSE(s->isPlaying());
  Frames(1);
  EXPECT_TRUE(s->isPlaying()) << "a clip given after adding the source plays at its start";
  // Deactivating stops the sound at once, and activating again starts the clip from 0 instead of
  // resuming it.
  g->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  g->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0);
}

TEST_F(AudioTest, ThePoolTakesAFreePlayerElseTheOldest) {
  auto* g = world.CreateObject("sfx");
  auto* pool = g->AddComponent<bw::AudioPool>();
  pool->size = 2;
  auto longClip = bw::AudioClip::Create("whoosh", 1.0f);
  auto shortClip = bw::AudioClip::Create("coin", 0.2f);
  ASSERT_EQ(pool->players().size(), 2u);
  bw::AudioSource* p0 = pool->players()[0];
  bw::AudioSource* p1 = pool->players()[1];

  EXPECT_EQ(pool->Play(longClip), p0);
  EXPECT_EQ(pool->Play(shortClip, 1, 1.5f), p1);
  Frames(2);  // the coin has ended
  EXPECT_FALSE(p1->isPlaying());
  EXPECT_EQ(pool->Play(shortClip), p1) << "a free player before a busy one";
  // p1 was restarted just now, so p0, busy with the whoosh since the beginning, is the older and
  // is taken over. That restart makes p1 the older for the next call.
  EXPECT_EQ(pool->Play(shortClip), p0) << "all busy: the one that started first";
  EXPECT_EQ(p0->clip, shortClip);
  EXPECT_EQ(pool->Play(longClip), p1) << "now p1 is the older";
  EXPECT_EQ(g->childCount(), 2);
}

TEST(AudioSynthTest, ClipsLastAsLongAsAskedWithOrWithoutSamples) {
  for (bool render : {false, true}) {
    bw::AudioSynth synth(render, 8000);
    auto tone = synth.Tone("jump", 880, 0.25f);
    std::vector<bw::ToneSpec> notes(3);
    for (auto& n : notes) n.seconds = 0.1f;
    auto jingle = synth.Sequence("coin", notes);
    EXPECT_FLOAT_EQ(tone->length, 0.25f);
    EXPECT_FLOAT_EQ(jingle->length, 0.3f);
    EXPECT_EQ(tone->hasSamples(), render);
    // 8000 samples a second for 0.25 s make 2000 frames, a count that is reported even when no
    // samples were rendered.
    EXPECT_EQ(tone->sampleFrames(), 2000);
  }
}

// Counts sign changes between neighbours in [from, to), taking zero as positive. One cycle of a
// plain wave gives two, and a range of fewer than two samples gives none.
int ZeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}

TEST(AudioSynthTest, TonesHaveTheirPitchAndSweepsGlide) {
  bw::AudioSynth synth(true, 22050);
  // No attack, decay or release and full sustain, so the envelope alters neither level nor
  // crossings. 440 Hz over 0.5 s is 220 cycles, hence 440 crossings, give or take the ends.
  bw::Envelope flat{0, 0, 1, 0};
  auto tone = synth.Tone("a", 440, 0.5f, bw::Waveform::Square, 0.5f, flat);
  EXPECT_NEAR(ZeroCrossings(tone->samples, 0, tone->samples.size()), 440, 2);
  for (float v : tone->samples) ASSERT_LE(std::fabs(v), 0.5f + 1e-6f);

  auto sweep = synth.Sweep("rise", 200, 800, 1.0f, bw::Waveform::Sine, 0.5f, flat);
  // With 22050 samples a quarter is 5512, and the rising pitch must cross zero more often in the
  // last quarter than in the first.
  const std::size_t q = sweep->samples.size() / 4;
  EXPECT_LT(ZeroCrossings(sweep->samples, 0, q), ZeroCrossings(sweep->samples, 3 * q, 4 * q));
}

TEST(AudioSynthTest, EnvelopesShapeTheSoundAndNoiseIsSeeded) {
  // Attack 0.1 s, decay 0.1 s, sustain level 0.5, release 0.2 s. Over 1 s the release begins at
  // 0.8 s, so at 0.9 s half of the sustain level is left, 0.25.
  bw::Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
  EXPECT_FLOAT_EQ(e.Level(0, 1), 0);
  EXPECT_FLOAT_EQ(e.Level(0.05f, 1), 0.5f);
  EXPECT_FLOAT_EQ(e.Level(0.1f, 1), 1);
  EXPECT_FLOAT_EQ(e.Level(0.5f, 1), 0.5f);
  EXPECT_NEAR(e.Level(0.9f, 1), 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(e.Level(1, 1), 0);

  // The third constructor argument is the seed: 7 twice must give equal samples, 8 different ones.
  auto a = bw::AudioSynth(true, 8000, 7).Noise("crash", 0.2f, 1000);
  auto b = bw::AudioSynth(true, 8000, 7).Noise("crash", 0.2f, 1000);
  auto c = bw::AudioSynth(true, 8000, 8).Noise("crash", 0.2f, 1000);
  EXPECT_EQ(a->samples, b->samples);
  EXPECT_NE(a->samples, c->samples);
  EXPECT_FLOAT_EQ(a->samples.front(), 0) << "the attack starts from silence";
}

}  // namespace
