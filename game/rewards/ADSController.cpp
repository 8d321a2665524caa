/*
 * Drives adverts through the current Adverts service and tracks how far the full-screen, native
 * and rewarded kinds have got. A request starts a load unless one is running or ready, and the
 * service answers later through OnAdEvent, which logs the event and passes it to the handler for
 * its format. Those handlers move the state on and show the advert if the latest request asked for
 * that. Showing a full-screen or rewarded advert uses it up and returns its state to None, so the
 * next request loads again. A rewarded video also carries one completion, which Complete calls
 * and, when told to, lets go.
 */
#include "game/rewards/ADSController.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/services/Services.h"
#include "engine/ui/RectTransform.h"

BW_REGISTER_COMPONENT(ADSController)

namespace {

constexpr int kNativeWidth = 320;
constexpr int kNativeHeight = 150;

// Gives null for a pair with no line, such as a skipped rewarded video, and OnAdEvent then logs
// nothing. The handlers still get such events.
const char* LogLine(bw::AdFormat format, bw::AdEventKind kind) {
  using K = bw::AdEventKind;
  switch (format) {
    case bw::AdFormat::Banner:
      switch (kind) {
        case K::Loaded: return "Banner: Đã load xong";
        case K::FailedToLoad: return "Banner: Lỗi khi load";
        case K::Opened: return "Banner: Đã hiển thị";
        case K::Closed: return "Banner: Đã đóng";
        case K::LeftApplication: return "Banner: Rời khỏi ứng dụng";
        default: return nullptr;
      }
    case bw::AdFormat::Interstitial:
      switch (kind) {
        case K::Loaded: return "Interstitial: Đã load xong";
        case K::FailedToLoad: return "Interstitial: Load lỗi";
        case K::Opened: return "Interstitial: Đã show";
        case K::Closed: return "Interstitial: Đã đóng";
        case K::LeftApplication: return "Interstitial: Rời khỏi ứng dụng";
        default: return nullptr;
      }
    case bw::AdFormat::Native:
      switch (kind) {
        case K::Loaded: return "Native express: Đã load xong";
        case K::FailedToLoad: return "Native express: Load lỗi";
        case K::Opened: return "Native express: Đã show";
        case K::Closed: return "Native express: Đã đóng";
        case K::LeftApplication: return "Native express: Rời khỏi ứng dụng";
        default: return nullptr;
      }
    case bw::AdFormat::Rewarded:
      switch (kind) {
        case K::Loaded: return "Reward Based Video: Đã load xong";
        case K::FailedToLoad: return "Reward Based Video: Load lỗi";
        case K::Opened: return "Reward Based Video: Đã mở";
        case K::Started: return "Reward Based Video: Đã bắt đầu chạy";
        case K::Rewarded: return "Reward Based Video: Đã xem hoàn thành = Xử lý trả thưởng";
        case K::Closed: return "Reward Based Video: Đã đóng";
        case K::LeftApplication: return "Reward Based Video: Rời khỏi ứng dụng";
        default: return nullptr;
      }
  }
  return nullptr;
}

}  // namespace

void ADSController::Fields(bw::FieldVisitor& v) {
  v("bannerAndroid", bannerAndroid);
  v("bannerIOS", bannerIOS);
  v("interstitialAndroid", interstitialAndroid);
  v("interstitialIOS", interstitialIOS);
  v("nativeAndroid", nativeAndroid);
  v("nativeIOS", nativeIOS);
  v("rewardAndroid", rewardAndroid);
  v("rewardIOS", rewardIOS);
}

// The latest controller to wake becomes the shared one. The comparison in OnDestroy keeps an older
// controller from clearing a pointer that now belongs to a newer one.
void ADSController::Awake() { Instance = this; }

void ADSController::Start() {
  // The handler captures this, so the subscription must not outlive the object; OnDestroy resets
  // it for that reason.
  events_ = bw::CurrentAdverts().Subscribe([this](const bw::AdEvent& e) { OnAdEvent(e); });
}

void ADSController::OnDestroy() {
  events_.Reset();
  if (Instance == this) Instance = nullptr;
}

// ---- full-screen advert ----

void ADSController::RequestInterstitial(bool autoShow) {
  bw::Adverts& ads = bw::CurrentAdverts();
  // Shown elsewhere (the pacing shows it directly): our Loaded is stale.
  if (interstitialState == AdsState::Loaded && !ads.IsInterstitialLoaded()) interstitialState = AdsState::None;
  // A ready advert is shown straight away. Without autoShow it stays loaded, no new load starts,
  // and only the flag below is updated.
  if (interstitialState == AdsState::Loaded && autoShow) {
    ShowInterstitial();
    return;
  }
  if (interstitialState != AdsState::Loading && interstitialState != AdsState::Loaded) {
    // The old advert goes before a new one takes its place.
    ads.DestroyInterstitial();
    ads.LoadInterstitial(interstitialAndroid);
    interstitialState = AdsState::Loading;
  }
  // Also reached while a load is running, so the latest caller decides whether that advert shows
  // itself on arrival: a request with true followed by one with false leaves it waiting.
  interstitialAutoShow = autoShow;
}

void ADSController::ShowInterstitial() {
  bw::Adverts& ads = bw::CurrentAdverts();
  // Both must agree: our state says the load was answered, and the service says the advert is
  // still there to show.
  if (interstitialState != AdsState::Loaded || !ads.IsInterstitialLoaded()) return;
  ads.ShowInterstitial();
  interstitialAutoShow = false;
  interstitialState = AdsState::None;
}

void ADSController::DestroyInterstitial() {
  bw::CurrentAdverts().DestroyInterstitial();
  // Back to None, or the next request would take the destroyed advert for one that is loading or
  // ready.
  interstitialState = AdsState::None;
}

