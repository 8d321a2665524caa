/*
 * Hands one-shot sounds to a small set of child sources. Both Play and players() first top up the
 * set, so children are made on first use and replaced once destroyed.
 */
#include "engine/audio/AudioPool.h"

#include <algorithm>
#include <string>

#include "engine/scene/World.h"

namespace bw {

BW_REGISTER_COMPONENT(AudioPool)

void AudioPool::EnsurePlayers() {
  std::erase_if(players_, [](const Handle<AudioSource>& h) { return !h || h->isDestroying(); });
  // There is at least one player even for size 0, so NextPlayer has one to return. Lowering size
  // later removes none.
  const int want = std::max(1, size);
  for (int i = static_cast<int>(players_.size()); i < want; ++i) {
    const std::string name = "Player " + std::to_string(i);
    // A copy of a pool brings its players along.
    GameObject* g = gameObject().FindChild(name);
    if (!g) g = world().CreateObject(name, &gameObject());
    AudioSource* s = g->GetComponent<AudioSource>();
    if (!s) {
      s = g->AddComponent<AudioSource>();
      s->playOnAwake = false;
    }
    players_.emplace_back(s);
  }
}

const std::vector<Handle<AudioSource>>& AudioPool::players() {
  EnsurePlayers();
  return players_;
}

AudioSource* AudioPool::NextPlayer() {
  EnsurePlayers();
  AudioSource* oldest = nullptr;
  for (auto& h : players_) {
    AudioSource* s = h.get();
    // A paused player reports that it is not playing, so it needs its own test to keep its held
    // sound.
    if (!s->isPlaying() && !s->isPaused()) return s;
    if (!oldest || s->startSerial() < oldest->startSerial()) oldest = s;
  }
  return oldest;
}

AudioSource* AudioPool::Play(std::shared_ptr<AudioClip> clip, float volume, float pitch) {
  AudioSource* s = NextPlayer();
  // Without a clip the chosen player is returned untouched.
  if (!s || !clip) return s;
  s->clip = std::move(clip);
  s->volume = volume;
  s->pitch = pitch;
  s->loop = false;
  s->Play();
  return s;
}

}  // namespace bw
