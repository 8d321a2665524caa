/*
 * Runs the achievement page: the player's figures and hero, the score boards, the advert that
 * doubles a run's coins, and the start of ghost races. CallStart begins a visit by filling in the
 * figures, arming the friends timers and starting the routine that posts the score and fetches the
 * boards. Each board area carries a generation number, so the answer of an overtaken fetch is
 * dropped. The friends board takes another path: one timer method starts an exchange and another
 * polls it. OnDisable ends the timers and the advert subscription, so a new visit has to go
 * through CallStart.
 */
#include "game/online/PageAchievement.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/EffectUpScore.h"
#include "game/core/GameTypes.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/SaveLoadData.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/online/FacebookController.h"
#include "game/online/GhostRaces.h"
#include "game/online/LeaderboardClient.h"
#include "game/online/PictureFetch.h"
#include "game/runner/HeroController.h"

BW_REGISTER_COMPONENT(PageAchievement)

namespace {

// Rounds to the nearest whole number, ties to even, as the score post does, so the page and the
// service show the same figure; a value that is not finite shows as 0.
std::string Whole(float value) {
  return std::to_string(std::isfinite(value) ? static_cast<long long>(std::nearbyint(value)) : 0);
}

void SetText(const bw::Handle<bw::Text>& text, const std::string& value) {
  if (text) text->SetPlainText(value);
}

// The big figures count up when they carry the counting effect.
void CountUp(const bw::Handle<bw::Text>& text, float value) {
  if (!text) return;
  if (auto* effect = text->gameObject().GetComponent<EffectUpScore>()) {
    effect->StartEffect(value);
  } else {
    text->SetPlainText(Whole(value));
  }
}

void Show(const bw::Handle<bw::GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}

// Builds the field names from the suffix, so "World" gives listTempWorld, parentListWorld and
// pointListWorld. The loading panel's name ends in a letter instead and is passed whole. These
// strings are the stored names, so changing one loses the link to the saved scene data.
void VisitArea(bw::FieldVisitor& v, const char* suffix, BoardArea& area, const char* loading) {
  std::string s = suffix;
  v(("listTemp" + s).c_str(), area.listTemp);
  v(("parentList" + s).c_str(), area.parentList);
  v(loading, area.panelLoading);
  v(("pointList" + s).c_str(), area.pointList);
}

}  // namespace

void PageAchievement::Fields(bw::FieldVisitor& v) {
  v("textKey", textKey);
  v("textCoin", textCoin);
  v("textHighScore", textHighScore);
  v("textHighCoin", textHighCoin);
  v("pointShowHero", pointShowHero);
  v("scaleShowHero", scaleShowHero);
  v("mainCharacter", mainCharacter);
  v("textPlay", textPlay);
  v("textScore", textScore);
  v("textDoubleCoin", textDoubleCoin);
  v("textNoName", textNoName);
  v("textTopFriendA", textTopFriendA);
  v("textTopWorldA", textTopWorldA);
  v("textTopMultiplayerA", textTopMultiplayerA);
  v("textTopFriendB", textTopFriendB);
  v("textTopCountryB", textTopCountryB);
  v("textTopWorldB", textTopWorldB);
  v("textTopMultiplayerB", textTopMultiplayerB);
  v("textTopFriendC", textTopFriendC);
  v("textTopCountryC", textTopCountryC);
  v("textTopWorldC", textTopWorldC);
  v("textTopMultiplayerC", textTopMultiplayerC);
  v("textTabFriend", textTabFriend);
  v("textTabCountry", textTabCountry);
  v("textTabWorld", textTabWorld);
  v("textTabMultiplayer", textTabMultiplayer);
  v("textLoadingA", textLoadingA);
  v("textLoadingB", textLoadingB);
  v("textLoadingC", textLoadingC);
  v("textLoadingD", textLoadingD);
  v("textLoginFB", textLoginFB);
  v("textNoteBonus", textNoteBonus);
  v("fbAvatar", fbAvatar);
  v("fbName", fbName);
  v("fbScore", fbScore);
  v("fbIndex", fbIndex);
  v("doubleCoin", doubleCoin);
  v("listTempFriend", listTempFriend);
  v("parentListFriend", parentListFriend);
  v("panelFBLogin", panelFBLogin);
  v("panelLoadingA", panelLoadingA);
  v("pointListFriend", pointListFriend);
  VisitArea(v, "World", worldArea, "panelLoadingB");
  VisitArea(v, "Country", countryArea, "panelLoadingC");
  VisitArea(v, "Multiplayer", multiplayerArea, "panelLoadingD");
  v("fbController", fbController);
  v("colorBlinkCoinA", colorBlinkCoinA);
  v("colorBlinkCoinB", colorBlinkCoinB);
  v("colorBlinkTextA", colorBlinkTextA);
  v("colorBlinkTextB", colorBlinkTextB);
  v("rewardedUnitId", rewardedUnitId);
}

