#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/render/OpenAlDevice.h"

namespace {

// With OpenAL's null output (ALSOFT_DRIVERS=null, as scripts/test-window.sh sets)
// the device opens without a sound card.
TEST(OpenAlDeviceTest, VoicesStartUntilTheSourcesRunOutAndStopFreesThem) {
  auto device = bw::OpenAlDevice::Open();
  if (!device) GTEST_SKIP() << "no OpenAL output";
  std::vector<float> samples(2205);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(static_cast<float>(i) * 0.1f) * 0.5f;
  auto clip = bw::AudioClip::FromSamples("beep", samples, 1, 22050);
  bw::VoiceSettings s;
  s.pitch = 1.5f;
  std::vector<int> voices;
  for (int i = 0; i < bw::OpenAlDevice::kMaxSources; ++i) voices.push_back(device->StartVoice(clip, s));
  for (int v : voices) EXPECT_GT(v, 0);
  EXPECT_EQ(device->StartVoice(clip, s), 0);  // every source busy
  device->StopVoice(voices[3]);
  EXPECT_GT(device->StartVoice(clip, s), 0);
  // A clip without samples (headless timing only) is never heard.
  EXPECT_EQ(device->StartVoice(bw::AudioClip::Create("silent", 1.0f), s), 0);
  s.paused = true;
  s.volume = 0.2f;
  device->UpdateVoice(voices[0], s);
  device->UpdateVoice(9999, s);  // unknown voices are ignored
  device->SetMasterVolume(0.5f);
}

}  // namespace
