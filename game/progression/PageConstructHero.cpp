/*
 * Runs the hero and board shop as two tabs that share one large preview and the coins, unlock
 * lists and current choices held in Modules. CallStart copies the current choices into the page
 * and opens the hero tab; opening a tab clears its list, which FixedUpdate then refills one entry
 * per step. A tapped entry sends its code up its parents by method name to the page, which
 * rebuilds the preview and closes the other entries. Tapping changes only the page's own choice;
 * the coin buttons write it to Modules and save it. The board tab dresses the hero preview already
 * standing, so a hero must be loaded first.
 */
#include "game/progression/PageConstructHero.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/image/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/EffectUpScore.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/progression/PageLinks.h"
#include "game/runner/HeroController.h"
#include "game/runner/RunnerDisplay.h"

BW_REGISTER_COMPONENT(RotateZModels)
BW_REGISTER_COMPONENT(ChangeImageClick)
BW_REGISTER_COMPONENT(PageConstructHero)
BW_REGISTER_COMPONENT(Turntable)

namespace {
// Null stands both for an empty handle and for an object without the controller, so callers need
// one check for either case.
HeroController* HeroOf(const bw::Handle<bw::GameObject>& t) { return t ? t->GetComponent<HeroController>() : nullptr; }
SkisController* SkisOf(const bw::Handle<bw::GameObject>& t) { return t ? t->GetComponent<SkisController>() : nullptr; }

// Codes are matched exactly as strings, so "1" does not match "001".
bool Holds(const StringList& list, const std::string& code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

// Without an icon the badge stays active but turns fully transparent. The icon branch sets the
// alpha back to 1, so a badge hidden for one entry shows again for the next.
void ShowBadge(bw::Image* badge, const std::shared_ptr<bw::Sprite>& icon) {
  if (!badge) return;
  badge->sprite = icon;
  badge->color = icon ? bw::Color{1, 1, 1, 1} : bw::Color{1, 1, 1, 0};
}

// Each card of a list wears its lock until its hero or board is bought.
void ShowLocks(bw::GameObject* content, const StringList& unlocked) {
  if (!content) return;
  for (auto& entry : content->children()) {
    auto* click = entry->GetComponent<ChangeImageClick>();
    // An entry without a "Lock" child or without a ChangeImageClick is passed over, since there is
    // either nothing to hide or no code to look up.
    if (bw::GameObject* lock = entry->FindChild("Lock"); lock && click)
      lock->SetActive(!Holds(unlocked, click->codeObject));
  }
}

// The buy label of an entry: its price, or its state when owned.
std::string BuyLabel(float cost, const std::string& code, const std::string& current, const StringList& unlocked) {
  const int lang = Modules::indexLanguage;
  // The current choice is tested before ownership because it is normally owned as well and would
  // otherwise read as merely unlocked. A locked entry shows its rounded price, so a cost of 4999.6
  // reads "5000"; an unusable price leaves the label empty.
  if (code == current) return AllLanguages::heroSelected[lang];
  if (Holds(unlocked, code)) return AllLanguages::heroUnlocked[lang];
  const auto price = PageConstructHero::PriceOf(cost);
  return price ? std::to_string(*price) : std::string{};
}

// Puts a hero copy into its menu stance with the given clip. An object without a HeroController is
// left as it was instantiated.
void MakeDisplayCopy(bw::GameObject* copy, const HeroClip& clip) {
  if (auto* hero = copy->GetComponent<HeroController>()) {
    hero->SetupShowMenu(2);
    hero->CallAniMenu(clip, 1, true);
  }
}
}  // namespace

// ---- RotateZModels -----------------------------------------------------------------

void RotateZModels::Fields(bw::FieldVisitor& v) {
  v("speedRotate", speedRotate);
  v("startStatus", startStatus);
  v("originAngle", originAngle);
}

// The speed is in degrees per second of fixed time: at 100 and a step of 0.02 s the thumbnail
// turns 2 degrees per step. Only z changes, so the tilt on the other two axes stays.
void RotateZModels::FixedUpdate() {
  if (!startStatus) return;
  bw::Vec3 e = transform().localEulerAngles();
  e.z += speedRotate * world().time().fixedDeltaTime;
  transform().SetLocalEulerAngles(e);
}

// Going back to originAngle makes the next turn start from the same pose. CloseImageFront calls
// this even on a thumbnail that never turned, so originAngle must be filled in before the entry is
// first closed.
void RotateZModels::StopRotate() {
  startStatus = false;
  transform().SetLocalEulerAngles(originAngle);
}

// ---- ChangeImageClick --------------------------------------------------------------

void ChangeImageClick::Fields(bw::FieldVisitor& v) {
  v("codeObject", codeObject);
  v("spriteFrontButton", spriteFrontButton);
  v("colorFontButton", colorFontButton);
  v("spriteOriginButton", spriteOriginButton);
  v("colorOriginButton", colorOriginButton);
}

void ChangeImageClick::RegisterMethods(bw::MethodBinder<ChangeImageClick>& m) {
  m.Add("ButtonClick", &ChangeImageClick::ButtonClick);
  m.Add("OpenImageFront", &ChangeImageClick::OpenImageFront);
  m.Add("CloseImageFront", &ChangeImageClick::CloseImageFront);
}

// nameFunction is the registered name of a page method taking a code, such as ButtonHeroClick. The
// walk starts at the parent and ends at the first object that reports the message as taken, so one
// tap is not handled twice.
void ChangeImageClick::ButtonClick(std::string nameFunction) {
  // The page that built this entry is above it; the page's camera otherwise.
  bool sent = false;
  for (bw::GameObject* p = gameObject().parent(); p && !sent; p = p->parent()) sent = p->SendMessage(nameFunction, codeObject);
  if (!sent && Modules::containHeroConstruct)
    if (bw::GameObject* cam = Modules::containHeroConstruct->FindChild("MainCamera")) cam->SendMessage(nameFunction, codeObject);
  // This entry opens itself after the page has handled the tap. The page only closes entries with
  // other codes and opens none.
  OpenImageFront();
}

// Besides the button look, this starts the RotateZModels on child 1 if there is one. AddEntrySkis
// puts one on board thumbnails while AddEntryHero adds none.
void ChangeImageClick::OpenImageFront() {
  open_ = true;
  if (auto* img = gameObject().GetComponent<bw::Image>()) {
    img->sprite = spriteFrontButton;
    img->color = colorFontButton;
  }
  Modules::SetLayer(UiHelpers::Child(&gameObject(), 0), "Default", true);
  if (bw::GameObject* thumb = UiHelpers::Child(&gameObject(), 1))
    if (auto* r = thumb->GetComponent<RotateZModels>()) r->StartRotate();
}

// Undoes each step of OpenImageFront and can be called on an entry that is already closed. New
// entries go through it too, so they take the closed sprite and colour instead of keeping the
// template's look.
void ChangeImageClick::CloseImageFront() {
  open_ = false;
  if (auto* img = gameObject().GetComponent<bw::Image>()) {
    img->sprite = spriteOriginButton;
    img->color = colorOriginButton;
  }
  Modules::SetLayer(UiHelpers::Child(&gameObject(), 0), "Vok-Night", true);
  if (bw::GameObject* thumb = UiHelpers::Child(&gameObject(), 1))
    if (auto* r = thumb->GetComponent<RotateZModels>()) r->StopRotate();
}

// ---- PageConstructHero -------------------------------------------------------------

void PageConstructHero::Fields(bw::FieldVisitor& v) {
  v("textKey", textKey);
  v("textCoin", textCoin);
  v("textHighScore", textHighScore);
  v("panelBuyHero", panelBuyHero);
  v("panelBuySkis", panelBuySkis);
  v("textValueHero", textValueHero);
  v("textValueSkis", textValueSkis);
  v("textNoteHero", textNoteHero);
  v("textNoteSkis", textNoteSkis);
  v("contentHero", contentHero);
  v("contentSkis", contentSkis);
  v("itemTempHero", itemTempHero);
  v("itemTempSkis", itemTempSkis);
  v("pointShowHero", pointShowHero);
  v("pointShowSkis", pointShowSkis);
  v("pointShowThumHero", pointShowThumHero);
  v("pointShowThumSkis", pointShowThumSkis);
  v("scaleShowHero", scaleShowHero);
  v("scaleShowSkis", scaleShowSkis);
  v("scaleShowThumHero", scaleShowThumHero);
  v("scaleShowThumSkis", scaleShowThumSkis);
  v("stageShow", stageShow);
  v("colorError", colorError);
  v("valueScrollHero", valueScrollHero);
  v("valueScrollSkis", valueScrollSkis);
  v("audioHero", audioHero);
  v("iconHeroSale", iconHeroSale);
  v("iconSkisSale", iconSkisSale);
  v("textCharactersA", textCharactersA);
  v("textCharactersB", textCharactersB);
  v("textHoverboardA", textHoverboardA);
  v("textHoverboardB", textHoverboardB);
  v("textPlay", textPlay);
}

// These names are looked up as strings: list entries send ButtonHeroClick and ButtonSkisClick, and
// the error messages use Invoke on the two ResetValueOrigin methods. Renaming one here means
// changing the strings that call it.
void PageConstructHero::RegisterMethods(bw::MethodBinder<PageConstructHero>& m) {
  m.Add("CallStart", &PageConstructHero::CallStart);
  m.Add("ChangeAllLanguage", &PageConstructHero::ChangeAllLanguage);
  m.Add("ButtonBuyHeroClick", &PageConstructHero::ButtonBuyHeroClick);
  m.Add("ButtonBuySkisClick", &PageConstructHero::ButtonBuySkisClick);
  m.Add("ButtonHeroClick", &PageConstructHero::ButtonHeroClick);
  m.Add("ButtonSkisClick", &PageConstructHero::ButtonSkisClick);
  m.Add("ButtonCoinHeroClick", &PageConstructHero::ButtonCoinHeroClick);
  m.Add("ButtonCoinSkisClick", &PageConstructHero::ButtonCoinSkisClick);
  m.Add("ButtonPlayClick", &PageConstructHero::ButtonPlayClick);
  m.Add("ButtonGoHomeClick", &PageConstructHero::ButtonGoHomeClick);
  m.Add("ButtonRankClick", &PageConstructHero::ButtonRankClick);
  m.Add("ResetValueOriginHero", &PageConstructHero::ResetValueOriginHero);
  m.Add("ResetValueOriginSkis", &PageConstructHero::ResetValueOriginSkis);
}

std::optional<int> PageConstructHero::PriceOf(float cost) {
  // The upper limit lies below the largest int, 2147483647, so the cast cannot overflow. Zero is
  // accepted and makes a free entry.
  if (!std::isfinite(cost) || cost < 0 || cost > 2.0e9f) return std::nullopt;
  // Rounds to the nearest whole coin instead of cutting off, so 1999.6 becomes 2000 rather than
  // 1999.
  return static_cast<int>(std::nearbyint(cost));
}

void Turntable::Fields(bw::FieldVisitor& v) { v("degreesPerSecond", degreesPerSecond); }

void Turntable::Update() {
  bw::Vec3 e = transform().localEulerAngles();
  // The remainder keeps the angle from growing without end: 350 plus a turn of 17.5 gives 367.5,
  // stored as 7.5. Unscaled time keeps the stage turning when game time is slowed or stopped.
  e.y = std::fmod(e.y + degreesPerSecond * gameObject().world().time().unscaledDeltaTime, 360.0f);
  transform().SetLocalEulerAngles(e);
}

// Sets only the parent and the position. Both callers write the local scale and angles afterwards,
// so those values count relative to the new parent.
void PageConstructHero::PlaceShow(bw::GameObject* show, bw::Vec3 point) {
  if (bw::GameObject* stage = stageShow.get()) {
    show->SetParent(stage, false);
    show->transform().SetLocalPosition(point);
  } else {
    show->SetParent(Modules::containHeroConstruct.get(), true);
    show->transform().SetPosition(point);
  }
}

void PageConstructHero::Update() {
  // The back key takes the same way out as the home button, click sound included.
  if (RunLinks::TakeBackKey()) ButtonGoHomeClick();
}

// The price and note labels get only a font here, because their text depends on the entry shown
// and is written by LoadHeroChoose and LoadSkisChoose. A language change while the page is open
// leaves those texts as they are until one of these runs again.
void PageConstructHero::ChangeAllLanguage() {
  const int lang = Modules::indexLanguage;
  UiHelpers::SetTextFontA(textPlay.get(), AllLanguages::menuPlay[lang]);
  UiHelpers::SetTextFontA(textCharactersA.get(), AllLanguages::heroCharacters[lang]);
  UiHelpers::SetTextFontA(textCharactersB.get(), AllLanguages::heroCharacters[lang]);
  UiHelpers::SetTextFontA(textHoverboardA.get(), AllLanguages::heroHoverboard[lang]);
  UiHelpers::SetTextFontA(textHoverboardB.get(), AllLanguages::heroHoverboard[lang]);
  for (auto* t : {textValueHero.get(), textValueSkis.get()})
    if (t) t->font = UiHelpers::FontA();
  for (auto* t : {textNoteHero.get(), textNoteSkis.get()})
    if (t) t->font = UiHelpers::FontB();
}

void PageConstructHero::CallStart() {
  ChangeAllLanguage();
  // The colour read here is the one the ResetValueOrigin methods put back after an error message.
  if (textValueHero) colorOriginButBuyHero = textValueHero->color;
  if (textValueSkis) colorOriginButBuySkis = textValueSkis->color;
  PageLinks::ShowNumber(textKey.get(), Modules::totalKey);
  PageLinks::ShowNumber(textCoin.get(), Modules::totalCoin);
  // Both choices must be set before the tab opens below, since the list marks its open entry by
  // them and the preview is looked up by them. A choice tapped on an earlier visit but not
  // confirmed is dropped here.
  codeHeroChoose = Modules::codeHeroUse;
  codeSkisChoose = Modules::codeSkisUse;
  if (textHighScore)
    if (auto* effect = textHighScore->gameObject().GetComponent<EffectUpScore>()) effect->StartEffect(Modules::totalScore);
  ButtonBuyHeroClick(false);
}

// playAudio governs only the click sound. The hero's own clip is played by LoadHeroChoose, so it
// is heard on a silent opening as well.
void PageConstructHero::ButtonBuyHeroClick(bool playAudio) {
  if (playAudio) PageLinks::PlayClick();
  Modules::SetShown(panelBuyHero.get(), true);
  Modules::SetShown(panelBuySkis.get(), false);
  LoadListHero();
  LoadHeroChoose();
}

// The hero preview is not reloaded here; LoadSkisChoose puts the board on the one left by the hero
// tab. Going back to the hero tab destroys that preview and builds a new one without this board
// stance.
void PageConstructHero::ButtonBuySkisClick(bool playAudio) {
  if (playAudio) PageLinks::PlayClick();
  Modules::SetShown(panelBuySkis.get(), true);
  Modules::SetShown(panelBuyHero.get(), false);
  LoadListSkis();
  LoadSkisChoose();
}

// Only empties the list and schedules the refill. Calling it during a refill is fine for the
// count: the entries made so far are removed and building starts again at index 0.
void PageConstructHero::LoadListHero() {
  RunLinks::DestroyChildren(contentHero.get());
  mesLoadListHero = true;
  runLoadListHero = 0;
}

void PageConstructHero::LoadListSkis() {
  RunLinks::DestroyChildren(contentSkis.get());
  mesLoadListSkis = true;
  runLoadListSkis = 0;
}

// values[i] is the content's x position that brings entry i into view. With values {0, -300},
// index 1 sets x to -300, while index 2 leaves the list where it is.
void PageConstructHero::ScrollTo(const bw::Handle<bw::GameObject>& content, const std::vector<float>& values, int index) {
  // Only a value authored for the entry moves the list.
  if (!content || index < 0 || index >= static_cast<int>(values.size())) return;
  if (auto* rect = content->GetComponent<bw::RectTransform>())
    rect->anchoredPosition.x = values[static_cast<std::size_t>(index)];
}

// One entry per list and step spreads the cost of instantiating the models over time instead of
// stalling the step in which the tab opens.
void PageConstructHero::FixedUpdate() {
  if (mesLoadListHero) AddEntryHero();
  if (mesLoadListSkis) AddEntrySkis();
}

void PageConstructHero::AddEntryHero() {
  const int count = static_cast<int>(Modules::listHeroUse.size());
  // With three heroes, steps one to three add entries and the fourth ends the build and scrolls.
  // Scrolling has to wait for the end because indexChooseHero is found while the entries are
  // built. A missing template or content object ends the build at once.
  if (runLoadListHero >= count || !itemTempHero || !contentHero) {
    mesLoadListHero = false;
    ScrollTo(contentHero, valueScrollHero, indexChooseHero);
    return;
  }
  const auto& tmpl = Modules::listHeroUse[static_cast<std::size_t>(runLoadListHero)];
  HeroController* hero = HeroOf(tmpl);
  // A catalogue slot without a usable hero still gets an entry, with an empty code. List positions
  // therefore keep matching catalogue indices, which valueScrollHero relies on.
  const std::string code = hero ? hero->idHero : std::string{};
  bw::GameObject* entry = world().Instantiate(*itemTempHero, bw::Vec3{0, 0, 0}, glm::quat(1, 0, 0, 0));
  entry->SetParent(contentHero.get(), false);
  entry->SetActive(true);
  auto* click = entry->GetComponent<ChangeImageClick>();
  if (click) click->codeObject = code;
  ShowBadge(UiHelpers::ImageOf(UiHelpers::Child(entry, 0)), hero ? hero->iconSale : nullptr);
  if (bw::GameObject* lock = entry->FindChild("Lock")) lock->SetActive(!Holds(Modules::listHeroUnlock, code));
  if (tmpl) {
    bw::GameObject* thumb = world().Instantiate(*tmpl, pointShowThumHero, glm::quat(1, 0, 0, 0));
    thumb->SetActive(true);
    thumb->transform().SetLocalScale(scaleShowThumHero);
    thumb->transform().SetLocalEulerAngles({0, 180, 0});
    MakeDisplayCopy(thumb, hero ? hero->aniIdleMenu : HeroClip{});
    thumb->SetParent(entry, false);
  }
  if (click) {
    // Compares with the choice on the page, not with the hero in use, so a tap made during the
    // build is respected by the entries still to come.
    if (code == codeHeroChoose) {
      click->OpenImageFront();
      indexChooseHero = runLoadListHero;
    } else {
      click->CloseImageFront();
    }
  }
  ++runLoadListHero;
}

// Builds the board list in the same way and with its own flag and counter, so the two lists can
// fill independently.
void PageConstructHero::AddEntrySkis() {
  const int count = static_cast<int>(Modules::listSkisUse.size());
  if (runLoadListSkis >= count || !itemTempSkis || !contentSkis) {
    mesLoadListSkis = false;
    ScrollTo(contentSkis, valueScrollSkis, indexChooseSkis);
    return;
  }
  const auto& tmpl = Modules::listSkisUse[static_cast<std::size_t>(runLoadListSkis)];
  SkisController* skis = SkisOf(tmpl);
  const std::string code = skis ? skis->idSkis : std::string{};
  bw::GameObject* entry = world().Instantiate(*itemTempSkis, bw::Vec3{0, 0, 0}, glm::quat(1, 0, 0, 0));
  entry->SetParent(contentSkis.get(), false);
  entry->SetActive(true);
  auto* click = entry->GetComponent<ChangeImageClick>();
  if (click) click->codeObject = code;
  ShowBadge(UiHelpers::ImageOf(UiHelpers::Child(entry, 0)), skis ? skis->iconSale : nullptr);
  if (bw::GameObject* lock = entry->FindChild("Lock")) lock->SetActive(!Holds(Modules::listSkisUnlock, code));
  if (tmpl) {
    bw::GameObject* thumb = world().Instantiate(*tmpl, pointShowThumSkis, glm::quat(1, 0, 0, 0));
    thumb->SetActive(true);
    thumb->transform().SetLocalScale(scaleShowThumSkis);
    thumb->transform().SetLocalEulerAngles({50, -215, -10});
    auto* rotate = thumb->AddComponent<RotateZModels>();
    // Read after the tilt is set and before the entry is opened or closed below. Taken earlier, it
    // would make StopRotate put the board back without its tilt.
    rotate->originAngle = thumb->transform().localEulerAngles();
    thumb->SetParent(entry, false);
  }
  if (click) {
    if (code == codeSkisChoose) {
      click->OpenImageFront();
      indexChooseSkis = runLoadListSkis;
    } else {
      click->CloseImageFront();
    }
  }
  ++runLoadListSkis;
}

void PageConstructHero::LoadHeroChoose() {
  if (bw::GameObject* old = heroChooseShow.get()) old->world().Destroy(old);
  // Cleared before the lookup, so that an unknown code leaves no handle to the destroyed preview;
  // the labels then keep their previous text.
  heroChooseShow = {};
  const auto& list = Modules::listHeroUse;
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) {
    const HeroController* h = HeroOf(t);
    return h && h->idHero == codeHeroChoose;
  });
  if (it == list.end()) return;
  // Cannot be null here, since the search accepts only entries with a HeroController.
  const HeroController* hero = HeroOf(*it);
  bw::GameObject* show = world().Instantiate(**it, pointShowHero, glm::quat(1, 0, 0, 0));
  show->SetActive(true);
  Modules::SetLayer(show, "Vok-Hero", true);
  PlaceShow(show, pointShowHero);
  show->transform().SetLocalScale(scaleShowHero);
  show->transform().SetLocalEulerAngles({0, 180, 0});
  MakeDisplayCopy(show, hero->aniIdleMenu);
  heroChooseShow = bw::Handle<bw::GameObject>(show);
  ShowBadge(iconHeroSale.get(), hero->iconSale);
  // A negative note number is raised to 0 before the cast, because -1 would turn into a huge
  // unsigned index.
  UiHelpers::SetText(textNoteHero.get(), AllLanguages::ItemText(AllLanguages::heroInfoHero,
                                                                static_cast<std::size_t>(std::max(0, hero->noteHero)),
                                                                Modules::indexLanguage));
  UiHelpers::SetText(textValueHero.get(),
                     BuyLabel(hero->costHero, codeHeroChoose, Modules::codeHeroUse, Modules::listHeroUnlock));
  // Keeps the label so that it can return after a "not enough" message has covered it.
  if (textValueHero) valueOriginButBuyHero = textValueHero->text;
  // Voice clips are matched by catalogue position, so reordering the heroes means reordering
  // audioHero too. A hero beyond the end of that list is silent.
  const auto index = static_cast<std::size_t>(it - list.begin());
  if (index < audioHero.size()) PlayAudioHero(audioHero[index]);
}