// BlinkDoubleCoin, PostScoreFacebook and GetBoardScoreFacebook are also named as strings in the
// Invoke, InvokeRepeating and CancelInvoke calls below; a rename has to change both places.
void PageAchievement::RegisterMethods(bw::MethodBinder<PageAchievement>& m) {
  m.Add("CallStart", &PageAchievement::CallStart);
  m.Add("ButtonTopFacebookClick", &PageAchievement::ButtonTopFacebookClick);
  m.Add("ButtonTopCountryClick", &PageAchievement::ButtonTopCountryClick);
  m.Add("ButtonTopWorldClick", &PageAchievement::ButtonTopWorldClick);
  m.Add("ButtonTopMultiplayerClick", &PageAchievement::ButtonTopMultiplayerClick);
  m.Add("ButtonLoginFacebook", &PageAchievement::ButtonLoginFacebook);
  m.Add("ButtonPlayClick", &PageAchievement::ButtonPlayClick);
  m.Add("ButtonGoHomeClick", &PageAchievement::ButtonGoHomeClick);
  m.Add("ButtonShopClick", &PageAchievement::ButtonShopClick);
  m.Add("ButtonGhostRaceClick", &PageAchievement::ButtonGhostRaceClick);
  m.Add("DoubleCoins", &PageAchievement::DoubleCoins);
  m.Add("BlinkDoubleCoin", &PageAchievement::BlinkDoubleCoin);
  m.Add("PostScoreFacebook", &PageAchievement::PostScoreFacebook);
  m.Add("GetBoardScoreFacebook", &PageAchievement::GetBoardScoreFacebook);
}

void PageAchievement::ChangeAllLanguage() {
  // The index must lie within each AllLanguages list used here.
  const int l = Modules::indexLanguage;
  auto set = [](const bw::Handle<bw::Text>& t, const std::string& value) { UiHelpers::SetTextFontA(t.get(), value); };
  set(textPlay, AllLanguages::menuPlay[l]);
  set(textScore, AllLanguages::topScore[l]);
  set(textDoubleCoin, AllLanguages::topDoubleCoin[l]);
  set(textNoName, AllLanguages::topNoName[l]);
  // The last letter of the field name picks the caption, not the word before it: A gets the
  // friends caption, B the country one and C the world one, so textTopFriendB reads as country.
  for (auto* t : {&textTopFriendA, &textTopWorldA, &textTopMultiplayerA}) set(*t, AllLanguages::topTopFriend[l]);
  for (auto* t : {&textTopFriendB, &textTopCountryB, &textTopWorldB, &textTopMultiplayerB}) {
    set(*t, AllLanguages::topTopCountry[l]);
  }
  for (auto* t : {&textTopFriendC, &textTopCountryC, &textTopWorldC, &textTopMultiplayerC}) {
    set(*t, AllLanguages::topTopWorld[l]);
  }
  set(textTabFriend, AllLanguages::topTopFriend[l]);
  set(textTabCountry, AllLanguages::topTopCountry[l]);
  set(textTabWorld, AllLanguages::topTopWorld[l]);
  set(textTabMultiplayer, AllLanguages::topTopMultiplayer[l]);
  for (auto* t : {&textLoadingA, &textLoadingB, &textLoadingC, &textLoadingD}) set(*t, AllLanguages::topLoading[l]);
  set(textLoginFB, AllLanguages::topLoginFacebook[l]);
  set(textNoteBonus, AllLanguages::topNoteGetStart[l] + " 10000 " + AllLanguages::topNoteGetEnd[l]);
}

