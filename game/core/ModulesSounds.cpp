// One-shot sounds from the shared pool, with the rising pitch of coin runs, and the
// looping background music.
#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"

namespace {
// Returns 0 without a world. PlayAudioClipFree also reads a stored time of 0 as "no coin yet".
float NowSeconds() {
  const bw::World* w = bw::World::Current();
  return w ? static_cast<float>(w->time().time) : 0.0f;
}
}  // namespace

void Modules::PlayAudioClipFree(const ClipRef& audio, bool typeCoin) {
  if (!audio || volumeAction < 1) return;
  const float now = NowSeconds();
  if (typeCoin) {
    // Coins less than 0.1 s after the last one heard are skipped before the pitch changes, so a
    // dense row does not race up the scale.
    if (oldTimePlayCoin != 0 && now - oldTimePlayCoin < 0.1f) return;
    // Within half a second of the previous coin the pitch climbs one step, up to maxPitchCoin; a
    // longer gap starts again from minPitchCoin.
    if (oldTime != 0 && now - oldTime < 0.5f) {
      oldTime = now;
      pitchCoin = std::min(pitchCoin + numChangePith, maxPitchCoin);
    } else {
      oldTime = now;
      pitchCoin = minPitchCoin;
    }
  }
  // The first idle source plays the clip. When all are busy the sound is dropped.
  for (auto& handle : audioSource) {
    bw::AudioSource* player = handle.get();
    if (!player || player->isPlaying()) continue;
    player->clip = audio;
    if (typeCoin) {
      player->pitch = pitchCoin;
      oldTimePlayCoin = now;
    } else {
      // Pooled sources are shared, so a pitch left by a coin must be undone.
      player->pitch = 1;
    }
    player->loop = false;
    player->Play();
    return;
  }
}

void Modules::PlayAudioClipLoop(const ClipRef& audio, bw::Transform* tran) {
  if (!tran) return;
  bw::GameObject& obj = tran->gameObject();
  auto* player = obj.GetComponent<bw::AudioSource>();
  // The source stays on the object, so a later call changes its clip instead of layering a second
  // one.
  if (!player) player = obj.AddComponent<bw::AudioSource>();
  player->clip = audio;
  player->volume = static_cast<float>(volumeBackground);
  player->loop = true;
  player->Play();
}
