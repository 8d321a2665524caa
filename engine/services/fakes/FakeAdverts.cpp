/*
 * Plays the part of an advert service, with one slot per format that moves from None through
 * Loading to Loaded. Load calls go through StartLoad, which takes a scripted answer or leaves the
 * load waiting for AnswerLoad. Answers and events travel through queue_ and take effect when
 * Pump() runs it. Each slot's generation number marks queued load answers that have gone stale.
 * Rewarded videos add a second stage, from ShowRewarded to the Closed event, tracked by flags
 * outside the slot.
 */
#include "engine/services/fakes/FakeAdverts.h"

#include <utility>

namespace bw {
namespace {

const char* PositionName(AdPosition p) { return p == AdPosition::Top ? "top" : "bottom"; }

}  // namespace

// The event is moved into the closure, so it owns its strings until it is delivered.
void FakeAdverts::Post(AdEvent event) {
  queue_.Post([this, event = std::move(event)] { Emit(event); });
}

void FakeAdverts::QueueEvent(AdEvent event) { Post(std::move(event)); }

void FakeAdverts::StartLoad(AdFormat format, std::string_view unitId, bool replace) {
  FormatSlot& slot = Slot(format);
  // Without replace, a load while one is waiting or loaded is ignored: no event is sent and no
  // scripted answer is used up.
  if (slot.state != State::None && !replace) return;
  // Raised before the id is checked, so even a refused load cuts off answers still queued for the
  // advert it replaces.
  ++slot.generation;
  slot.unitId = std::string(unitId);
  slot.answerPosted = false;
  if (unitId.empty() || unitId.size() > kMaxAdUnitIdBytes) {
    // Refused before any request leaves: the failure still comes as an event.
    slot.state = State::None;
    AdEvent e{format, AdEventKind::FailedToLoad, {}, "invalid unit id", {}};
    Post(std::move(e));
    return;
  }
  slot.state = State::Loading;
  // With nothing scripted the slot stays in Loading until the test calls AnswerLoad or the load is
  // replaced or destroyed.
  if (!slot.scripted.empty()) {
    AdLoadAnswer answer = std::move(slot.scripted.front());
    slot.scripted.pop_front();
    PostLoadAnswer(format, std::move(answer));
  }
}

// answerPosted is set now although the answer lands later, so a second AnswerLoad for the same
// load returns false.
void FakeAdverts::PostLoadAnswer(AdFormat format, AdLoadAnswer answer) {
  FormatSlot& slot = Slot(format);
  slot.answerPosted = true;
  const std::uint64_t generation = slot.generation;
  queue_.Post([this, format, generation, answer = std::move(answer)] {
    FormatSlot& s = Slot(format);
    // Drops the answer if the slot was reloaded or destroyed after it was queued. For example, an
    // answer queued at generation 3 does nothing once Destroy has made it 4.
    if (s.generation != generation || s.state != State::Loading) return;
    // State changes before Emit, so a listener sees the finished load and may start another from
    // inside the event.
    s.state = answer.fills ? State::Loaded : State::None;
    s.answerPosted = false;
    AdEvent e{format, answer.fills ? AdEventKind::Loaded : AdEventKind::FailedToLoad, s.unitId,
              answer.fills ? std::string() : answer.error, {}};
    Emit(e);
  });
}

// Keeps the scripted answers, which then serve later loads. No event is sent.
void FakeAdverts::Destroy(AdFormat format) {
  FormatSlot& slot = Slot(format);
  ++slot.generation;
  slot.state = State::None;
  slot.answerPosted = false;
}

void FakeAdverts::ScriptLoad(AdFormat format, AdLoadAnswer answer) {
  Slot(format).scripted.push_back(std::move(answer));
}

bool FakeAdverts::AnswerLoad(AdFormat format, AdLoadAnswer answer) {
  if (!IsLoadWaiting(format)) return false;
  PostLoadAnswer(format, std::move(answer));
  return true;
}

bool FakeAdverts::IsLoadWaiting(AdFormat format) const {
  const FormatSlot& slot = Slot(format);
  return slot.state == State::Loading && !slot.answerPosted;
}

// Banner.

void FakeAdverts::LoadBanner(std::string_view unitId, AdPosition position) {
  // Calls are recorded before any check, so refused and ignored ones appear in the log as well.
  calls_.Record("LoadBanner", {std::string(unitId), PositionName(position)});
  bannerPosition_ = position;
  // Loading asks for the banner to be shown, but it counts as visible only once loaded. A
  // HideBanner() in between lets it load unseen.
  bannerShown_ = true;
  StartLoad(AdFormat::Banner, unitId, true);
}

void FakeAdverts::ShowBanner() {
  calls_.Record("ShowBanner");
  bannerShown_ = true;
}

void FakeAdverts::HideBanner() {
  calls_.Record("HideBanner");
  bannerShown_ = false;
}

void FakeAdverts::SetBannerPosition(AdPosition position) {
  calls_.Record("SetBannerPosition", {PositionName(position)});
  bannerPosition_ = position;
}

void FakeAdverts::DestroyBanner() {
  calls_.Record("DestroyBanner");
  Destroy(AdFormat::Banner);
  bannerShown_ = false;
}

// Full-screen advert.

void FakeAdverts::LoadInterstitial(std::string_view unitId) {
  calls_.Record("LoadInterstitial", {std::string(unitId)});
  StartLoad(AdFormat::Interstitial, unitId, false);
}

bool FakeAdverts::ShowInterstitial() {
  calls_.Record("ShowInterstitial");
  FormatSlot& slot = Slot(AdFormat::Interstitial);
  if (slot.state != State::Loaded) return false;
  // The advert is spent as soon as it is shown, so a new load can be started before Opened and
  // Closed are delivered.
  slot.state = State::None;
  // The fake player dismisses it at once.
  Post({AdFormat::Interstitial, AdEventKind::Opened, slot.unitId, {}, {}});
  // Both events hold their own copy of the unit id and carry no generation, so
  // DestroyInterstitial() does not take them back.
  Post({AdFormat::Interstitial, AdEventKind::Closed, slot.unitId, {}, {}});
  return true;
}

void FakeAdverts::DestroyInterstitial() {
  calls_.Record("DestroyInterstitial");
  Destroy(AdFormat::Interstitial);
}

// Native view.

void FakeAdverts::LoadNative(std::string_view unitId, int width, int height, AdPosition position) {
  calls_.Record("LoadNative", {std::string(unitId), std::to_string(width) + "x" + std::to_string(height),
                               PositionName(position)});
  nativeShown_ = true;
  if (width <= 0 || height <= 0) {
    // Clears the advert that was there and makes its queued answers stale, as a replacing load
    // would. No scripted answer is taken, and the event names the id just passed in, as the slot's
    // own was not updated.
    Destroy(AdFormat::Native);
    Post({AdFormat::Native, AdEventKind::FailedToLoad, std::string(unitId), "invalid size", {}});
    return;
  }
  StartLoad(AdFormat::Native, unitId, true);
}

void FakeAdverts::ShowNative() {
  calls_.Record("ShowNative");
  nativeShown_ = true;
}

void FakeAdverts::HideNative() {
  calls_.Record("HideNative");
  nativeShown_ = false;
}

void FakeAdverts::DestroyNative() {
  calls_.Record("DestroyNative");
  Destroy(AdFormat::Native);
  nativeShown_ = false;
}

// Rewarded video.

void FakeAdverts::LoadRewarded(std::string_view unitId) {
  calls_.Record("LoadRewarded", {std::string(unitId)});
  StartLoad(AdFormat::Rewarded, unitId, false);
}

bool FakeAdverts::ShowRewarded() {
  calls_.Record("ShowRewarded");
  FormatSlot& slot = Slot(AdFormat::Rewarded);
  // A second video may be loaded while one plays, but it cannot be shown until the first has
  // closed.
  if (slot.state != State::Loaded || videoPlaying_) return false;
  slot.state = State::None;
  videoPlaying_ = true;
  watchAnswerPosted_ = false;
  Post({AdFormat::Rewarded, AdEventKind::Opened, slot.unitId, {}, {}});
  Post({AdFormat::Rewarded, AdEventKind::Started, slot.unitId, {}, {}});
  // With no scripted answer the video keeps playing until AnswerWatch ends it.
  if (!scriptedWatch_.empty()) {
    AdWatchAnswer answer = std::move(scriptedWatch_.front());
    scriptedWatch_.pop_front();
    PostWatchAnswer(std::move(answer));
  }
  return true;
}

void FakeAdverts::ScriptWatch(AdWatchAnswer answer) { scriptedWatch_.push_back(std::move(answer)); }

bool FakeAdverts::AnswerWatch(AdWatchAnswer answer) {
  // One answer per video: once an answer is queued, further ones are refused even though the video
  // still counts as playing.
  if (!videoPlaying_ || watchAnswerPosted_) return false;
  PostWatchAnswer(std::move(answer));
  return true;
}

// Queues the outcome, Rewarded or Skipped, ahead of Closed. Only a video watched to the end
// carries the reward.
void FakeAdverts::PostWatchAnswer(AdWatchAnswer answer) {
  watchAnswerPosted_ = true;
  const std::string unit = Slot(AdFormat::Rewarded).unitId;
  if (answer.toTheEnd) {
    Post({AdFormat::Rewarded, AdEventKind::Rewarded, unit, {}, answer.reward});
  } else {
    Post({AdFormat::Rewarded, AdEventKind::Skipped, unit, {}, {}});
  }
  // Queued directly, not through Post, because the flags must change together with the event. They
  // are cleared before Emit, so a listener of Closed can show the next video at once.
  queue_.Post([this, unit] {
    videoPlaying_ = false;
    watchAnswerPosted_ = false;
    Emit(AdEvent{AdFormat::Rewarded, AdEventKind::Closed, unit, {}, {}});
  });
}

}  // namespace bw