// Replaces the hero on show. The hero in use is found by matching idHero with
// Modules::codeHeroUse; after a run its modelIdelStun is copied, otherwise the listed object
// itself, set to its idle menu animation. With no match, or no such model after a run, the place
// stays empty because the old copy has already been destroyed.
void PageAchievement::ShowHero(bool afterRun) {
  if (mainCharacter) world().Destroy(mainCharacter.get());
  mainCharacter = nullptr;
  for (const auto& t : Modules::listHeroUse) {
    auto* hero = t ? t->GetComponent<HeroController>() : nullptr;
    if (!hero || hero->idHero != Modules::codeHeroUse) continue;
    bw::GameObject* copy = nullptr;
    if (afterRun) {
      if (hero->modelIdelStun) copy = world().Instantiate(*hero->modelIdelStun);
    } else {
      copy = world().Instantiate(*t);
      if (auto* shown = copy->GetComponent<HeroController>()) {
        shown->SetupShowMenu(2);
        shown->CallAniMenu(shown->aniIdleMenu, 1, true);
      }
    }
    if (!copy) return;
    copy->SetParent(Modules::containAchievement.get(), false);
    // Position, scale and the half turn are local values, measured within the page's container.
    copy->transform().SetLocalPosition(pointShowHero);
    copy->transform().SetLocalScale(scaleShowHero);
    copy->transform().SetLocalEulerAngles(bw::Vec3(0, 180, 0));
    copy->SetActive(true);
    mainCharacter = copy;
    return;
  }
}

void PageAchievement::Update() {
  if (IsOnScreen() && RunLinks::TakeBackKey()) ButtonGoHomeClick();
}

// Without a name, CancelInvoke drops all the timers: the blinking, the friends retry and the
// friends poll. Ending the advert subscription means that an advert finishing after the page is
// hidden pays nothing, and clearing videoPending_ lets the next visit ask for one again.
void PageAchievement::OnDisable() {
  CancelInvoke();
  advertEvents_.Reset();
  videoPending_ = false;
  ghostFetching_ = false;  // its routine stops with the page
}

bool PageAchievement::IsOnScreen() const { return gameObject().activeInHierarchy(); }

// Looks the controller up on first need and keeps it. The result is null while Modules has no
// controller object, so callers test it.
FacebookController* PageAchievement::Controller() {
  if (!fbController && Modules::facebookController) {
    fbController = Modules::facebookController->GetComponent<FacebookController>();
  }
  return fbController.get();
}

// Cancels the running blink first, so repeated calls do not stack timers, and puts colour A back
// because the blink may have stopped on colour B. When offered, the colours swap every half
// second, a full cycle each second.
void PageAchievement::SetDoubleCoinState(bool offered) {
  CancelInvoke("BlinkDoubleCoin");
  if (!doubleCoin) return;
  doubleCoin->SetInteractable(offered);
  if (auto* image = doubleCoin->gameObject().GetComponent<bw::Image>()) image->color = colorBlinkCoinA;
  if (auto* text = doubleCoin->gameObject().GetComponentInChildren<bw::Text>(true)) text->color = colorBlinkTextA;
  if (offered) InvokeRepeating("BlinkDoubleCoin", 0, 0.5f);
}

// Modules::showScorePlay marks a visit that follows a run. It is read once here and cleared
// further down, so opening the page again without a new run shows the totals and offers no
// doubling.
void PageAchievement::CallStart() {
  ChangeAllLanguage();
  ShowGhostButton();
  const bool afterRun = Modules::showScorePlay;
  if (afterRun) {
    // A new run: its coins may be doubled once.
    doubleOffered_ = true;
    doublePaid_ = false;
    SetDoubleCoinState(true);
    CountUp(textHighScore, Modules::scorePlayer);
    CountUp(textHighCoin, static_cast<float>(Modules::coinPlayer));
  } else {
    doubleOffered_ = false;
    SetDoubleCoinState(false);
    CountUp(textHighScore, Modules::totalScore);
    CountUp(textHighCoin, static_cast<float>(Modules::totalCoin));
  }
  SetText(textKey, std::to_string(Modules::totalKey));
  SetText(textCoin, std::to_string(Modules::totalCoin));
  SetText(fbScore, Whole(Modules::totalScore));
  ShowHero(afterRun);
  Modules::showScorePlay = false;

  // An area that already has a board keeps showing it while the new one is fetched; the loading
  // sign is for areas with nothing to show yet.
  for (BoardArea* area : {&countryArea, &worldArea, &multiplayerArea}) {
    if (!area->panelTop) {
      ShowLoading(*area);
    } else {
      Show(area->panelLoading, false);
    }
  }

  // Friends: a fresh exchange of this page's own.
  friends_.reset();
  // The earlier exchange has just been let go, so its late answer cannot put a board on this
  // visit.
  if (friendsBoard_) world().Destroy(friendsBoard_.get());
  const bool loggedIn = bw::CurrentSocialNetwork().IsLoggedIn();
  Show(panelFBLogin, !loggedIn);
  Show(panelLoadingA, loggedIn);
  // Cancelled before being set again, since a second CallStart without a disable in between would
  // otherwise leave two sets of timers running.
  CancelInvoke("PostScoreFacebook");
  CancelInvoke("GetBoardScoreFacebook");
  Invoke("PostScoreFacebook", 0);
  // The poll goes on each second until the page is disabled; with no exchange waiting, a tick
  // returns at once.
  InvokeRepeating("GetBoardScoreFacebook", 1, 1);

  // Routines stop with the page, so none is started while it is hidden.
  if (IsOnScreen()) StartCoroutine(PostAndFetchBoards());
}

