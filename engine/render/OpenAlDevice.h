#pragma once
// Sound through OpenAL: each clip becomes a buffer once (16-bit), each voice plays on
// one of a fixed set of sources; when every source is busy a new voice is not heard.
#include <map>
#include <memory>

#include "engine/audio/AudioDevice.h"

namespace bw {

class OpenAlDevice final : public AudioDevice {
 public:
  static constexpr int kMaxSources = 32;

  // The default output device, or null when there is none.
  static std::unique_ptr<OpenAlDevice> Open();
  ~OpenAlDevice() override;
  OpenAlDevice(const OpenAlDevice&) = delete;
  OpenAlDevice& operator=(const OpenAlDevice&) = delete;

  bool wantsSamples() const override { return true; }
  int StartVoice(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings) override;
  void UpdateVoice(int voice, const VoiceSettings& settings) override;
  void StopVoice(int voice) override;
  void SetMasterVolume(float volume) override;

 private:
  struct Impl;
  explicit OpenAlDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
