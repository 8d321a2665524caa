/*
 * Acts as an advert network inside the program: loads are timed by the clock and answered in
 * Pump(), and full-screen adverts are UI objects built in the current World. Each format has one
 * slot that goes from None to Loading to Loaded, and showing a full-screen advert empties its
 * slot, so it must be loaded again. Interstitial and rewarded adverts share a single overlay, so
 * one cannot open over the other. Events are not emitted where they arise but posted to queue_,
 * which Pump() runs last.
 */
#include "engine/services/desktop/HouseAdverts.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bw {
namespace {

constexpr int kOverlayOrder = 10000;  // above every page of the game

RectTransform* Place(GameObject* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 position) {
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->sizeDelta = size;
  rt->anchoredPosition = position;
  return rt;
}

// The box is 440 wide, which leaves 20 on each side of the 480-wide reference screen, and 2.6 font
// sizes high: 88.4 for size 34.
Text* Label(World& world, GameObject* parent, const std::string& name, const std::string& value, int size,
            Vec2 position) {
  GameObject* o = world.CreateObject(name, parent);
  // As wide as the reference screen less a margin: a long line wraps instead of being cut.
  Place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, {440, 2.6f * static_cast<float>(size)}, position);
  auto* t = o->AddComponent<Text>();
  t->text = value;
  t->fontSize = size;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = Color{1, 1, 1, 1};
  // Labels must not catch taps, since one of them lies over the Close button.
  t->raycastTarget = false;
  return t;
}

}  // namespace

HouseAdverts::HouseAdverts(Clock clock, HouseAdvertsOptions options)
    : clock_(std::move(clock)), options_(options), random_(options.seed) {}

std::unique_ptr<HouseAdverts> HouseAdverts::ForThisDesktop() {
  Clock steady = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  return std::make_unique<HouseAdverts>(std::move(steady));
}

HouseAdverts::~HouseAdverts() { CloseOverlay(); }

GameObject* HouseAdverts::Overlay() const { return overlay_.get(); }
Button* HouseAdverts::CloseButton() const { return closeButton_.get(); }
Text* HouseAdverts::CountdownText() const { return countdown_.get(); }

// The event is filled in now and copied into the queue, so it keeps the unit id of this moment
// even if a new load changes the slot before delivery.
void HouseAdverts::Post(AdFormat format, AdEventKind kind, std::string error) {
  AdEvent e{format, kind, Slot(format).unitId, std::move(error), {}};
  if (kind == AdEventKind::Rewarded) e.reward = {"reward", 1};
  queue_.Post([this, e = std::move(e)] { Emit(e); });
}

void HouseAdverts::StartLoad(AdFormat format, std::string_view unitId, bool replace) {
  FormatSlot& slot = Slot(format);
  // Without `replace`, a load is ignored, with no event, while another is running or an advert is
  // ready. With it, the slot starts over and a ready advert is lost.
  if (slot.state != State::None && !replace) return;
  // Stored before the check, so the failure event carries the id that was refused.
  slot.unitId = std::string(unitId);
  if (unitId.empty() || unitId.size() > kMaxAdUnitIdBytes) {
    slot.state = State::None;
    Post(format, AdEventKind::FailedToLoad, "invalid unit id");
    return;
  }
  slot.state = State::Loading;
  slot.answerAt = clock_() + options_.loadSeconds;
}

void HouseAdverts::Pump() {
  const double now = clock_();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    FormatSlot& slot = slots_[i];
    if (slot.state != State::Loading || now < slot.answerAt) continue;
    const auto format = static_cast<AdFormat>(i);
    // One draw is made per answered load, so for a given seed the outcomes depend on the order in
    // which loads are answered.
    if (random_.Value() <= options_.fillChance) {
      slot.state = State::Loaded;
      Post(format, AdEventKind::Loaded);
    } else {
      slot.state = State::None;
      Post(format, AdEventKind::FailedToLoad, "no house advert to show");
    }
  }
  if (onScreen_) UpdateCountdown(now);
  // Comes after the loads and the countdown, so whatever they posted is already in the queue.
  queue_.Run();
}

void HouseAdverts::LoadBanner(std::string_view unitId, AdPosition position) {
  bannerPosition_ = position;
  // Set at the start of the load and not at its answer, so a HideBanner() made while loading still
  // holds when the banner is ready.
  bannerVisible_ = true;
  StartLoad(AdFormat::Banner, unitId, true);
}

void HouseAdverts::DestroyBanner() {
  // This also calls off a load still under way: Pump() passes over a slot that is not Loading, so
  // no answer is posted.
  Slot(AdFormat::Banner).state = State::None;
  bannerVisible_ = false;
}

void HouseAdverts::LoadInterstitial(std::string_view unitId) { StartLoad(AdFormat::Interstitial, unitId, false); }

bool HouseAdverts::ShowInterstitial() {
  FormatSlot& slot = Slot(AdFormat::Interstitial);
  if (slot.state != State::Loaded || onScreen_) return false;
  if (!BuildOverlay(AdFormat::Interstitial, "Brindlewick: run again, run faster")) return false;
  // The slot is emptied only once the overlay exists; with no current World the advert stays
  // loaded and can be shown later.
  slot.state = State::None;
  endsAt_ = clock_() + options_.interstitialSeconds;
  UpdateCountdown(clock_());
  Post(AdFormat::Interstitial, AdEventKind::Opened);
  return true;
}

void HouseAdverts::DestroyInterstitial() {
  Slot(AdFormat::Interstitial).state = State::None;
  // A rewarded overlay is left alone. Closing this way posts no Closed event, unlike PressClose().
  if (onScreen_ && showing_ == AdFormat::Interstitial) CloseOverlay();
}

