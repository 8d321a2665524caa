#pragma once
// The ear of the scene, and the settings that hold for every sound: the master
// volume and the pause (sources marked ignoreListenerPause play on through it).
#include "engine/scene/Component.h"

namespace bw {

class AudioListener : public Component {
  BW_COMPONENT(AudioListener, Component)

 public:
  static inline float volume = 1;  // 0..1
  static inline bool pause = false;
};

}  // namespace bw
