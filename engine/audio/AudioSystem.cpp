/*
 * Keeps the device's voices in step with the voices the audio sources hold. Animate moves the
 * sources' clocks by unscaled time; EndFrame then looks up each source voice by id in live_ and
 * starts, updates or stops device voices to match. Both EndFrame and StopAll rely on live_ to know
 * what the device was told to play.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace bw {
namespace {
template <class F>
void ForEachSource(World& world, F&& f) {
  // Only the enabled ones: sleeping and parked objects cost nothing here.
  world.ForEachEnabled(AudioSource::StaticType(), false,
                       [&f](Component* c) { f(*static_cast<AudioSource*>(c)); });
}
}  // namespace

AudioSystem::AudioSystem(AudioDevice* device) : device_(device ? device : &null_) {}

AudioSystem::~AudioSystem() { StopAll(); }

void AudioSystem::Animate(World& world, float, float unscaledDt) {
  ForEachSource(world, [&](AudioSource& s) {
    if (AudioListener::pause && !s.ignoreListenerPause) return;
    s.Advance(unscaledDt);
  });
}

void AudioSystem::EndFrame(World& world) {
  device_->SetMasterVolume(AudioListener::volume);
  // Marks are cleared first so that the sweep at the end can tell voices a source still holds from
  // those that have gone.
  for (Live& live : live_) live.seen = false;
  ForEachSource(world, [&](AudioSource& s) {
    const bool held = s.isPaused() || (AudioListener::pause && !s.ignoreListenerPause);
    for (const auto& v : s.voices()) {
      VoiceSettings settings;
      settings.volume = s.effectiveVolume(v);
      settings.pitch = s.pitch;
      settings.loop = !v.oneShot && s.loop;
      settings.paused = held;
      settings.time = v.time;
      auto it = std::find_if(live_.begin(), live_.end(), [&v](const Live& l) { return l.id == v.id; });
      if (it != live_.end()) {
        it->seen = true;
        device_->UpdateVoice(it->deviceVoice, settings);
      } else {
        // The entry is kept even when the device gives no positive number, so the voice is not
        // started again next frame; stopping skips such entries.
        live_.push_back(Live{v.id, device_->StartVoice(v.clip, settings), true});
      }
    }
  });
  // Voices whose source ended them, or went away, stop.
  std::erase_if(live_, [this](const Live& l) {
    if (l.seen) return false;
    if (l.deviceVoice > 0) device_->StopVoice(l.deviceVoice);
    return true;
  });
}

void AudioSystem::StopAll() {
  for (const Live& live : live_)
    if (live.deviceVoice > 0) device_->StopVoice(live.deviceVoice);
  live_.clear();
}

}  // namespace bw
