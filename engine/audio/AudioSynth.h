#pragma once
// Makes the game's sounds at start-up from simple waves: tones, sweeps and noise
// bursts under an envelope, and short sequences of them. Samples are rendered only
// when asked (a device will play them); otherwise the clips carry just their timing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/base/Random.h"

namespace bw {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// Attack, decay and release in seconds, sustain as a level 0..1. The release is
// the clip's last seconds.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.7f;
  float release = 0.05f;
  float Level(float t, float length) const;
};

struct ToneSpec {
  Waveform wave = Waveform::Sine;
  // A glide from one to the other when they differ. For noise, startHz is a
  // low-pass corner (0 leaves it white).
  float startHz = 440;
  float endHz = 440;
  float seconds = 0.2f;
  float volume = 0.5f;
  Envelope envelope;
};

class AudioSynth {
 public:
  explicit AudioSynth(bool renderSamples, int sampleRate = 22050, std::uint64_t seed = 1);

  std::shared_ptr<AudioClip> Make(std::string name, const ToneSpec& tone);
  std::shared_ptr<AudioClip> Tone(std::string name, float hz, float seconds, Waveform wave = Waveform::Sine,
                                  float volume = 0.5f, Envelope envelope = {});
  std::shared_ptr<AudioClip> Sweep(std::string name, float fromHz, float toHz, float seconds,
                                   Waveform wave = Waveform::Sine, float volume = 0.5f, Envelope envelope = {});
  std::shared_ptr<AudioClip> Noise(std::string name, float seconds, float lowPassHz = 0, float volume = 0.5f,
                                   Envelope envelope = {});
  // The notes one after another, as one clip.
  std::shared_ptr<AudioClip> Sequence(std::string name, const std::vector<ToneSpec>& notes);

  bool rendersSamples() const { return render_; }
  int sampleRate() const { return rate_; }

 private:
  void Render(const ToneSpec& tone, std::vector<float>& out);

  bool render_;
  int rate_;
  Random random_;
};

}  // namespace bw
