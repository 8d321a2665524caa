/*
 * Takes the game from its saved state to the main scene. Awake and Start methods copy what the
 * scene holds into statics of Modules and AllLanguages, where code in either scene can reach it.
 * LoadController then works through a chain of timed calls: CallStart, CallRun, CheckProgress
 * repeated until the terrain builder reports 1, and NextScene. The terrain pool travels along that
 * chain in Modules::poolTerrains, so CallStart has to run before the later steps.
 */
#include "game/pages/Loading.h"

#include <algorithm>
#include <sstream>

#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/content/SceneManager.h"
#include "engine/image/Sprite.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/world/CreatePoolTerrains.h"

BW_REGISTER_COMPONENT(LoadDataGame)
BW_REGISTER_COMPONENT(ListResourcesGame)
BW_REGISTER_COMPONENT(ListCharacterUse)
BW_REGISTER_COMPONENT(LoadController)
BW_REGISTER_COMPONENT(RunEffectPanel)
BW_REGISTER_COMPONENT(TextLoading)
BW_REGISTER_COMPONENT(DebugController)
BW_REGISTER_COMPONENT(CheckActiveMain)

namespace GameScenes {
namespace {
// A function-local static holds the pointer, so it is null until SetManager is called and does not
// depend on the initialisation order of other files. Returning a reference lets SetManager assign
// through the same function that Manager reads from.
bw::SceneManager*& Current() {
  static bw::SceneManager* manager = nullptr;
  return manager;
}
}  // namespace
void SetManager(bw::SceneManager* manager) { Current() = manager; }
bw::SceneManager* Manager() { return Current(); }
}  // namespace GameScenes

// ---- LoadDataGame ---------------------------------------------------------------

void LoadDataGame::Fields(bw::FieldVisitor& v) { v("listResources", listResources); }

void LoadDataGame::Awake() {
  // The pause box stops the game by setting the time scale to 0; setting it to 1 here keeps
  // loading from starting on a stopped clock.
  gameObject().world().time().timeScale = 1;
  bw::PrefStore& store = bw::Prefs();
  Modules::totalUseGame = store.GetInt("SaveTotalUseGame", 0);
  {
    // The first-start stamps and the counter together.
    bw::PrefTransaction batch(store);
    // A missing counter reads as 0, which marks the first start. The stamps are written in the
    // same batch that raises the counter to 1, so later starts skip them.
    if (Modules::totalUseGame == 0) {
      Modules::SaveNewDateTime("GetSkis");
      Modules::SaveNewDateTime("GetKey");
    }
    // The counter stops at 1000: 999 becomes 1000, and 1000 + 1 is cut back to 1000. It never
    // returns to 0, so the first-start branch is not taken again through counting.
    Modules::totalUseGame = std::min(Modules::totalUseGame + 1, 1000);
    store.SetInt("SaveTotalUseGame", Modules::totalUseGame);
    batch.Commit();
  }
  // The flush follows the commit, so the new counter and stamps are already in the store when it
  // runs.
  store.Flush();
  Modules::LoadDataSave();
  Modules::listResources = listResources;
}

// ---- ListResourcesGame ----------------------------------------------------------

void ListResourcesGame::Fields(bw::FieldVisitor& v) {
  v("listIconLang", listIconLang);
  v("listFontLangA", listFontLangA);
  v("listFontLangB", listFontLangB);
  v("listIconItem", listIconItem);
  v("listIconBonus", listIconBonus);
  v("listMissions", listMissions);
  v("listChallenge", listChallenge);
  v("iconHeadStart", iconHeadStart);
  v("iconScoreBooster", iconScoreBooster);
  v("iconAvatarNull", iconAvatarNull);
  v("textWaitAMoment", textWaitAMoment);
  v("audioSource", audioSource);
// The macro turns each clip name into both the key string and the member, so audioButton becomes
// v("audioButton", audioButton). Renaming a clip in the list therefore changes its key too.
#define BW_VISIT_CLIP(name) v(#name, name);
  BW_CORE_CLIPS(BW_VISIT_CLIP)
#undef BW_VISIT_CLIP
}