void PageConstructHero::LoadSkisChoose() {
  const auto& list = Modules::listSkisUse;
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) {
    const SkisController* s = SkisOf(t);
    return s && s->idSkis == codeSkisChoose;
  });
  // An unknown board code changes nothing: the preview and labels stay as they were.
  if (it == list.end()) return;
  const SkisController* skis = SkisOf(*it);
  // The board is shown under the hero last shown; without one there is only the text.
  if (bw::GameObject* show = heroChooseShow.get()) {
    // The board goes on while the hero stands at his own size, as in the menu; put on
    // under the shrunk preview it would keep its full size and dwarf him.
    show->SetParent(nullptr, false);
    show->transform().SetLocalScale({1, 1, 1});
    show->transform().SetLocalEulerAngles({0, 0, 0});
    if (auto* hero = show->GetComponent<HeroController>()) {
      hero->mySkis = *it;
      hero->SetupShowMenu(2);
      hero->CallAniMenu(hero->aniRunSkis, 1, true);
      // The previous board comes off before the new one goes on, otherwise tapping through the
      // list would pile boards up on the same hero.
      Modules::RemoveModelUseItem(&show->transform(), "Skis");
      Modules::SetModelUseItem(&show->transform(), hero->codeBody, it->get(), "Skis", true);
      // The layer is applied again because the board just attached was not part of the preview
      // when LoadHeroChoose set it.
      Modules::SetLayer(show, "Vok-Hero", true);
      for (auto& obj : hero->listObjectHide)
        if (obj) obj->SetActive(false);
    }
    // Once the board is fitted, the hero and board go back to the stage together and shrink as
    // one.
    PlaceShow(show, pointShowSkis);
    show->transform().SetLocalScale(scaleShowSkis);
    show->transform().SetLocalEulerAngles({20, 180, 0});
  }
  ShowBadge(iconSkisSale.get(), skis->iconSale);
  UiHelpers::SetText(textNoteSkis.get(), AllLanguages::ItemText(AllLanguages::heroInfoHoverboard,
                                                                static_cast<std::size_t>(std::max(0, skis->noteSkis)),
                                                                Modules::indexLanguage));
  UiHelpers::SetText(textValueSkis.get(),
                     BuyLabel(skis->costSkis, codeSkisChoose, Modules::codeSkisUse, Modules::listSkisUnlock));
  if (textValueSkis) valueOriginButBuySkis = textValueSkis->text;
}

