#pragma once
// The advertising package: a banner, a full-screen advert between runs, a native view,
// and rewarded videos. Loads and shows answer through events; whether an advert is
// loaded changes only when its event is delivered.
#include <string>
#include <string_view>

#include "engine/services/Service.h"

namespace bw {

enum class AdFormat { Banner, Interstitial, Native, Rewarded };
enum class AdPosition { Top, Bottom };

enum class AdEventKind {
  Loaded,
  FailedToLoad,     // `error` says why
  Opened,           // on screen (or, for a banner or native view, tapped open)
  Started,          // a rewarded video began playing
  Rewarded,         // a rewarded video was watched to its end; `reward` holds the prize
  Skipped,          // a rewarded video was closed before its end: no reward
  Closed,
  LeftApplication,  // the player followed the advert out of the game
};

struct AdReward {
  std::string type;
  double amount = 0;
  friend bool operator==(const AdReward&, const AdReward&) = default;
};

struct AdEvent {
  AdFormat format = AdFormat::Banner;
  AdEventKind kind = AdEventKind::Loaded;
  std::string unitId;
  std::string error;
  AdReward reward;
};

// Unit identifiers are settings of the build; longer ones are refused.
inline constexpr std::size_t kMaxAdUnitIdBytes = 256;

class Adverts : public Service, public EventSource<AdEvent> {
 public:
  // Banner: one at a time; loading again replaces it. A loaded banner shows at once
  // unless hidden.
  virtual void LoadBanner(std::string_view unitId, AdPosition position) = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  virtual void SetBannerPosition(AdPosition position) = 0;
  virtual void DestroyBanner() = 0;
  virtual bool IsBannerLoaded() const = 0;
  virtual bool IsBannerVisible() const = 0;

  // Full-screen advert: a show consumes it, so the next one must be loaded again. A load
  // while one is loading or loaded is ignored.
  virtual void LoadInterstitial(std::string_view unitId) = 0;
  virtual bool IsInterstitialLoaded() const = 0;
  // False (and no events) when nothing is loaded.
  virtual bool ShowInterstitial() = 0;
  virtual void DestroyInterstitial() = 0;

  // Native view of a fixed size in points; like the banner, loading again replaces it.
  virtual void LoadNative(std::string_view unitId, int width, int height, AdPosition position) = 0;
  virtual bool IsNativeLoaded() const = 0;
  virtual bool IsNativeVisible() const = 0;
  virtual void ShowNative() = 0;
  virtual void HideNative() = 0;
  virtual void DestroyNative() = 0;

  // Rewarded video: one shared client; a load while one is loading or loaded is ignored.
  virtual void LoadRewarded(std::string_view unitId) = 0;
  virtual bool IsRewardedReady() const = 0;
  // False (and no events) when no video is ready. A show consumes the video.
  virtual bool ShowRewarded() = 0;
};

}  // namespace bw