void HouseAdverts::LoadNative(std::string_view unitId, int width, int height, AdPosition) {
  nativeVisible_ = true;
  if (width <= 0 || height <= 0) {
    Slot(AdFormat::Native).state = State::None;
    Post(AdFormat::Native, AdEventKind::FailedToLoad, "invalid size");
    return;
  }
  StartLoad(AdFormat::Native, unitId, true);
}

void HouseAdverts::DestroyNative() {
  Slot(AdFormat::Native).state = State::None;
  nativeVisible_ = false;
}

void HouseAdverts::LoadRewarded(std::string_view unitId) { StartLoad(AdFormat::Rewarded, unitId, false); }

bool HouseAdverts::ShowRewarded() {
  FormatSlot& slot = Slot(AdFormat::Rewarded);
  if (slot.state != State::Loaded || onScreen_) return false;
  if (!BuildOverlay(AdFormat::Rewarded, "Watch to the end for your reward")) return false;
  slot.state = State::None;
  // Must be set before UpdateCountdown(): BuildOverlay() has just cleared watchedToEnd_, so an end
  // time left from an earlier advert would pay the reward at once.
  endsAt_ = clock_() + options_.rewardedSeconds;
  UpdateCountdown(clock_());
  Post(AdFormat::Rewarded, AdEventKind::Opened);
  Post(AdFormat::Rewarded, AdEventKind::Started);
  return true;
}

// Builds the objects and resets the state of the advert on screen, but leaves endsAt_ to the
// caller. With no current World it returns false before changing anything.
bool HouseAdverts::BuildOverlay(AdFormat format, const std::string& title) {
  World* world = World::Current();
  if (!world) return false;
  GameObject* root = world->CreateObject("HouseAdvert");
  root->AddComponent<Canvas>()->sortingOrder = kOverlayOrder;
  // Laid out on the game's own reference screen, so it lines up with the game in any window.
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {480, 800};
  scaler->matchWidthOrHeight = 0.5f;
  GameObject* shade = world->CreateObject("Shade", root);
  Place(shade, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  // The shade takes every tap, so the game below cannot be played through the advert.
  shade->AddComponent<Image>()->color = Color{0.05f, 0.07f, 0.12f, 0.94f};
  Label(*world, shade, "Title", title, 34, {0, 150});
  countdown_ = Label(*world, shade, "Countdown", "", 28, {0, 30});
  GameObject* close = world->CreateObject("Close", shade);
  Place(close, {0.5f, 0.5f}, {0.5f, 0.5f}, {260, 90}, {0, -120});
  close->AddComponent<Image>()->color = Color{0.85f, 0.35f, 0.2f, 1};
  auto* button = close->AddComponent<Button>();
  button->onClick.AddListener([this] { PressClose(); });
  Label(*world, close, "Label", "Close", 36, {0, 0});
  closeButton_ = button;
  overlay_ = root;
  showing_ = format;
  onScreen_ = true;
  watchedToEnd_ = false;
  return true;
}

// Runs from Pump(), right after an advert opens, and when a rewarded one is being closed.
// watchedToEnd_ limits the reward to one per overlay however often this runs.
void HouseAdverts::UpdateCountdown(double now) {
  const double left = endsAt_ - now;
  if (showing_ == AdFormat::Rewarded && !watchedToEnd_ && left <= 0) {
    watchedToEnd_ = true;
    Post(AdFormat::Rewarded, AdEventKind::Rewarded);
  }
  Text* text = countdown_.get();
  // Tested after the reward is posted, so the reward does not depend on the text object still
  // being there.
  if (!text) return;
  // Rounded up, so 2.1 seconds left reads 3 and 0 is reached only when the time is up.
  const int seconds = static_cast<int>(std::ceil(std::max(0.0, left)));
  if (showing_ == AdFormat::Rewarded)
    text->text = watchedToEnd_ ? "Reward earned: close to collect" : "Reward in " + std::to_string(seconds) + " s";
  else
    text->text = left > 0 ? "Close in " + std::to_string(seconds) + " s" : "";
  // A rewarded advert can be closed at any moment, at the price of the reward; an interstitial
  // only when its time is up.
  if (Button* b = closeButton_.get())
    b->SetInteractable(showing_ == AdFormat::Rewarded || left <= 0);
}

void HouseAdverts::PressClose() {
  if (!onScreen_) return;
  const double now = clock_();
  // PressClose() can also be called directly, past the button's own disabled state, so the wait is
  // enforced here too.
  if (showing_ == AdFormat::Interstitial && now < endsAt_) return;
  if (showing_ == AdFormat::Rewarded) {
    // Brings the countdown up to the moment of the tap. If the end is at 10.0, the last Pump() ran
    // at 9.9 and the tap comes at 10.05, this posts Rewarded, and the next line then posts no
    // Skipped.
    UpdateCountdown(now);
    if (!watchedToEnd_) Post(AdFormat::Rewarded, AdEventKind::Skipped);
  }
  const AdFormat format = showing_;
  CloseOverlay();
  Post(format, AdEventKind::Closed);
}

// Does nothing harmful when no overlay is open, which the destructor relies on. It posts no event;
// callers that want Closed post it themselves.
void HouseAdverts::CloseOverlay() {
  onScreen_ = false;
  if (GameObject* root = overlay_.get()) {
    // A root that is already being destroyed is not destroyed a second time; only the handles are
    // cleared.
    if (!root->isDestroying()) root->world().Destroy(root);
  }
  overlay_ = nullptr;
  countdown_ = nullptr;
  closeButton_ = nullptr;
}

}  // namespace bw
