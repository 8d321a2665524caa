#pragma once
// Players for one-shot sounds (coins, whooshes): a few child sources, each playing
// one clip at its own pitch. A sound takes the first player that is free, or, when
// all are busy, the one that started longest ago.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"

namespace bw {

class AudioPool : public Component {
  BW_COMPONENT(AudioPool, Component)

 public:
  int size = 4;  // players, made (or found, in a copy) when first needed

  AudioSource* Play(std::shared_ptr<AudioClip> clip, float volume = 1, float pitch = 1);
  // The player the next sound would take.
  AudioSource* NextPlayer();
  const std::vector<Handle<AudioSource>>& players();

  void Fields(FieldVisitor& v) override { v("size", size); }

 private:
  void EnsurePlayers();
  std::vector<Handle<AudioSource>> players_;
};

}  // namespace bw