namespace {
PageAchievement::ScorePostAnswered& Answered() {
  static PageAchievement::ScorePostAnswered answered;
  return answered;
}
}  // namespace

// Replaces the earlier listener. It is told the posted best and whether the service confirmed it;
// an empty function turns the report off.
void PageAchievement::SetScorePostAnswered(ScorePostAnswered answered) { Answered() = std::move(answered); }

// Posts the score and fetches the boards once per visit, either beside the post or after it. On
// the first visit statusPost is false, so the fetches wait for a confirmed post, and a failed one
// leaves the boards unfetched. Once a post has been confirmed statusPost stays true, and later
// visits fetch at once whatever their own post brings.
bw::Routine PageAchievement::PostAndFetchBoards() {
  // After a confirmed post on an earlier visit the boards come at once, beside the post.
  const bool fetchedEarly = statusPost;
  if (fetchedEarly) StartBoardFetches();
  // The best as the post carries it (rounded half to even).
  const long long best =
      std::isfinite(Modules::totalScore) ? static_cast<long long>(std::nearbyint(Modules::totalScore)) : 0;
  auto post = online::PostScore();
  // The total may change during this wait; `best` was taken before it, so the listener hears the
  // figure that belongs to this post.
  co_await *post;
  const bool done = post->Finish();
  if (Answered()) Answered()(best, done);
  statusPost = done || statusPost;
  // The page may have been left during the post, and a visit that fetched early must not fetch
  // twice.
  if (!fetchedEarly && statusPost && IsOnScreen()) StartBoardFetches();
}

// Raising an area's generation makes its older fetches stale. If the country area stands at 2, the
// new fetch carries 3, and an answer still under way with 2 is dropped when it arrives.
void PageAchievement::StartBoardFetches() {
  StartCoroutine(FetchBoard(countryArea, online::BoardKind::Country, ++countryArea.generation));
  StartCoroutine(FetchBoard(worldArea, online::BoardKind::World, ++worldArea.generation));
  StartCoroutine(FetchBoard(multiplayerArea, online::BoardKind::Multiplayer, ++multiplayerArea.generation));
}

void PageAchievement::ShowLoading(BoardArea& area) { Show(area.panelLoading, true); }

// Fetches one board, builds it from the area's row template and swaps it in for the old one, then
// starts a routine for each picture. The area is held by reference across the waits, so it must be
// one of the page's own members, as StartBoardFetches passes them.
bw::Routine PageAchievement::FetchBoard(BoardArea& area, online::BoardKind kind, int generation) {
  auto request = online::FetchBoard(kind);
  co_await request;
  std::string text = online::AnswerText(*request);
  // The answer has been copied into `text`, so the request can be let go before parsing.
  request->Release();
  if (generation != area.generation) co_return;  // a newer fetch of this area owns it now
  auto rows = online::ParseBoard(text);
  // A failed request gives empty text and so no rows: the loading sign comes up and any older
  // board stays in place. An answer that has text but no usable line is different; it gives an
  // empty board.
  if (!rows || !area.listTemp || !area.parentList) {
    ShowLoading(area);
    co_return;
  }
  std::vector<online::BoardLine> lines;
  for (const auto& r : *rows) lines.push_back({r.name, r.score, std::to_string(r.rank)});
  // The old board goes only now, when its replacement is certain to be built.
  if (area.panelTop) world().Destroy(area.panelTop.get());
  auto built = online::BuildBoard(*area.listTemp, lines);
  built.board->SetParent(area.parentList.get(), false);
  built.board->transform().SetLocalPosition(area.pointList);
  area.panelTop = built.board;
  // Must follow the assignment of panelTop, where the buttons are looked up. Multiplayer rows get
  // no ghost race.
  if (kind != online::BoardKind::Multiplayer) WireGhostButtons(area, kind, *rows);
  // Drops the old board's pictures and makes one empty slot per row; LoadImage fills a slot only
  // if it exists, so this comes before those routines start.
  area.listAvatar.assign(rows->size(), nullptr);
  Show(area.panelLoading, false);
  // One routine per picture, so a slow one does not hold up the rest.
  for (std::size_t i = 0; i < rows->size() && i < built.avatars.size(); ++i) {
    if (IsOnScreen()) StartCoroutine(LoadImage(area, i, built.avatars[i], (*rows)[i].avatar, generation));
  }
}

