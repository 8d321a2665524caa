#pragma once
// Advances every active audio source on real time (after the frame's updates) and,
// at the end of the frame, tells the device which voices sound.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/scene/World.h"

namespace bw {

class AudioSource;

class AudioSystem : public FrameSystem {
 public:
  // Without a device the system keeps a null one of its own.
  explicit AudioSystem(AudioDevice* device = nullptr);
  ~AudioSystem() override;

  AudioDevice& device() { return *device_; }
  // The synthesiser should render samples only when this is true.
  bool wantsSamples() const { return device_->wantsSamples(); }

  FramePhase phase() const override { return FramePhase::Audio; }
  void Animate(World& world, float dt, float unscaledDt) override;
  void EndFrame(World& world) override;
  // Stops every voice on the device (the world is going away).
  void StopAll();

 private:
  struct Live {
    std::uint64_t id;  // the source's voice id
    int deviceVoice;
    bool seen;
  };
  NullAudioDevice null_;
  AudioDevice* device_;
  // The few voices sounding, kept in a list that holds its storage.
  std::vector<Live> live_;
};

}  // namespace bw
