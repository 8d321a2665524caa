/*
 * Emits, ages and moves particles on the CPU, and gives their colour, size and placement for
 * drawing. Play resets the clock, the carry and the random source; each Simulate then ages the
 * living particles first and cuts the remaining time into windows of a cycle. EmitOver turns a
 * window into whole particles from the rate and the bursts, and EmitOne places them. Without Play,
 * Simulate still moves particles that Emit put out.
 */
#include "engine/graphics/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/content/EnumNames.h"
#include "engine/scene/Transform.h"

namespace bw {

BW_REGISTER_COMPONENT(ParticleSystem)

namespace {
const bool kEnumNames = [] {
  RegisterEnumNames("ParticleSystem", "simulationSpace", {{"Local", 0}, {"World", 1}});
  return true;
}();

// Frame steps summed in floats land a hair short of a whole second; a cycle or an
// emission that is due within this counts as due.
constexpr double kSlack = 1e-5;
constexpr float kGravity = 9.81f;

// Seeds for systems without their own: a sequence, so runs replay without drawing
// from the game's random source.
std::uint64_t NextAutoSeed() {
  // Counting before multiplying keeps the first seed from being 0.
  static std::uint64_t counter = 0;
  return 0x9E3779B97F4A7C15ull * ++counter;
}

Color Lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

void ParticleSystem::Fields(FieldVisitor& v) {
  v("duration", duration);
  v("loop", loop);
  v("playOnAwake", playOnAwake);
  v("startDelay", startDelay);
  v("startLifetime", startLifetime);
  v("startSpeed", startSpeed);
  v("startSize", startSize);
  v("startColor", startColor);
  v("gravityModifier", gravityModifier);
  v("rateOverTime", rateOverTime);
  v("bursts", bursts);
  v("maxParticles", maxParticles);
  v("coneAngle", coneAngle);
  v("radius", radius);
  v("colorOverLifetime", colorOverLifetime);
  v("colorStart", colorStart);
  v("colorEnd", colorEnd);
  v("sizeAtEnd", sizeAtEnd);
  v("simulationSpace", simulationSpace);
  v("useUnscaledTime", useUnscaledTime);
  v("randomSeed", randomSeed);
  v("material", material_.slot());
}

void ParticleSystem::EngineEnable() {
  if (playOnAwake) Play();
}

void ParticleSystem::EngineDisable() { Stop(true); }

void ParticleSystem::Play() {
  // Going through 32 bits keeps a negative seed from being sign-extended: -1 becomes 4294967295.
  random_.Seed(randomSeed != 0 ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(randomSeed)) : NextAutoSeed());
  playing_ = true;
  time_ = 0;
  delayLeft_ = std::max(0.0f, startDelay);
  rateCarry_ = 0;
  emitted_ = 0;
  particles_.reserve(static_cast<std::size_t>(std::max(0, maxParticles)));
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int n) {
  for (int i = 0; i < n; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // A particle refused here is dropped, not owed: EmitOver has already taken it off the carry.
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  const float cone = glm::radians(std::clamp(coneAngle, 0.0f, 180.0f));
  const float phi = random_.Range(0.0f, glm::two_pi<float>());
  // Drawing the cosine evenly spreads directions evenly over the cone's cap; drawing the angle
  // evenly would crowd them at the axis. At 60 degrees, c runs between 0.5 and 1.
  const float c = 1.0f - random_.Value() * (1.0f - std::cos(cone));
  const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
  Vec3 dir(s * std::cos(phi), s * std::sin(phi), c);
  // The square root spreads starts evenly over the disc's area: with radius 2, a draw of 0.25
  // gives r = 1, and a quarter of the area lies inside that.
  const float r = radius > 0 ? radius * std::sqrt(random_.Value()) : 0.0f;
  const float phi2 = random_.Range(0.0f, glm::two_pi<float>());
  Vec3 pos(r * std::cos(phi2), r * std::sin(phi2), 0);
  if (simulationSpace == ParticleSpace::World) {
    pos = transform().TransformPoint(pos);
    dir = transform().rotation() * dir;
  }
  Particle p;
  p.position = pos;
  p.velocity = dir * startSpeed;
  p.lifetime = std::max(startLifetime, 1e-3f);
  p.size = startSize;
  p.color = startColor;
  particles_.push_back(p);
  ++emitted_;
}

void ParticleSystem::EmitOver(float from, float to) {
  // Fractions carry over between steps: at 10 a second, steps of 0.0625 s add 0.625, so the first
  // emits none and the second reaches 1.25, emits one and keeps 0.25.
  rateCarry_ += std::max(0.0f, rateOverTime) * static_cast<double>(to - from);
  const int n = static_cast<int>(std::floor(rateCarry_ + kSlack));
  rateCarry_ = std::max(0.0, rateCarry_ - n);
  Emit(n);
  // Both ends shift by the same slack, so neighbouring windows neither skip nor repeat a burst on
  // their border.
  for (const ParticleBurst& b : bursts)
    if (b.time >= from - kSlack && b.time < to - kSlack) Emit(b.count);
}

void ParticleSystem::Simulate(float dt) {
  // Written this way round, the test also turns away NaN.
  if (!(dt > 0)) return;
  // Older particles age, move and die first; new ones start where the emitter is.
  const Vec3 fall(0, -kGravity * gravityModifier * dt, 0);
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap, so order is not kept. The index stays put because the
      // moved particle has not been aged yet.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += fall;
    p.position += p.velocity * dt;
    ++i;
  }
  if (!playing_) return;
  double left = dt;
  if (delayLeft_ > 0) {
    const double used = std::min(delayLeft_, left);
    delayLeft_ -= used;
    left -= used;
  }
  // The minimum keeps a zero duration from giving zero-length steps, which would loop forever.
  const double cycle = std::max(duration, 1e-3f);
  // A long step may cross several cycles: 2.5 s over a looping 1 s cycle runs the windows 0 to 1,
  // 0 to 1 and 0 to 0.5.
  while (left > 0 && playing_) {
    const double step = std::min(left, cycle - time_);
    EmitOver(static_cast<float>(time_), static_cast<float>(time_ + step));
    time_ += step;
    left -= step;
    if (time_ >= cycle - kSlack) {
      if (loop) {
        time_ = 0;
      } else {
        time_ = cycle;
        playing_ = false;
      }
    }
    if (left <= kSlack) break;
  }
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  if (!colorOverLifetime) return p.color;
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return Mul(p.color, Lerp(colorStart, colorEnd, t));
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  // With sizeAtEnd 0.5, a particle halfway through its life is drawn at 0.75 of its size.
  return p.size * (1.0f + (sizeAtEnd - 1.0f) * t);
}

glm::mat4 ParticleSystem::DrawMatrix() const {
  return simulationSpace == ParticleSpace::Local ? transform().localToWorldMatrix() : glm::mat4(1);
}

void ParticleUpdateSystem::Animate(World& world, float dt, float unscaledDt) {
  // Only the enabled systems: parked pool copies and templates hold many that never play.
  world.ForEachEnabled(ParticleSystem::StaticType(), false, [&](Component* c) {
    auto* ps = static_cast<ParticleSystem*>(c);
    ps->Simulate(ps->useUnscaledTime ? unscaledDt : dt);
  });
}

}  // namespace bw
