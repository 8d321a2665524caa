/*
 * Drives a particle system through a world in fixed 1/60 s ticks and counts what it has emitted
 * and what is still alive. The fixture registers the updater with the world, so each tick advances
 * the system; a test sets the fields, calls Play and lets frames pass. Emit and Simulate act at
 * once, without a tick. Expected counts come from the elapsed seconds times the rate, plus the
 * bursts that have come due.
 */
#include <gtest/gtest.h>

#include "engine/graphics/ParticleSystem.h"
#include "engine/scene/World.h"
#include "engine/scene/Transform.h"

namespace {

using bw::ParticleSystem;

constexpr float kFrame = 1.0f / 60.0f;

struct Emitter : ::testing::Test {
  Emitter() {
    world.AddSystem(&updater);
    ps = world.CreateObject("fx")->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->randomSeed = 7;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(kFrame);
  }
  bw::World world{bw::ProgramServices()};
  bw::ParticleUpdateSystem updater;
  ParticleSystem* ps = nullptr;
};

TEST_F(Emitter, AOneSecondOneShotStopsPlayingAfterASecondHavingEmittedRateAndBursts) {
  ps->duration = 1;
  ps->loop = false;
  ps->rateOverTime = 30;
  ps->bursts = {{0, 5}, {0.5f, 4}};
  ps->startLifetime = 2;
  ps->Play();

  // Half a second at 30 a second gives 15 and the burst at 0 adds 5; the burst at 0.5 is not
  // counted yet at frame 30.
  Frames(30);
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_EQ(ps->emittedCount(), 5 + 15);
  Frames(30);
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_EQ(ps->emittedCount(), 5 + 30 + 4);
  // The particles outlive the emission, then die with their lifetime.
  EXPECT_TRUE(ps->IsAlive());
  EXPECT_EQ(ps->particleCount(), 39);
  // The last particles are born near 1 s and live for 2 s; 60 + 125 frames is about 3.08 s, just
  // past their end.
  Frames(125);
  EXPECT_EQ(ps->emittedCount(), 39);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(Emitter, ALoopingSystemFiresItsBurstsInEveryCycle) {
  ps->duration = 0.5f;
  ps->rateOverTime = 0;
  ps->bursts = {{0.25f, 3}};
  ps->Play();
  Frames(90);  // 1.5 s: three cycles
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_EQ(ps->emittedCount(), 9);
  EXPECT_NEAR(ps->time(), 0.0f, 1e-3f);
}

TEST_F(Emitter, NeverMoreThanMaxParticlesAlive) {
  ps->rateOverTime = 600;
  ps->maxParticles = 20;
  ps->Play();
  Frames(30);
  // 600 a second would make 300 in this time. emittedCount stays at 20 as well, so a particle the
  // cap refuses does not count as emitted.
  EXPECT_EQ(ps->particleCount(), 20);
  EXPECT_EQ(ps->emittedCount(), 20);
}

TEST_F(Emitter, StopEndsEmissionAndClearRemovesTheParticles) {
  ps->rateOverTime = 60;
  ps->Play();
  Frames(10);
  ps->Stop();
  const int out = ps->particleCount();
  EXPECT_GT(out, 0);
  Frames(10);
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_EQ(ps->particleCount(), out);
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Emitter, StartDelayHoldsTheFirstBurstBack) {
  ps->startDelay = 0.5f;
  ps->rateOverTime = 0;
  ps->bursts = {{0, 6}};
  ps->Play();
  // 29 frames is 0.483 s and 31 is 0.517 s, which keeps both checks clear of rounding at exactly
  // 0.5 s.
  Frames(29);
  EXPECT_EQ(ps->emittedCount(), 0);
  Frames(2);
  EXPECT_EQ(ps->emittedCount(), 6);
}

TEST_F(Emitter, PausedTimeFreezesItUnlessItRunsOnUnscaledTime) {
  ps->rateOverTime = 60;
  ps->Play();
  world.time().timeScale = 0;
  Frames(10);
  EXPECT_EQ(ps->emittedCount(), 0);
  ps->useUnscaledTime = true;
  Frames(10);
  EXPECT_EQ(ps->emittedCount(), 10);
}

TEST_F(Emitter, ParticlesFlyFromTheEmitterInsideTheConeAndReplayWithTheSeed) {
  ps->transform().SetPosition({0, 2, 0});
  ps->transform().SetEulerAngles({-90, 0, 0});  // forward turned to +y
  ps->coneAngle = 20;
  ps->startSpeed = 4;
  ps->Play();
  ps->Emit(50);
  // A copy, because Clear below empties the system's own list.
  const std::vector<bw::Particle> first = ps->particles();
  for (const bw::Particle& p : first) {
    EXPECT_NEAR(glm::length(p.velocity), 4.0f, 1e-4f);
    // y over the speed is the cosine of the angle to +y; within 20 degrees it is at least about
    // 0.94.
    EXPECT_GE(p.velocity.y / 4.0f, std::cos(glm::radians(20.0f)) - 1e-4f);
    EXPECT_NEAR(p.position.y, 2.0f, 1e-4f);
  }
  ps->Clear();
  ps->Play();
  ps->Emit(50);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(ps->particles()[i].velocity, first[i].velocity);
}

TEST_F(Emitter, ColourAndSizeChangeOverTheParticlesLife) {
  ps->startColor = {1, 1, 1, 1};
  ps->colorOverLifetime = true;
  ps->colorStart = {1, 0, 0, 1};
  ps->colorEnd = {0, 0, 1, 0};
  ps->startSize = 2;
  ps->sizeAtEnd = 0.5f;
  ps->startLifetime = 1;
  ps->rateOverTime = 0;
  ps->Play();
  ps->Emit(1);
  ps->Simulate(0.5f);
  ASSERT_EQ(ps->particleCount(), 1);
  const bw::Particle& p = ps->particles()[0];
  const bw::Color c = ps->ColorOf(p);
  EXPECT_NEAR(c.r, 0.5f, 1e-5f);
  EXPECT_NEAR(c.b, 0.5f, 1e-5f);
  EXPECT_NEAR(c.a, 0.5f, 1e-5f);
  // sizeAtEnd is a factor on startSize: halfway through life it has come down to 0.75, and 2 *
  // 0.75 = 1.5.
  EXPECT_NEAR(ps->SizeOf(p), 1.5f, 1e-5f);
}

TEST_F(Emitter, ShowingPlaysWhenAskedAndHidingClears) {
  auto* shown = world.CreateObject("shown")->AddComponent<ParticleSystem>();
  EXPECT_TRUE(shown->IsPlaying());
  Frames(6);
  EXPECT_GT(shown->particleCount(), 0);
  shown->gameObject().SetActive(false);
  EXPECT_FALSE(shown->IsPlaying());
  EXPECT_EQ(shown->particleCount(), 0);
}

}  // namespace
