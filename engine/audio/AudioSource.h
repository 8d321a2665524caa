#pragma once
// Plays a clip on an object. Sound runs on real time: a time scale of 0 does not
// stop it (AudioListener::pause does). A clip that does not loop plays for its
// length divided by the pitch.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace bw {

class AudioSource : public Component {
  BW_COMPONENT(AudioSource, Component)

 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1;  // 0..1
  float pitch = 1;   // rate of play; 0 holds the sound where it is
  bool loop = false;
  bool mute = false;  // silent, but the time goes on
  bool playOnAwake = true;
  bool ignoreListenerPause = false;

  // Plays the clip from its start (again, if it was playing or paused).
  void Play();
  // Ends the clip and every one-shot.
  void Stop();
  // Holds the clip and the one-shots where they are; UnPause (or Play) goes on.
  void Pause();
  void UnPause();
  // Plays a clip over whatever else plays here, at volume times volumeScale; it
  // does not loop and leaves clip and time alone.
  void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);

  // The clip or a one-shot sounds (false while paused).
  bool isPlaying() const { return !paused_ && !voices_.empty(); }
  bool isPaused() const { return paused_; }
  // Seconds into the clip (0 when it is not playing).
  float time() const;
  void SetTime(float seconds);
  // Orders starts: the latest Play or PlayOneShot of any source has the highest.
  std::uint64_t startSerial() const { return startSerial_; }

  // One playing sound, as the audio system hands it to the device.
  struct Voice {
    std::uint64_t id;
    std::shared_ptr<AudioClip> clip;
    float time;
    float volumeScale;
    bool oneShot;
  };
  const std::vector<Voice>& voices() const { return voices_; }
  float effectiveVolume(const Voice& v) const;

  // Moves the sounds on by dt real seconds. The audio system calls this.
  void Advance(float dt);

  void Start() override;
  void Fields(FieldVisitor& v) override;
  static void RegisterMethods(MethodBinder<AudioSource>& m);

 protected:
  // Engine hooks, so a subclass's OnEnable or OnDisable cannot skip them.
  void EngineEnable() override;
  void EngineDisable() override;

 private:
  Voice* Main();
  std::vector<Voice> voices_;
  bool paused_ = false;
  bool wokePlaying_ = false;
  std::uint64_t startSerial_ = 0;
};

}  // namespace bw