// ---- rewarded video ----

void ADSController::RequestRewardBasedVideo(bool autoShow, std::function<void(bool)> completion) {
  // There is room for one completion. A new request replaces the one before it without calling it,
  // even when the load already running was started for the earlier request.
  callBack = std::move(completion);
  bw::Adverts& ads = bw::CurrentAdverts();
  // Corrects a Loaded that the service no longer backs, so that the code below loads a new video
  // instead of trying to show a missing one.
  if (rewardState == AdsState::Loaded && !ads.IsRewardedReady()) rewardState = AdsState::None;
  if (rewardState == AdsState::Loaded && autoShow) {
    ShowRewardBasedVideo();
    return;
  }
  if (rewardState != AdsState::Loading && rewardState != AdsState::Loaded) {
    // Marked at once: a second request before the answer must not start another load.
    rewardState = AdsState::Loading;
    ads.LoadRewarded(rewardAndroid);
  }
  rewardVideoAutoShow = autoShow;
}

void ADSController::ShowRewardBasedVideo() {
  bw::Adverts& ads = bw::CurrentAdverts();
  if (rewardState != AdsState::Loaded || !ads.IsRewardedReady()) return;
  // Set only when the service accepts the show. OnRewarded pays out and clears the completion on
  // close only while this flag is set.
  if (ads.ShowRewarded()) videoOnScreen_ = true;
  rewardState = AdsState::None;
  rewardVideoAutoShow = false;
}

void ADSController::Complete(bool watched, bool release) {
  // An empty completion is normal here: it was let go after a reward, a failure or a close, or the
  // caller passed none.
  if (!callBack) return;
  // Taken out first: the completion may ask for the next video.
  std::function<void(bool)> done = release ? std::exchange(callBack, {}) : callBack;
  // Calls a local function object in both cases, so a completion that makes a new request can
  // replace callBack without destroying the function being run.
  done(watched);
}

// ---- banner and native view ----

void ADSController::RequestBanner() { bw::CurrentAdverts().LoadBanner(bannerAndroid, bw::AdPosition::Top); }
// Banner calls go straight to the service; no state is kept for them, and their events are only
// logged.
void ADSController::ShowBanner() { bw::CurrentAdverts().ShowBanner(); }
void ADSController::HideBanner() { bw::CurrentAdverts().HideBanner(); }
void ADSController::DestroyBanner() { bw::CurrentAdverts().DestroyBanner(); }

void ADSController::RequestNativeExpressAdView(const bw::UiRect&) {
  bw::CurrentAdverts().LoadNative(nativeAndroid, kNativeWidth, kNativeHeight, bw::AdPosition::Top);
  nativeState = AdsState::Loading;
}
void ADSController::ShowNativeExpress() { bw::CurrentAdverts().ShowNative(); }
void ADSController::HideNativeExpress() { bw::CurrentAdverts().HideNative(); }
void ADSController::DestroyNativeExpress() {
  bw::CurrentAdverts().DestroyNative();
  nativeState = AdsState::None;
}

// ---- events ----

void ADSController::OnAdEvent(const bw::AdEvent& e) {
  // Logged before the handler runs, so the line for an event comes ahead of whatever the handler
  // sets off.
  if (const char* line = LogLine(e.format, e.kind)) bw::DebugLog(line);
  switch (e.format) {
    case bw::AdFormat::Banner: break;
    case bw::AdFormat::Interstitial: OnInterstitial(e.kind); break;
    case bw::AdFormat::Native: OnNative(e.kind); break;
    case bw::AdFormat::Rewarded: OnRewarded(e.kind); break;
  }
}

void ADSController::OnInterstitial(bw::AdEventKind kind) {
  switch (kind) {
    case bw::AdEventKind::Loaded:
      interstitialState = AdsState::Loaded;
      // The state is already Loaded at this point, which ShowInterstitial requires before it will
      // show.
      if (interstitialAutoShow) ShowInterstitial();
      break;
    // Error does not block anything: the next request treats it like None and loads again.
    case bw::AdEventKind::FailedToLoad: interstitialState = AdsState::Error; break;
    case bw::AdEventKind::Opened:
      // Shown by whoever showed it: it is used up.
      if (interstitialState == AdsState::Loaded) interstitialState = AdsState::None;
      break;
    default: break;
  }
}

void ADSController::OnNative(bw::AdEventKind kind) {
  switch (kind) {
    case bw::AdEventKind::Loaded: nativeState = AdsState::Loaded; break;
    case bw::AdEventKind::FailedToLoad: nativeState = AdsState::Error; break;
    case bw::AdEventKind::Opened: nativeState = AdsState::None; break;
    default: break;
  }
}

void ADSController::OnRewarded(bw::AdEventKind kind) {
  switch (kind) {
    case bw::AdEventKind::Loaded:
      rewardState = AdsState::Loaded;
      // Reports false for "ready, not watched yet" and keeps the completion, because the same one
      // must hear true later. Callers therefore cannot read false as a final answer.
      Complete(false, false);
      if (rewardVideoAutoShow) ShowRewardBasedVideo();
      break;
    case bw::AdEventKind::FailedToLoad:
      rewardState = AdsState::Error;
      // No video will follow this load, so the completion hears false a last time and is released.
      Complete(false, true);
      break;
    case bw::AdEventKind::Rewarded:
      // Only for the video we put on screen, and only once.
      if (videoOnScreen_) Complete(true, true);
      break;
    case bw::AdEventKind::Skipped:
    case bw::AdEventKind::Closed:
      if (videoOnScreen_) {
        videoOnScreen_ = false;
        // Closing without a reward ends the offer silently: the completion is dropped, not called
        // with false. After a reward it is already empty.
        callBack = {};
      }
      break;
    default: break;
  }
}