void ListResourcesGame::Start() {
  // Modules::listResources and the rivals loader on this object serve the main scene too.
  gameObject().world().DontDestroyOnLoad(&gameObject());
  AllLanguages::listIconLang = listIconLang;
  AllLanguages::listFontLangA = listFontLangA;
  AllLanguages::listFontLangB = listFontLangB;
  Modules::listIconItem = listIconItem;
  Modules::listIconBonus = listIconBonus;
  Modules::listMissions = listMissions;
  Modules::listChallenge = listChallenge;
  Modules::iconHeadStart = iconHeadStart;
  Modules::iconScoreBooster = iconScoreBooster;
  Modules::iconAvatarNull = iconAvatarNull;
  Modules::audioSource = audioSource;
// The same clip list drives this copy, so a clip added to BW_CORE_CLIPS also needs a static of the
// same name in Modules.
#define BW_COPY_CLIP(name) Modules::name = name;
  BW_CORE_CLIPS(BW_COPY_CLIP)
#undef BW_COPY_CLIP
  if (bw::Text* t = textWaitAMoment.get()) {
    // Without a FontB the label keeps the font it already has and only its text changes.
    if (auto f = UiHelpers::FontB()) t->font = f;
    t->text = AllLanguages::menuWaitMoment[Modules::indexLanguage];
  }
  // The pool of one-shot players and its holder stay with the game.
  if (!audioSource.empty() && audioSource.front())
    gameObject().world().DontDestroyOnLoad(&audioSource.front()->gameObject());
}

// ---- ListCharacterUse -----------------------------------------------------------

void ListCharacterUse::Fields(bw::FieldVisitor& v) {
  v("listHeroUse", listHeroUse);
  v("listSkisUse", listSkisUse);
}

void ListCharacterUse::Awake() { gameObject().world().DontDestroyOnLoad(&gameObject()); }

void ListCharacterUse::Start() {
  Modules::listHeroUse = listHeroUse;
  Modules::listSkisUse = listSkisUse;
}

// ---- LoadController -------------------------------------------------------------

void LoadController::Fields(bw::FieldVisitor& v) {
  v("nameSceneLoad", nameSceneLoad);
  v("poolTerrains", poolTerrains);
  v("poolOthers", poolOthers);
  v("imgProgress", imgProgress);
  v("colorStart", colorStart);
  v("colorEnd", colorEnd);
  v("effectPanel", effectPanel);
  v("startOnStart", startOnStart);
}

// Invoke finds these methods by their string, so a name here and the name passed to Invoke must
// change together.
void LoadController::RegisterMethods(bw::MethodBinder<LoadController>& m) {
  m.Add("CallStart", &LoadController::CallStart);
  m.Add("CallRun", &LoadController::CallRun);
  m.Add("CheckProgress", &LoadController::CheckProgress);
  m.Add("NextScene", &LoadController::NextScene);
}

void LoadController::Start() {
  if (startOnStart) CallStart();
}

void LoadController::CallStart() {
  // Both pools are published and marked to outlive the scene before anything is built, because the
  // terrains built now are used after the switch to the main scene.
  Modules::poolTerrains = poolTerrains;
  Modules::poolOthers = poolOthers;
  bw::World& w = gameObject().world();
  if (poolTerrains) w.DontDestroyOnLoad(poolTerrains.get());
  if (poolOthers) w.DontDestroyOnLoad(poolOthers.get());
  // The one-second wait also lets the other Start methods of this scene publish their resources
  // before the build begins.
  Invoke("CallRun", 1);
}

// Starts the terrain build and the polling of it. Without a pool or a CreatePoolTerrains on it the
// chain ends here, so NextScene is never scheduled.
void LoadController::CallRun() {
  bw::GameObject* pool = Modules::poolTerrains.get();
  auto* builder = pool ? pool->GetComponent<CreatePoolTerrains>() : nullptr;
  if (!builder) {
    bw::DebugLog("loading: no terrain pool; the main scene is not loaded");
    return;
  }
  builder->CallStart();
  Invoke("CheckProgress", 0.02f);
}

// Polls the builder every 0.02 seconds by scheduling itself again. It looks the builder up on each
// pass, so if the pool has gone the polling simply stops.
void LoadController::CheckProgress() {
  bw::GameObject* pool = Modules::poolTerrains.get();
  auto* builder = pool ? pool->GetComponent<CreatePoolTerrains>() : nullptr;
  if (!builder) return;
  const float fill = std::clamp(builder->GetPercent(), 0.0f, 1.0f);
  if (bw::Image* bar = imgProgress.get()) {
    bar->fillAmount = fill;
    // Blends each channel linearly from colorStart to colorEnd. With the default colours and fill
    // 0.5, red is 1 + (0.2 - 1) * 0.5 = 0.6 and green is 0.4 + (0.9 - 0.4) * 0.5 = 0.65.
    auto mix = [fill](float a, float b) { return a + (b - a) * fill; };
    bar->color = {mix(colorStart.r, colorEnd.r), mix(colorStart.g, colorEnd.g), mix(colorStart.b, colorEnd.b),
                  mix(colorStart.a, colorEnd.a)};
  }
  if (fill < 1) {
    Invoke("CheckProgress", 0.02f);
    return;
  }
  if (bw::GameObject* panel = effectPanel.get()) {
    // The panel is activated before its trigger is set, and NextScene waits 1.2 seconds so the
    // closing effect can play before the scene changes.
    panel->SetActive(true);
    if (auto* effect = panel->GetComponent<RunEffectPanel>()) effect->CallClose();
  }
  Invoke("NextScene", 1.2f);
}