// The code must be stored before LoadHeroChoose, which looks the hero up by it. Nothing is bought
// or saved here, so browsing leaves the hero in use unchanged.
void PageConstructHero::ButtonHeroClick(std::string codeHero) {
  PageLinks::PlayClick();
  codeHeroChoose = codeHero;
  LoadHeroChoose();
  ResetButtonListHero(codeHero);
}

void PageConstructHero::ButtonSkisClick(std::string codeSkis) {
  PageLinks::PlayClick();
  codeSkisChoose = codeSkis;
  LoadSkisChoose();
  ResetButtonListSkis(codeSkis);
}

namespace {
// Entries with the active code are left untouched, neither closed nor opened; opening is done by
// the tapped entry itself.
void CloseOthers(bw::GameObject* content, const std::string& codeActive) {
  if (!content) return;
  for (auto& child : content->children())
    if (auto* c = child->GetComponent<ChangeImageClick>(); c && c->codeObject != codeActive) c->CloseImageFront();
}
}  // namespace

void PageConstructHero::ResetButtonListHero(const std::string& codeActive) { CloseOthers(contentHero.get(), codeActive); }
void PageConstructHero::ResetButtonListSkis(const std::string& codeActive) { CloseOthers(contentSkis.get(), codeActive); }

void PageConstructHero::ButtonCoinHeroClick() {
  // Taps are ignored while the error message is up, so a second message cannot start over the
  // first.
  if (showErrorHero) return;
  PageLinks::PlayClick();
  const int lang = Modules::indexLanguage;
  // An owned hero skips the purchase and is only selected below. The same test keeps a hero from
  // being charged twice or listed twice as unlocked.
  if (!Holds(Modules::listHeroUnlock, codeHeroChoose)) {
    // The price comes from the catalogue, never from the label (which may hold a state).
    const auto& list = Modules::listHeroUse;
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) {
      const HeroController* h = HeroOf(t);
      return h && h->idHero == codeHeroChoose;
    });
    // A code missing from the catalogue, or an unusable price just below, ends the tap before any
    // coins are taken or the choice changes.
    if (it == list.end()) return;
    const auto price = PriceOf(HeroOf(*it)->costHero);
    if (!price) return;
    // With 500 coins and a price of 800 only the message appears. With 1000 coins the purchase
    // goes through and leaves 200; having exactly the price is enough.
    if (Modules::totalCoin < *price) {
      ShowMessageErrorHero(AllLanguages::heroNotEnough[lang]);
      return;
    }
    Modules::totalCoin -= *price;
    Modules::SaveCoin();
    PageLinks::ShowNumber(textCoin.get(), Modules::totalCoin);
    Modules::listHeroUnlock.push_back(codeHeroChoose);
    Modules::SaveListHeroUnlock();
    ShowLocks(contentHero.get(), Modules::listHeroUnlock);
  }
  // The label is written directly rather than through LoadHeroChoose, which would rebuild the
  // preview and play the voice clip again. The stored copy is updated with it, so a later reset
  // does not bring the old price back.
  UiHelpers::SetText(textValueHero.get(), AllLanguages::heroSelected[lang]);
  if (textValueHero) valueOriginButBuyHero = textValueHero->text;
  Modules::codeHeroUse = codeHeroChoose;
  Modules::SaveBodyHero();
  Modules::statusGame = StatusGame::over;
}

