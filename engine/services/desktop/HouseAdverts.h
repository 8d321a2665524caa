#pragma once
// Adverts of our own house for a desktop, so a player can earn the rewards on their own
// machine: a load answers after a short delay (or, now and then, fails), and a shown
// advert is a full-screen overlay of UI objects with a countdown. A rewarded video pays
// only when its countdown has run to the end; closing it sooner skips it. Banners and
// native views only keep their state (nothing is drawn for them).
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Random.h"
#include "engine/scene/Object.h"
#include "engine/services/Adverts.h"

namespace bw {

class GameObject;
class Text;
class Button;
class World;

struct HouseAdvertsOptions {
  double loadSeconds = 1.5;          // from a load to its answer
  double rewardedSeconds = 10;       // the countdown of a rewarded video
  double interstitialSeconds = 3;    // before a full-screen advert can be closed
  float fillChance = 0.85f;          // the share of loads that fill; the others fail
  std::uint64_t seed = 1;
};

class HouseAdverts final : public Adverts {
 public:
  // Seconds of a steady clock (unscaled: a paused game still counts down).
  using Clock = std::function<double()>;
  HouseAdverts(Clock clock, HouseAdvertsOptions options = {});
  static std::unique_ptr<HouseAdverts> ForThisDesktop();
  ~HouseAdverts() override;

  // Answers due loads, runs the countdown and delivers events.
  void Pump() override;

  void LoadBanner(std::string_view unitId, AdPosition position) override;
  void ShowBanner() override { bannerVisible_ = true; }
  void HideBanner() override { bannerVisible_ = false; }
  void SetBannerPosition(AdPosition position) override { bannerPosition_ = position; }
  void DestroyBanner() override;
  bool IsBannerLoaded() const override { return Slot(AdFormat::Banner).state == State::Loaded; }
  bool IsBannerVisible() const override { return IsBannerLoaded() && bannerVisible_; }

  void LoadInterstitial(std::string_view unitId) override;
  bool IsInterstitialLoaded() const override { return Slot(AdFormat::Interstitial).state == State::Loaded; }
  bool ShowInterstitial() override;
  void DestroyInterstitial() override;

  void LoadNative(std::string_view unitId, int width, int height, AdPosition position) override;
  bool IsNativeLoaded() const override { return Slot(AdFormat::Native).state == State::Loaded; }
  bool IsNativeVisible() const override { return IsNativeLoaded() && nativeVisible_; }
  void ShowNative() override { nativeVisible_ = true; }
  void HideNative() override { nativeVisible_ = false; }
  void DestroyNative() override;

  void LoadRewarded(std::string_view unitId) override;
  bool IsRewardedReady() const override { return Slot(AdFormat::Rewarded).state == State::Loaded; }
  bool ShowRewarded() override;

  // The overlay on screen, if any (tests press its button).
  GameObject* Overlay() const;
  Button* CloseButton() const;
  Text* CountdownText() const;
  // The overlay's close button, as a player's tap.
  void PressClose();

 private:
  enum class State { None, Loading, Loaded };
  struct FormatSlot {
    State state = State::None;
    double answerAt = 0;
    std::string unitId;
  };
  FormatSlot& Slot(AdFormat f) { return slots_[static_cast<std::size_t>(f)]; }
  const FormatSlot& Slot(AdFormat f) const { return slots_[static_cast<std::size_t>(f)]; }
  void StartLoad(AdFormat format, std::string_view unitId, bool replace);
  bool BuildOverlay(AdFormat format, const std::string& title);
  void CloseOverlay();
  void UpdateCountdown(double now);
  void Post(AdFormat format, AdEventKind kind, std::string error = {});

  Clock clock_;
  HouseAdvertsOptions options_;
  Random random_;
  DeliveryQueue queue_;
  std::array<FormatSlot, 4> slots_;
  bool bannerVisible_ = false;
  bool nativeVisible_ = false;
  AdPosition bannerPosition_ = AdPosition::Top;

  // The advert on screen.
  AdFormat showing_ = AdFormat::Banner;
  bool onScreen_ = false;
  bool watchedToEnd_ = false;
  double endsAt_ = 0;
  Handle<GameObject> overlay_;
  Handle<Text> countdown_;
  Handle<Button> closeButton_;
};

}  // namespace bw