// Address and image handle are taken by value, because the rows and the built board's list are
// gone once FetchBoard ends, while this routine may still be waiting.
bw::Routine PageAchievement::LoadImage(BoardArea& area, std::size_t slot, bw::Handle<bw::Image> avatar,
                                       std::string url, int generation) {
  auto fetch = std::make_shared<online::PictureFetch>(url);
  while (!fetch->IsDone()) co_await bw::SecondsRealtime{0.1f};
  auto sprite = fetch->Take();
  // During the download a newer fetch may have taken over the area, or the image may have gone
  // with its board; the slot would then belong to another row.
  if (!sprite || generation != area.generation || !avatar) co_return;
  if (slot < area.listAvatar.size()) area.listAvatar[slot] = sprite;
  avatar->sprite = sprite;
}

// Calls itself again each second until there is a controller and the player is logged in, then
// fills in the player's own row and starts the friends exchange. A login made while the page is
// open is therefore picked up within about a second.
void PageAchievement::PostScoreFacebook() {
  auto* controller = Controller();
  if (!controller || !bw::CurrentSocialNetwork().IsLoggedIn()) {
    Invoke("PostScoreFacebook", 1);
    return;
  }
  if (fbAvatar) fbAvatar->sprite = Modules::fbMyAvatar;
  SetText(fbName, Modules::fbName);
  SetText(fbScore, Whole(Modules::totalScore));
  SetText(fbIndex, "1");
  friends_ = controller->StartScoreExchange(false);
}

// Polls the exchange begun by PostScoreFacebook and places its board once. Releasing the exchange
// makes the later ticks return early; an exchange that ends without a board leaves the panels as
// they were.
void PageAchievement::GetBoardScoreFacebook() {
  if (!friends_ || !friends_->isGetDone) return;
  // Copied out first, since the next line lets the exchange go.
  auto board = friends_->board.board;
  friends_.reset();
  if (!board) return;
  friendsBoard_ = board;
  if (parentListFriend) board->SetParent(parentListFriend.get(), false);
  board->transform().SetLocalPosition(pointListFriend);
  Show(panelFBLogin, false);
  Show(panelLoadingA, false);
}

// Each tab shows its own area and hides the others'.
void PageAchievement::ButtonTopFacebookClick() {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  // Tabs change visibility and fetch nothing. A board that arrives while its tab is hidden is
  // still built under its list and is there when the tab is opened.
  Show(parentListFriend, true);
  Show(countryArea.parentList, false);
  Show(worldArea.parentList, false);
  Show(multiplayerArea.parentList, false);
}
void PageAchievement::ButtonTopCountryClick() {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  Show(parentListFriend, false);
  Show(countryArea.parentList, true);
  Show(worldArea.parentList, false);
  Show(multiplayerArea.parentList, false);
}
void PageAchievement::ButtonTopWorldClick() {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  Show(parentListFriend, false);
  Show(countryArea.parentList, false);
  Show(worldArea.parentList, true);
  Show(multiplayerArea.parentList, false);
}
void PageAchievement::ButtonTopMultiplayerClick() {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  Show(parentListFriend, false);
  Show(countryArea.parentList, false);
  Show(worldArea.parentList, false);
  Show(multiplayerArea.parentList, true);
}

