/*
 * Drives small moving and sounding parts of the scenery, each component independent of the others.
 * Two recompute their angle from scratch in Update, one adds to it on the fixed step, and the rest
 * act at start or on enable. The effects level, the sound volume and the shared audio players come
 * from Modules.
 */
#include "game/world/SceneryHelpers.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/graphics/Material.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/world/Particles.h"

BW_REGISTER_COMPONENT(RotateSkyBox)
BW_REGISTER_COMPONENT(RotateQuads)
BW_REGISTER_COMPONENT(RotateParticleSpeed)
BW_REGISTER_COMPONENT(AddChangeMesh)
BW_REGISTER_COMPONENT(DestroyParticle)
BW_REGISTER_COMPONENT(PlayAudioOnEnable)

void RotateSkyBox::Fields(bw::FieldVisitor& v) {
  v("myMatSky", myMatSky);
  v("speed", speed);
}

void RotateSkyBox::Update() {
  if (Modules::reducedEffect >= 2) return;
  // Taken from the total time rather than added up, so after a spell of reduced effects the sky
  // jumps to where it would have been.
  rotation = static_cast<float>(world().time().time) * speed;
  if (myMatSky) myMatSky->SetFloat("_Rotation", rotation);
}

void RotateQuads::FixedUpdate() {
  bw::Vec3 e = transform().localEulerAngles();
  e.z = std::fmod(e.z + speedRotate * world().time().fixedDeltaTime, 360.0f);
  transform().SetLocalEulerAngles(e);
}

float RotateParticleSpeed::AngleFor(int width, int height, float numChange) {
  // Whole-number division: 1080 by 1920 gives 0, 1920 by 1080 gives 1. With numChange 15 that is
  // -135 and about -110 degrees; a ratio of 2 would reach -85 and is clamped to -110.
  const int r = height > 0 ? width / height : 0;
  const float angle = -120.0f - numChange + numChange * static_cast<float>(r) * 1.6666666f;
  return std::clamp(angle, -135.0f, -110.0f);
}

void RotateParticleSpeed::Update() {
  const bw::Input& input = bw::CurrentInput();
  transform().SetLocalEulerAngles(bw::Vec3(0, AngleFor(input.ScreenWidth(), input.ScreenHeight(), numChange), 0));
}

void AddChangeMesh::Start() {
  if (!objectCheck) return;
  bw::GameObject* copy = world().Instantiate(*objectCheck, &gameObject(), false);
  copy->SetActive(true);
}

void DestroyParticle::Fields(bw::FieldVisitor& v) {
  v("sound", sound);
  v("listSound", listSound);
  v("timeMore", timeMore);
}

void DestroyParticle::Start() {
  if (!listSound.empty())
    sound = listSound[static_cast<std::size_t>(bw::CurrentRandom().Range(0, static_cast<int>(listSound.size())))];
  if (sound) Modules::PlayAudioClipFree(sound, sound->name == "EatCoin");
  if (timeMore >= 0) world().Destroy(&gameObject(), timeMore + world::ParticleDuration(gameObject()));
}

void PlayAudioOnEnable::OnEnable() {
  if (!Modules::audioBonusText || Modules::volumeAction <= 0) return;
  // The first idle player takes the clip; when all are busy the sound is dropped.
  for (auto& source : Modules::audioSource) {
    if (!source || source->isPlaying()) continue;
    source->clip = Modules::audioBonusText;
    source->pitch = 1;
    source->Play();
    return;
  }
}
