#pragma once
// The clip player: plays named clips on the object's parts, one at a time or
// cross-faded, and tells when a clip that plays once has ended.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Pose.h"
#include "engine/animation/UpdateMode.h"
#include "engine/scene/Component.h"

namespace bw {

// One clip's playback in an Animation. time is unwrapped (a loop's time keeps
// growing); normalizedTime is time / length.
class AnimationState {
 public:
  std::string name;
  std::shared_ptr<AnimationClip> clip;
  float time = 0;
  float speed = 1;
  float weight = 0;
  WrapMode wrapMode = WrapMode::Default;
  bool enabled = false;  // playing

  float length() const { return clip ? clip->length : 0; }
  float normalizedTime() const;
  void SetNormalizedTime(float t);
  // The wrap mode that applies: Default reads as Once.
  WrapMode effectiveWrap() const { return wrapMode == WrapMode::Default ? WrapMode::Once : wrapMode; }
  bool fading() const { return fading_; }

 private:
  friend class Animation;
  bool fading_ = false;
  float fadeTarget_ = 0;
  float fadeRate_ = 0;  // weight per second
  bool reportedEnd_ = false;
};

class Animation : public Component {
  BW_COMPONENT(Animation, Component)

 public:
  std::shared_ptr<AnimationClip> clip;                // the default clip
  std::vector<std::shared_ptr<AnimationClip>> clips;  // each gets a state named as the clip
  bool playAutomatically = true;                      // the default clip starts on enable
  WrapMode wrapMode = WrapMode::Default;              // for new states; Default keeps the clip's own
  UpdateMode updateMode = UpdateMode::Normal;
  // When a clip that plays once ends (or a ClampForever clip first reaches its end):
  // the callback, and the method of this name called on the object's components
  // with the clip's state name.
  std::function<void(Animation&, const std::string&)> onClipEnd;
  std::string endMethod;

  // Adds a clip under a name (the clip's own name when empty), replacing a state of that name.
  void AddClip(std::shared_ptr<AnimationClip> clip, std::string name = {});
  void RemoveClip(std::string_view name);
  std::shared_ptr<AnimationClip> GetClip(std::string_view name);
  int GetClipCount();
  AnimationState* GetState(std::string_view name);
  AnimationState* operator[](std::string_view name) { return GetState(name); }
  const std::vector<std::unique_ptr<AnimationState>>& states();

  // Plays the default clip, or a named one, from its start; every other clip stops.
  bool Play();
  bool Play(std::string_view name);
  // Fades the named clip in and all others out over fadeLength seconds; a clip
  // already playing carries on from where it is. Afterwards only it plays.
  bool CrossFade(std::string_view name, float fadeLength = 0.3f);
  void Stop();
  void Stop(std::string_view name);
  void Rewind();
  void Rewind(std::string_view name);
  bool IsPlaying(std::string_view name);
  bool isPlaying();

  // Moves every playing clip on by dt seconds of its clock, fires the events passed,
  // and poses the parts. The animation system calls this each frame.
  void Advance(float dt);
  // Poses the parts for the current times without moving on.
  void Sample();

  void Start() override;
  void Fields(FieldVisitor& v) override;
  static void RegisterMethods(MethodBinder<Animation>& m);

 protected:
  // An engine hook, so a subclass's OnEnable cannot skip it.
  void EngineEnable() override;

 private:
  void SyncStates();
  AnimationState* FindState(std::string_view name);
  AnimationState* DefaultState();
  AnimationState& MakeState(std::shared_ptr<AnimationClip> c, std::string name);
  void StopState(AnimationState& s);
  void StartState(AnimationState& s);
  // False when a call made this Advance moot (the player was destroyed or replayed).
  bool FireEvents(AnimationState& s, float from, float to);
  void ReportEnd(const std::string& stateName);
  void PlayByName(std::string name) { Play(name); }
  void StopAll() { Stop(); }
  void PlayDefault() { Play(); }

  std::vector<std::unique_ptr<AnimationState>> states_;
  PartBinder binder_;
  PoseBlender blender_;
  std::vector<std::string> spareEnded_;  // Advance's list of ended states, kept for the next
  unsigned playSerial_ = 0;  // bumped by every Play, CrossFade, Stop and Rewind
};

}  // namespace bw
