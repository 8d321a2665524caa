#pragma once
// Small components that authored scenery and effect objects carry to look alive.
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class AudioClip;
class Material;
class GameObject;
}  // namespace bw

// Turns the sky with the time since the start; at the lowest effects level it holds still.
class RotateSkyBox : public bw::Component {
  BW_COMPONENT(RotateSkyBox, bw::Component)
 public:
  std::shared_ptr<bw::Material> myMatSky;  // its "_Rotation" is the sky's turn in degrees
  float speed = 1;
  float rotation = 0;  // the last angle set
  void Update() override;
  void Fields(bw::FieldVisitor& v) override;
};

// Spins its object about its own z axis.
class RotateQuads : public bw::Component {
  BW_COMPONENT(RotateQuads, bw::Component)
 public:
  float speedRotate = 100;  // degrees per second
  void FixedUpdate() override;
  void Fields(bw::FieldVisitor& v) override { v("speedRotate", speedRotate); }
};

// Aims an emitter by the screen's shape: portrait -135 degrees, landscape -110.
class RotateParticleSpeed : public bw::Component {
  BW_COMPONENT(RotateParticleSpeed, bw::Component)
 public:
  float numChange = 15;
  static float AngleFor(int width, int height, float numChange);
  void Update() override;
  void Fields(bw::FieldVisitor& v) override { v("numChange", numChange); }
};

// Adds a copy of a decoration under its own object when it starts.
class AddChangeMesh : public bw::Component {
  BW_COMPONENT(AddChangeMesh, bw::Component)
 public:
  bw::Handle<bw::GameObject> objectCheck;
  void Start() override;
  void Fields(bw::FieldVisitor& v) override { v("objectCheck", objectCheck); }
};

// A one-shot effect: plays its sound when it starts and removes itself after its particles
// (plus timeMore seconds); a negative timeMore keeps it.
class DestroyParticle : public bw::Component {
  BW_COMPONENT(DestroyParticle, bw::Component)
 public:
  std::shared_ptr<bw::AudioClip> sound;
  std::vector<std::shared_ptr<bw::AudioClip>> listSound;
  float timeMore = 0;
  void Start() override;
  void Fields(bw::FieldVisitor& v) override;
};

// Plays the bonus-text sound on a free one-shot player whenever its object is shown.
class PlayAudioOnEnable : public bw::Component {
  BW_COMPONENT(PlayAudioOnEnable, bw::Component)
 public:
  void OnEnable() override;
};