void LoadController::NextScene() {
  // Drops whatever calls are still pending on this component, so no further step of the chain
  // fires while the next scene loads.
  CancelInvoke();
  if (bw::SceneManager* scenes = GameScenes::Manager()) scenes->LoadSceneAsync(nameSceneLoad);
}

// ---- RunEffectPanel -------------------------------------------------------------

void RunEffectPanel::Fields(bw::FieldVisitor& v) {
  v("startOpen", startOpen);
  v("timeRun", timeRun);
}

void RunEffectPanel::RegisterMethods(bw::MethodBinder<RunEffectPanel>& m) {
  m.Add("CallClose", &RunEffectPanel::CallClose);
}

// An opening panel plays once and removes its whole object after timeRun seconds. With startOpen
// false it stays, waiting for CallClose.
void RunEffectPanel::Start() {
  if (!startOpen) return;
  RunLinks::Trigger(&gameObject(), "TriOpen");
  gameObject().world().Destroy(&gameObject(), timeRun);
}

void RunEffectPanel::CallClose() { RunLinks::Trigger(&gameObject(), "TriClose"); }

// ---- TextLoading ----------------------------------------------------------------

void TextLoading::Fields(bw::FieldVisitor& v) {
  v("textLoading", textLoading);
  v("originText", originText);
  v("numDots", numDots);
}

void TextLoading::RegisterMethods(bw::MethodBinder<TextLoading>& m) {
  m.Add("CallStart", &TextLoading::CallStart);
  m.Add("UpdateText", &TextLoading::UpdateText);
}

void TextLoading::CallStart() {
  originText = AllLanguages::topLoading[Modules::indexLanguage];
  // Cancelling first keeps a single chain of updates: a second CallStart would otherwise leave two
  // running and the dots would advance twice as fast.
  CancelInvoke("UpdateText");
  numDots = 0;
  Invoke("UpdateText", 0.25f);
}

void TextLoading::UpdateText() {
  // The count runs 1, 2, 3, 0 and round again, so the text gains up to three dots and then shows
  // none.
  numDots = numDots >= 3 ? 0 : numDots + 1;
  UiHelpers::SetText(textLoading.get(), originText + std::string(static_cast<std::size_t>(numDots), '.'));
  Invoke("UpdateText", 1);
}

// ---- DebugController ------------------------------------------------------------

void DebugController::Fields(bw::FieldVisitor& v) {
  v("textDebug", textDebug);
  v("checkFPS", checkFPS);
}

void DebugController::RegisterMethods(bw::MethodBinder<DebugController>& m) {
  m.Add("ShowFPS", &DebugController::ShowFPS);
  m.Add("ClearText", &DebugController::ClearText);
}

void DebugController::Awake() { Modules::textDebug = textDebug; }

void DebugController::Start() {
  if (checkFPS) InvokeRepeating("ShowFPS", 1, 1);
  InvokeRepeating("ClearText", 3, 3);
}

void DebugController::ShowFPS() {
  bw::Text* t = textDebug.get();
  if (!t) return;
  // Unscaled time keeps the reading independent of the time scale. A frame of 0.02 seconds gives
  // 50; a zero delta gives 0 instead of a division by zero.
  const float dt = gameObject().world().time().unscaledDeltaTime;
  std::ostringstream s;
  s << (dt > 0 ? 1.0f / dt : 0.0f);
  t->text += "\nFPS:" + s.str();
}

// Trims the read-out to its last 30 lines, so text that ShowFPS keeps appending to cannot grow
// without limit.
void DebugController::ClearText() {
  bw::Text* t = textDebug.get();
  if (!t) return;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = t->text.find('\n', start);
    // At the last piece find returns npos, and substr cuts the oversized length at the end of the
    // text. An empty text therefore yields one empty piece.
    pieces.push_back(t->text.substr(start, at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (pieces.size() <= 30) return;
  std::string out;
  // The early return above guarantees more than 30 pieces, so this unsigned subtraction cannot
  // wrap. With 33 pieces, indices 3 to 32 are kept.
  for (std::size_t i = pieces.size() - 30; i < pieces.size(); ++i) {
    if (i > pieces.size() - 30) out += '\n';
    out += pieces[i];
  }
  t->text = out;
}

// ---- CheckActiveMain ------------------------------------------------------------

void CheckActiveMain::OnEnable() { Modules::SetShown(Modules::poolTerrains.get(), true); }
// Together with OnEnable this ties the pool's visibility to the object carrying the component:
// disabling that object hides the terrains, enabling it shows them.
void CheckActiveMain::OnDisable() { Modules::SetShown(Modules::poolTerrains.get(), false); }
