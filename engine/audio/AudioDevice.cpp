/*
 * Keeps a list of started voices without playing anything.
 */
#include "engine/audio/AudioDevice.h"

namespace bw {

int NullAudioDevice::StartVoice(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings) {
  if (!clip) return 0;
  // Ids start at 1 and are not reused; a null clip takes none, so startedCount counts real starts.
  const int id = next_++;
  voices_[id] = Voice{clip, settings};
  return id;
}

void NullAudioDevice::UpdateVoice(int voice, const VoiceSettings& settings) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) it->second.settings = settings;
}

void NullAudioDevice::StopVoice(int voice) { voices_.erase(voice); }

}  // namespace bw