// Follows the same steps as the hero button on the board's own list, price and error flag, while
// both draw on the same coins.
void PageConstructHero::ButtonCoinSkisClick() {
  if (showErrorSkis) return;
  PageLinks::PlayClick();
  const int lang = Modules::indexLanguage;
  if (!Holds(Modules::listSkisUnlock, codeSkisChoose)) {
    const auto& list = Modules::listSkisUse;
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) {
      const SkisController* s = SkisOf(t);
      return s && s->idSkis == codeSkisChoose;
    });
    if (it == list.end()) return;
    const auto price = PriceOf(SkisOf(*it)->costSkis);
    if (!price) return;
    if (Modules::totalCoin < *price) {
      ShowMessageErrorSkis(AllLanguages::heroNotEnough[lang]);
      return;
    }
    Modules::totalCoin -= *price;
    Modules::SaveCoin();
    PageLinks::ShowNumber(textCoin.get(), Modules::totalCoin);
    Modules::listSkisUnlock.push_back(codeSkisChoose);
    Modules::SaveListSkisUnlock();
    ShowLocks(contentSkis.get(), Modules::listSkisUnlock);
  }
  UiHelpers::SetText(textValueSkis.get(), AllLanguages::heroSelected[lang]);
  if (textValueSkis) valueOriginButBuySkis = textValueSkis->text;
  Modules::codeSkisUse = codeSkisChoose;
  Modules::SaveSkisHero();
  Modules::statusGame = StatusGame::over;
}

