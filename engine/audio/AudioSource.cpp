/*
 * Keeps a list of playing voices: at most one main voice for the clip, plus any number of
 * one-shots. Play, PlayOneShot and Stop change the list, and Advance moves the voices' times on
 * and drops the finished ones. Pause holds the whole list through one flag.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {
// Time is a sum of float steps and can land just short of the length; without this slack such a
// voice would last one more advance.
constexpr float kEndSlack = 1e-5f;
std::uint64_t g_nextVoice = 1;
std::uint64_t g_nextStart = 1;
}  // namespace

BW_REGISTER_COMPONENT(AudioSource)

void AudioSource::RegisterMethods(MethodBinder<AudioSource>& m) {
  m.Add("Play", &AudioSource::Play)
      .Add("Stop", &AudioSource::Stop)
      .Add("Pause", &AudioSource::Pause)
      .Add("UnPause", &AudioSource::UnPause);
}

void AudioSource::Fields(FieldVisitor& v) {
  v("clip", clip);
  v("volume", volume);
  v("pitch", pitch);
  v("loop", loop);
  v("mute", mute);
  v("playOnAwake", playOnAwake);
  v("ignoreListenerPause", ignoreListenerPause);
}

AudioSource::Voice* AudioSource::Main() {
  for (auto& v : voices_)
    if (!v.oneShot) return &v;
  return nullptr;
}

void AudioSource::Play() {
  // Only the main voice is replaced; one-shots keep sounding. The new voice gets a fresh id even
  // for the same clip.
  std::erase_if(voices_, [](const Voice& v) { return !v.oneShot; });
  paused_ = false;
  if (!clip) return;
  voices_.push_back({g_nextVoice++, clip, 0, 1, false});
  startSerial_ = g_nextStart++;
}

void AudioSource::Stop() {
  voices_.clear();
  paused_ = false;
}

void AudioSource::Pause() {
  if (!voices_.empty()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!oneShot) return;
  voices_.push_back({g_nextVoice++, std::move(oneShot), 0, std::max(0.0f, volumeScale), true});
  startSerial_ = g_nextStart++;
}

float AudioSource::time() const {
  for (auto& v : voices_)
    if (!v.oneShot) return v.time;
  return 0;
}

void AudioSource::SetTime(float seconds) {
  if (Voice* v = Main()) v->time = std::clamp(seconds, 0.0f, v->clip->length);
}

float AudioSource::effectiveVolume(const Voice& v) const {
  if (mute) return 0;
  return std::clamp(volume, 0.0f, 1.0f) * v.volumeScale;
}

void AudioSource::Advance(float dt) {
  if (paused_ || dt <= 0) return;
  // A negative pitch counts as 0, so time never runs backwards.
  const float step = dt * std::max(0.0f, pitch);
  for (auto& v : voices_) {
    v.time += step;
    const float len = v.clip->length;
    // Keeping the remainder holds the loop's rhythm: in a 2 second clip, 1.9 plus a step of 0.3
    // goes on at 0.2, not at 0.
    if (!v.oneShot && loop && len > 0) v.time = std::fmod(v.time, len);
  }
  std::erase_if(voices_, [&](const Voice& v) {
    if (!v.oneShot && loop) return false;
    return v.time >= v.clip->length - kEndSlack;
  });
}

void AudioSource::EngineEnable() {
  wokePlaying_ = false;
  if (playOnAwake && clip) {
    Play();
    // Tells Start that waking has already played the clip, so a sound that has ended or been
    // stopped by then is not played again.
    wokePlaying_ = true;
  }
}

void AudioSource::Start() {
  // A clip given after the component was added still plays on waking.
  if (playOnAwake && clip && !wokePlaying_ && !isPlaying()) Play();
  wokePlaying_ = true;
}

void AudioSource::EngineDisable() { Stop(); }

}  // namespace bw
