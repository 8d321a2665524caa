/*
 * Makes clips and relates their length to their sample count.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace bw {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float lengthSeconds, int channels, int frequency) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  // The clamps keep channels and frequency at 1 or more, so FromSamples can divide by them.
  c->length = std::max(0.0f, lengthSeconds);
  c->channels = std::max(1, channels);
  c->frequency = std::max(1, frequency);
  return c;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples, int channels,
                                                  int frequency) {
  auto c = Create(std::move(name), 0, channels, frequency);
  c->samples = std::move(samples);
  // 44100 samples in 2 channels at 22050 give 22050 frames, so 1 second; an incomplete last frame
  // is dropped.
  c->length =
      static_cast<float>(c->samples.size() / static_cast<std::size_t>(c->channels)) / static_cast<float>(c->frequency);
  return c;
}

int AudioClip::sampleFrames() const {
  // The fields are public and can be filled through Fields, so channels may be 0 here.
  if (hasSamples()) return static_cast<int>(samples.size() / static_cast<std::size_t>(std::max(1, channels)));
  return static_cast<int>(std::lround(static_cast<double>(length) * frequency));
}

}  // namespace bw
