#pragma once
// The advert wrapper: one load state per advert kind over the current Adverts service,
// and the one pending completion of a rewarded video.
//
// A rewarded video's completion hears false when the video has loaded (before it shows)
// and when loading failed, and true once when it was watched to its end. After true, a
// failure or the video's close the completion is let go, so a late or repeated reward
// pays nothing.
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/services/Adverts.h"

namespace bw {
struct UiRect;
}

enum class AdsState { None = 0, Created = 1, Loading = 2, Loaded = 3, Error = 4 };

class ADSController : public bw::Component {
  BW_COMPONENT(ADSController, bw::Component)
 public:
  static inline ADSController* Instance = nullptr;

  // Unit identifiers: settings of the scene.
  std::string bannerAndroid, bannerIOS, interstitialAndroid, interstitialIOS, nativeAndroid, nativeIOS,
      rewardAndroid, rewardIOS;
  bool interstitialAutoShow = false;
  AdsState interstitialState = AdsState::None;
  AdsState nativeState = AdsState::None;
  AdsState rewardState = AdsState::None;
  bool rewardVideoAutoShow = false;
  std::function<void(bool)> callBack;

  void Fields(bw::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // A world that ends takes its objects down without callbacks: the pointer goes too.
  ~ADSController() override { if (Instance == this) Instance = nullptr; }

  void RequestInterstitial(bool autoShow);
  void ShowInterstitial();
  void DestroyInterstitial();
  void RequestRewardBasedVideo(bool autoShow, std::function<void(bool)> completion);
  void ShowRewardBasedVideo();
  void RequestBanner();
  void ShowBanner();
  void HideBanner();
  void DestroyBanner();
  // The native view has a fixed size at the top of the screen; the rectangle is kept
  // for callers that pass one.
  void RequestNativeExpressAdView(const bw::UiRect& rect);
  void ShowNativeExpress();
  void HideNativeExpress();
  void DestroyNativeExpress();

 private:
  void OnAdEvent(const bw::AdEvent& e);
  void OnInterstitial(bw::AdEventKind kind);
  void OnNative(bw::AdEventKind kind);
  void OnRewarded(bw::AdEventKind kind);
  // Calls the pending completion; `release` lets it go first.
  void Complete(bool watched, bool release);

  bw::Subscription events_;
  bool videoOnScreen_ = false;  // shown by us and not yet closed
};
