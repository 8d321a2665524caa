#pragma once
// Where sounds go. The audio system tells the device which voices sound and how;
// the device only mixes. Headless the null device hears nothing but keeps the list,
// so the timing is the same with or without speakers.
#include <map>
#include <memory>
#include <memory_resource>
#include <string>

#include "engine/audio/AudioClip.h"

namespace bw {

struct VoiceSettings {
  float volume = 1;  // source volume times one-shot scale, 0 when muted
  float pitch = 1;
  bool loop = false;
  bool paused = false;
  float time = 0;  // seconds into the clip when the voice starts
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Whether clips should carry samples (the synthesiser asks).
  virtual bool wantsSamples() const = 0;
  virtual int sampleRate() const { return 22050; }
  // A voice id above 0, or 0 when the device cannot play it.
  virtual int StartVoice(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings) = 0;
  virtual void UpdateVoice(int voice, const VoiceSettings& settings) = 0;
  virtual void StopVoice(int voice) = 0;
  virtual void SetMasterVolume(float volume) = 0;
};

class NullAudioDevice final : public AudioDevice {
 public:
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    VoiceSettings settings;
  };

  bool wantsSamples() const override { return false; }
  int StartVoice(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings) override;
  void UpdateVoice(int voice, const VoiceSettings& settings) override;
  void StopVoice(int voice) override;
  void SetMasterVolume(float volume) override { master_ = volume; }

  // What would be heard, for tests and diagnostics.
  const std::pmr::map<int, Voice>& voices() const { return voices_; }
  int startedCount() const { return next_ - 1; }
  float masterVolume() const { return master_; }

 private:
  // A stopped voice's entry is taken again by the next one started: sounds come and go
  // every frame of a run without an allocation.
  std::pmr::unsynchronized_pool_resource entries_;
  std::pmr::map<int, Voice> voices_{&entries_};
  int next_ = 1;
  float master_ = 1;
};

}  // namespace bw