void PageAchievement::ButtonLoginFacebook() {
  Modules::PlayAudioClipFree(Modules::audioButton, false);
  // Nothing waits for the login here; the retry in PostScoreFacebook notices it.
  if (auto* controller = Controller()) controller->FBlogin();
}

namespace {
void PlayButton() { Modules::PlayAudioClipFree(Modules::audioButton, false); }

}  // namespace

void PageAchievement::ButtonPlayClick() {
  PlayButton();
  // Set before the main page is shown and called back, so both steps find it in place.
  Modules::autoTapPlay = true;
  Show(Modules::containMainGame, true);
  Show(Modules::containAchievement, false);
  RunLinks::MainPageBack(true);
}

void PageAchievement::ButtonGoHomeClick() {
  PlayButton();
  Show(Modules::containMainGame, true);
  Show(Modules::containAchievement, false);
  RunLinks::MainPageResetGame();
}

void PageAchievement::ButtonShopClick() {
  PlayButton();
  Show(Modules::containShopItem, true);
  Show(Modules::containAchievement, false);
  if (Modules::containShopItem) {
    // The shop is made active before its camera object gets the message; a shop without that child
    // is simply shown.
    if (auto* cam = Modules::containShopItem->FindChild("MainCamera")) cam->SendMessage("CallStart");
  }
}

// Offers one doubling per run and one advert at a time. A ready advert is shown at once; otherwise
// one is loaded and the Loaded event shows it. Payment comes from the Rewarded event through
// CallReward, not from the advert closing.
void PageAchievement::DoubleCoins() {
  if (!doubleOffered_ || doublePaid_ || videoPending_) return;
  Modules::itemBonusViewAds = "DoubleCoins";
  auto& adverts = bw::CurrentAdverts();
  videoPending_ = true;
  // The events may outlive the page, so the callback holds a handle and tests it instead of
  // capturing `this`.
  bw::Handle<PageAchievement> self(this);
  // Subscribed before an advert is shown or loaded, so that an event raised during either call is
  // not missed. A new subscription takes the place of the last one.
  advertEvents_ = adverts.Subscribe([self](const bw::AdEvent& e) {
    if (!self || e.format != bw::AdFormat::Rewarded) return;
    switch (e.kind) {
      case bw::AdEventKind::Loaded: bw::CurrentAdverts().ShowRewarded(); break;
      case bw::AdEventKind::Rewarded: self->CallReward(true); break;
      // A skipped advert pays nothing but leaves the offer open, so the button can be used again.
      case bw::AdEventKind::Skipped: self->CallReward(false); break;
      case bw::AdEventKind::FailedToLoad:
      case bw::AdEventKind::Closed:
        self->videoPending_ = false;
        self->advertEvents_.Reset();
        break;
      default: break;
    }
  });
  if (adverts.IsRewardedReady()) {
    adverts.ShowRewarded();
  } else {
    adverts.LoadRewarded(rewardedUnitId);
  }
}

// Adds the run's coins to the total once more and closes the offer. With a total of 500 and 120
// coins from the run, the total becomes 620 and the big figure counts up to 240.
void PageAchievement::CallReward(bool watched) {
  videoPending_ = false;
  if (!IsOnScreen() || !watched || !doubleOffered_ || doublePaid_) return;
  // Set before paying, so a repeated reward event stops at the test above.
  doublePaid_ = true;
  Modules::totalCoin += Modules::coinPlayer;
  Modules::SaveCoin();
  SetText(textCoin, std::to_string(Modules::totalCoin));
  CountUp(textHighCoin, static_cast<float>(2 * Modules::coinPlayer));
  SetDoubleCoinState(false);
}

// The image's own colour is the blink's state: exactly colour A turns to B, anything else back to
// A. Without an image the text therefore stays on its colour A.
void PageAchievement::BlinkDoubleCoin() {
  if (!doubleCoin) return;
  auto* image = doubleCoin->gameObject().GetComponent<bw::Image>();
  auto* text = doubleCoin->gameObject().GetComponentInChildren<bw::Text>(true);
  bool toB = image && image->color == colorBlinkCoinA;
  if (image) image->color = toB ? colorBlinkCoinB : colorBlinkCoinA;
  if (text) text->color = toB ? colorBlinkTextB : colorBlinkTextA;
}

// ---- ghost races ---------------------------------------------------------------------

