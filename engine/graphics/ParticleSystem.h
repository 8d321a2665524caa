#pragma once
// A particle emitter, simulated the same with or without a window. Particles leave
// the emitter's position in a cone around its forward (+z) axis, fly straight (with
// gravity when asked), change colour and size over their life and die at its end.
//
// One cycle lasts `duration` seconds: a looping system starts the next cycle at once,
// a one-shot one stops emitting and reports not playing once its cycle is over, while
// particles already out live on (IsAlive). Emission is `rateOverTime` particles a
// second plus the bursts, each at its time in every cycle, never more than
// `maxParticles` alive at once. The random source is seeded on Play, from `randomSeed`
// or, when that is 0, from a sequence of the engine's own (the game's random source
// is left alone), so a run replays exactly.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/base/Math.h"
#include "engine/base/Random.h"
#include "engine/graphics/Material.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/World.h"

namespace bw {

struct ParticleBurst {
  float time = 0;  // seconds into the cycle
  int count = 10;

  void Fields(FieldVisitor& v) {
    v("time", time);
    v("count", count);
  }
};

struct Particle {
  Vec3 position;  // world space, or the emitter's space when simulated locally
  Vec3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color;
};

enum class ParticleSpace { Local = 0, World = 1 };

class ParticleSystem : public Renderer {
  BW_COMPONENT(ParticleSystem, Renderer)

 public:
  float duration = 5;
  bool loop = true;
  bool playOnAwake = true;
  float startDelay = 0;
  float startLifetime = 5;
  float startSpeed = 5;
  float startSize = 1;
  Color startColor;
  float gravityModifier = 0;  // times 9.81 down
  float rateOverTime = 10;
  std::vector<ParticleBurst> bursts;
  int maxParticles = 1000;
  float coneAngle = 25;  // degrees from the forward axis
  float radius = 0;      // particles start on a disc of this radius
  bool colorOverLifetime = false;
  Color colorStart;  // multiplies startColor at birth...
  Color colorEnd;    // ...and at death, linearly between
  float sizeAtEnd = 1;  // size multiplier at death, linearly from 1
  ParticleSpace simulationSpace = ParticleSpace::World;
  bool useUnscaledTime = false;
  int randomSeed = 0;

  MaterialBinding& materialBinding() { return material_; }
  const std::shared_ptr<Material>& sharedMaterial() const { return material_.shared(); }
  void SetSharedMaterial(std::shared_ptr<Material> m) { material_.SetShared(std::move(m)); }
  Material& material() { return material_.Own(); }

  // Starts a cycle from its beginning (particles still out stay).
  void Play();
  // Stops emitting; particles already out live on. With `clear` they go at once.
  void Stop(bool clear = false);
  void Clear();
  // Makes room for maxParticles now (while loading), so a first play in a run makes none.
  void Prepare() { particles_.reserve(static_cast<std::size_t>(maxParticles > 0 ? maxParticles : 0)); }
  // Emits n particles now, playing or not.
  void Emit(int n);
  // Moves the system on by dt seconds.
  void Simulate(float dt);

  bool IsPlaying() const { return playing_; }
  // Playing, or particles still out.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  // Seconds into the current cycle.
  float time() const { return static_cast<float>(time_); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Particles emitted since the last Play.
  int emittedCount() const { return emitted_; }
  const std::vector<Particle>& particles() const { return particles_; }
  // A particle's colour and size now, with the changes over its life.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;
  // The emitter's placement the particles are drawn in (identity for world space).
  glm::mat4 DrawMatrix() const;

  void Fields(FieldVisitor& v) override;

 protected:
  // Plays on showing when asked to; hiding stops it and clears its particles.
  void EngineEnable() override;
  void EngineDisable() override;

 private:
  void EmitOne();
  void EmitOver(float from, float to);  // rate and bursts of the cycle window [from, to)

  MaterialBinding material_;
  std::vector<Particle> particles_;
  Random random_;
  bool playing_ = false;
  double time_ = 0;
  double delayLeft_ = 0;
  double rateCarry_ = 0;
  int emitted_ = 0;
};

// Moves every playing or alive particle system on, once a frame (with the animation).
class ParticleUpdateSystem : public FrameSystem {
 public:
  void Animate(World& world, float dt, float unscaledDt) override;
};

}  // namespace bw
