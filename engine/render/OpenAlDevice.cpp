/*
 * Plays clips by tying voice ids to OpenAL sources. StartVoice takes a source that no entry in the
 * voice map holds, attaches the clip's buffer, applies the settings and records a new id, which
 * UpdateVoice and StopVoice then look up. A source stays taken until StopVoice removes its voice,
 * even when the sound has run out, so callers have to stop finished voices too. Unknown ids are
 * ignored.
 */
#include "engine/render/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace bw {

struct OpenAlDevice::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  struct Buffer {
    std::weak_ptr<AudioClip> clip;
    ALuint id = 0;
  };
  std::map<const AudioClip*, Buffer> buffers;
  std::vector<ALuint> sources;
  std::map<int, ALuint> voices;  // voice id -> source
  // Ids start at 1, which leaves 0 to mean that no voice was started.
  int next = 1;

  // Sources go before buffers because OpenAL will not delete a buffer that is still attached to a
  // source. Both need the context, which therefore goes after them and before its device. This
  // also releases what an Open that failed halfway had acquired.
  ~Impl() {
    for (ALuint s : sources) alSourceStop(s);
    if (!sources.empty()) alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
    for (auto& [_, b] : buffers) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
  }

  ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
    Buffer& b = buffers[clip.get()];
    // The map key is a bare address, which a new clip may inherit from a dead one. Comparing
    // owners as well as expiry makes such a clip count as different, so its own samples are
    // uploaded instead of the old sound being played.
    const bool same = !b.clip.owner_before(clip) && !clip.owner_before(b.clip) && !b.clip.expired();
    if (b.id && same) return b.id;
    if (!b.id) alGenBuffers(1, &b.id);
    b.clip = clip;
    std::vector<std::int16_t> pcm(clip->samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<std::int16_t>(std::clamp(clip->samples[i], -1.0f, 1.0f) * 32767.0f);
    alBufferData(b.id, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip->frequency);
    // Buffers of clips that went away are freed when another clip comes.
    for (auto it = buffers.begin(); it != buffers.end();) {
      if (it->second.clip.expired() && it->second.id != b.id) {
        alDeleteBuffers(1, &it->second.id);
        it = buffers.erase(it);
      } else {
        ++it;
      }
    }
    return b.id;
  }

  ALuint FreeSource() {
    for (ALuint s : sources) {
      bool used = false;
      for (auto& [_, v] : voices) used = used || v == s;
      if (!used) return s;
    }
    return 0;
  }

  static void Apply(ALuint s, const VoiceSettings& v) {
    alSourcef(s, AL_GAIN, std::max(0.0f, v.volume));
    alSourcef(s, AL_PITCH, std::clamp(v.pitch, 0.05f, 4.0f));
    alSourcei(s, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
  }
};

std::unique_ptr<OpenAlDevice> OpenAlDevice::Open() {
  auto impl = std::make_unique<Impl>();
  impl->device = alcOpenDevice(nullptr);
  if (!impl->device) return nullptr;
  impl->context = alcCreateContext(impl->device, nullptr);
  if (!impl->context || !alcMakeContextCurrent(impl->context)) return nullptr;
  impl->sources.resize(kMaxSources);
  alGenSources(kMaxSources, impl->sources.data());
  if (alGetError() != AL_NO_ERROR) {
    // alGenSources failed, so the list is emptied to keep the destructor from deleting names that
    // do not exist.
    impl->sources.clear();
    return nullptr;
  }
  return std::unique_ptr<OpenAlDevice>(new OpenAlDevice(std::move(impl)));
}

OpenAlDevice::OpenAlDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenAlDevice::~OpenAlDevice() = default;

int OpenAlDevice::StartVoice(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings) {
  if (!clip || !clip->hasSamples() || clip->frequency <= 0) return 0;
  const ALuint s = impl_->FreeSource();
  if (!s) return 0;
  alSourceStop(s);
  alSourcei(s, AL_BUFFER, static_cast<ALint>(impl_->BufferFor(clip)));
  Impl::Apply(s, settings);
  // The offset is in seconds of the attached buffer, so it has to be set after AL_BUFFER.
  alSourcef(s, AL_SEC_OFFSET, std::max(0.0f, settings.time));
  if (settings.paused)
    alSourcePause(s);
  else
    alSourcePlay(s);
  const int id = impl_->next++;
  impl_->voices[id] = s;
  return id;
}

void OpenAlDevice::UpdateVoice(int voice, const VoiceSettings& settings) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end()) return;
  const ALuint s = it->second;
  Impl::Apply(s, settings);
  ALint state = 0;
  alGetSourcei(s, AL_SOURCE_STATE, &state);
  if (settings.paused && state == AL_PLAYING) alSourcePause(s);
  if (!settings.paused && state == AL_PAUSED) alSourcePlay(s);
}

void OpenAlDevice::StopVoice(int voice) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end()) return;
  alSourceStop(it->second);
  // Detaching the buffer lets BufferFor delete it once its clip is gone.
  alSourcei(it->second, AL_BUFFER, 0);
  impl_->voices.erase(it);
}

void OpenAlDevice::SetMasterVolume(float volume) { alListenerf(AL_GAIN, std::clamp(volume, 0.0f, 1.0f)); }

}  // namespace bw