void PageAchievement::ShowGhostButton() {
  bw::GameObject* page = Modules::containAchievement.get();
  // Refreshed at each CallStart; a source or starter set while the page is open shows on the
  // button at the next visit.
  if (bw::GameObject* button = page ? page->FindDescendant("ButtonGhostRace") : nullptr)
    button->SetActive(GhostRaces::Available());
}

// Takes just the name from the world board. Score 0, board "world" and rank 1 are GhostRow's
// defaults, and they also serve, with an empty name, when no board has been built.
void PageAchievement::ButtonGhostRaceClick() {
  GhostRow top;
  if (worldArea.panelTop) {
    if (bw::GameObject* name = worldArea.panelTop->FindDescendant("Name")) {
      if (auto* text = name->GetComponent<bw::Text>()) top.name = text->text;
    }
  }
  RaceGhost(top);
}

void PageAchievement::RaceGhost(const GhostRow& row) {
  // ghostFetching_ turns away a second click while a recording is awaited, before any sound is
  // played.
  if (!GhostRaces::Available() || ghostFetching_) return;
  PlayButton();
  StartCoroutine(FetchGhostThenRace(row));
}

// The row is taken by value: the caller's row may be gone by the time the source answers.
bw::Routine PageAchievement::FetchGhostThenRace(GhostRow row) {
  // The run is fetched while the page stays; a source hands what it found out once more,
  // so the race then has it at once.
  ghostFetching_ = true;
  // Shared between the routine and the callback. If the page is hidden and the routine stops, a
  // late answer still has somewhere valid to write.
  auto fetched = std::make_shared<std::optional<GhostFetch>>();
  // A source may answer inside this call, as LocalGhostSource does; the loop below then does not
  // run at all.
  GhostRaces::Source()->Fetch(row, [fetched](const GhostFetch& f) { *fetched = f; });
  while (!*fetched) {
    co_await bw::NextFrame{};
    // Asked for again each frame, because SetSource may have replaced or removed the source
    // meanwhile. With none left, the wait ends without an answer.
    if (GhostSource* source = GhostRaces::Source()) source->Poll();
    else break;
  }
  ghostFetching_ = false;
  // What matters here is that an answer came, not what it says: Start is handed the row, not the
  // fetch, and judges for itself.
  if (!*fetched || !IsOnScreen()) co_return;
  // The race starts from the menu, as a live one does once the room is ready; one that
  // cannot (nothing to race, other content) says why and leaves the page as it is.
  if (!GhostRaces::Start(world(), row)) co_return;
  // Hiding the page stops its routines, so the steps from here on run through without another
  // wait.
  Show(Modules::containMainGame, true);
  Show(Modules::containAchievement, false);
  RunLinks::MainPageResetGame();
}

// Each row of a score board races that row's run.
void PageAchievement::WireGhostButtons(BoardArea& area, online::BoardKind kind,
                                       const std::vector<online::BoardRow>& rows) {
  // Pairs child i of "Content" with row i, so the board must have been built from these same rows
  // in this order.
  bw::GameObject* content = area.panelTop ? area.panelTop->FindDescendant("Content") : nullptr;
  const bool can = GhostRaces::Available();
  for (int i = 0; content && i < content->childCount() && i < static_cast<int>(rows.size()); ++i) {
    bw::GameObject* button = content->GetChild(i)->FindDescendant("ButtonGhost");
    if (!button) continue;
    button->SetActive(can);
    auto* b = button->GetComponent<bw::Button>();
    if (!b) continue;
    GhostRow row;
    // Name and rank come from the parsed row. The rank is not i + 1, since skipped lines keep
    // their numbers: the second child may be rank 3.
    row.name = rows[static_cast<std::size_t>(i)].name;
    // Reads the leading digits and gives 0 for text that does not start with a number.
    row.score = std::atoll(rows[static_cast<std::size_t>(i)].score.c_str());
    row.board = kind == online::BoardKind::Country ? "country" : "world";
    // The saved code is the one a country board is fetched for, so the row names the board it was
    // listed on.
    if (kind == online::BoardKind::Country) row.country = SaveLoadData::LoadData("CodeCountry", true);
    row.rank = rows[static_cast<std::size_t>(i)].rank;
    // The row is copied into the listener, as the local one ends with this pass of the loop.
    // RaceGhost tests again at the click whether a race can be had.
    b->onClick.AddListener([this, row] { RaceGhost(row); });
  }
}