// The label's normal text is already kept in valueOriginButBuyHero, so it can be overwritten here.
// The flag holds off the coin button until the delayed reset runs.
void PageConstructHero::ShowMessageErrorHero(std::string textError) {
  showErrorHero = true;
  if (textValueHero) {
    textValueHero->text = std::move(textError);
    textValueHero->color = colorError;
  }
  Invoke("ResetValueOriginHero", 1);
}

void PageConstructHero::ShowMessageErrorSkis(std::string textError) {
  showErrorSkis = true;
  if (textValueSkis) {
    textValueSkis->text = std::move(textError);
    textValueSkis->color = colorError;
  }
  Invoke("ResetValueOriginSkis", 1);
}

void PageConstructHero::ResetValueOriginHero() {
  // Cleared before the label check, so the coin button works again even on a page without that
  // label.
  showErrorHero = false;
  if (!textValueHero) return;
  textValueHero->text = valueOriginButBuyHero;
  textValueHero->color = colorOriginButBuyHero;
}

void PageConstructHero::ResetValueOriginSkis() {
  showErrorSkis = false;
  if (!textValueSkis) return;
  textValueSkis->text = valueOriginButBuySkis;
  textValueSkis->color = colorOriginButBuySkis;
}

// Stopping first cuts off the previous hero's clip when heroes are tapped quickly. If the source
// or the clip is missing, whatever is playing goes on.
void PageConstructHero::PlayAudioHero(const std::shared_ptr<bw::AudioClip>& audioPlay) {
  auto* source = gameObject().GetComponent<bw::AudioSource>();
  if (!source || !audioPlay) return;
  source->Stop();
  source->clip = audioPlay;
  source->Play();
}

// Leaves by the same call as the home button; only the flag passed to BackToMain differs, true
// here and false there. Neither one confirms a choice that was merely tapped.
void PageConstructHero::ButtonPlayClick() {
  PageLinks::PlayClick();
  PageLinks::BackToMain(Modules::containHeroConstruct.get(), true);
}

void PageConstructHero::ButtonGoHomeClick() {
  PageLinks::PlayClick();
  PageLinks::BackToMain(Modules::containHeroConstruct.get(), false);
}

void PageConstructHero::ButtonRankClick() { PageLinks::OpenRank(Modules::containHeroConstruct.get()); }
