#pragma once
// Scripted adverts for tests: records every call and answers loads and videos as the
// test says, either scripted ahead (taken one per request, in order) or given later to
// a request that waits.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/Adverts.h"

namespace bw {

struct AdLoadAnswer {
  bool fills = true;
  std::string error;  // when it does not fill
  static AdLoadAnswer Fill() { return {}; }
  static AdLoadAnswer NoFill(std::string error = "no fill") { return {false, std::move(error)}; }
};

// What the player does with a rewarded video on screen.
struct AdWatchAnswer {
  bool toTheEnd = true;
  AdReward reward;
  static AdWatchAnswer Watched(std::string type, double amount) { return {true, {std::move(type), amount}}; }
  static AdWatchAnswer Skipped() { return {false, {}}; }
};

class FakeAdverts final : public Adverts {
 public:
  void Pump() override { queue_.Run(); }

  void LoadBanner(std::string_view unitId, AdPosition position) override;
  void ShowBanner() override;
  void HideBanner() override;
  void SetBannerPosition(AdPosition position) override;
  void DestroyBanner() override;
  bool IsBannerLoaded() const override { return Slot(AdFormat::Banner).state == State::Loaded; }
  bool IsBannerVisible() const override { return IsBannerLoaded() && bannerShown_; }

  void LoadInterstitial(std::string_view unitId) override;
  bool IsInterstitialLoaded() const override { return Slot(AdFormat::Interstitial).state == State::Loaded; }
  bool ShowInterstitial() override;
  void DestroyInterstitial() override;

  void LoadNative(std::string_view unitId, int width, int height, AdPosition position) override;
  bool IsNativeLoaded() const override { return Slot(AdFormat::Native).state == State::Loaded; }
  bool IsNativeVisible() const override { return IsNativeLoaded() && nativeShown_; }
  void ShowNative() override;
  void HideNative() override;
  void DestroyNative() override;

  void LoadRewarded(std::string_view unitId) override;
  bool IsRewardedReady() const override { return Slot(AdFormat::Rewarded).state == State::Loaded; }
  bool ShowRewarded() override;

  // Test side.
  const std::vector<std::string>& Calls() const { return calls_.Lines(); }
  void ClearCalls() { calls_.Clear(); }
  AdPosition BannerPosition() const { return bannerPosition_; }

  void ScriptLoad(AdFormat format, AdLoadAnswer answer);
  // Answers the load of `format` that waits; false when none does.
  bool AnswerLoad(AdFormat format, AdLoadAnswer answer);
  bool IsLoadWaiting(AdFormat format) const;

  void ScriptWatch(AdWatchAnswer answer);
  // Ends the rewarded video on screen; false when none plays.
  bool AnswerWatch(AdWatchAnswer answer);
  bool IsVideoPlaying() const { return videoPlaying_; }

  // An event the player causes outside any call (a tap on the banner, leaving the game).
  void QueueEvent(AdEvent event);

 private:
  enum class State { None, Loading, Loaded };
  struct FormatSlot {
    State state = State::None;
    bool answerPosted = false;    // the waiting load has an answer on its way
    std::uint64_t generation = 0;  // a replaced or destroyed advert drops its answers
    std::string unitId;
    std::deque<AdLoadAnswer> scripted;
  };

  FormatSlot& Slot(AdFormat f) { return slots_[static_cast<std::size_t>(f)]; }
  const FormatSlot& Slot(AdFormat f) const { return slots_[static_cast<std::size_t>(f)]; }
  // Starts a load; `replace` drops an advert already loading or loaded.
  void StartLoad(AdFormat format, std::string_view unitId, bool replace);
  void PostLoadAnswer(AdFormat format, AdLoadAnswer answer);
  void PostWatchAnswer(AdWatchAnswer answer);
  void Destroy(AdFormat format);
  void Post(AdEvent event);

  CallLog calls_;
  DeliveryQueue queue_;
  std::array<FormatSlot, 4> slots_;
  bool bannerShown_ = false;
  bool nativeShown_ = false;
  AdPosition bannerPosition_ = AdPosition::Top;
  bool videoPlaying_ = false;
  bool watchAnswerPosted_ = false;
  std::deque<AdWatchAnswer> scriptedWatch_;
};

}  // namespace bw
