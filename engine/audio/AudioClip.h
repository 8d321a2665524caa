#pragma once
// A sound: its length and format always, its samples only when a device will play
// them (headless, a clip is just its timing).
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Asset.h"
#include "engine/scene/Fields.h"

namespace bw {

class AudioClip : public Asset {
 public:
  static constexpr const char* kAssetKind = "AudioClip";
  const char* AssetKind() const override { return kAssetKind; }

  // A clip without samples.
  static std::shared_ptr<AudioClip> Create(std::string name, float lengthSeconds, int channels = 1,
                                           int frequency = 22050);
  // A clip of interleaved samples in -1..1; the length follows from them.
  static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> samples, int channels,
                                                int frequency);

  float length = 0;       // seconds
  int frequency = 22050;  // samples per second per channel
  int channels = 1;
  std::vector<float> samples;  // interleaved; empty when nothing is to be heard

  bool hasSamples() const { return !samples.empty(); }
  int sampleFrames() const;  // samples per channel, from the length when there are none

  void Fields(FieldVisitor& v) {
    v("name", name);
    v("length", length);
    v("frequency", frequency);
    v("channels", channels);
  }
};

}  // namespace bw
