/*
 * Keeps a short list of shown chunks moving along z and refills it from the pool of the current
 * scene. ResetTerrain, SetNewScene and SetBonusScene each choose a scene, clear the list and lay
 * it afresh through AddNewTerrain and PlaceOne; LateUpdate then moves the list and trades its
 * first chunk for a new one at the end. indexScenesNow, runCodeTerrain and runFront together say
 * which pool slot comes next and in which direction. runFront is -1 while a bonus scene runs
 * backwards, until PlaceOne turns it. LateUpdate also feeds the score and the high-score panel.
 */
#include "game/world/TerrainController.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>

#include "engine/base/Random.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/web/WebClient.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/localisation/AllLanguages.h"
#include "game/world/CreatePoolTerrains.h"
#include "game/world/PooledCopies.h"
#include "game/world/TerrainInformation.h"

BW_REGISTER_COMPONENT(TerrainController)

namespace {
// Set in Awake, so the controller woken last is the one Find returns.
bw::Handle<TerrainController> gCurrent;
// The track's speed counts in frames of a 60 Hz screen: numEditSpeed units per such frame
// at game speed 1 (0.75 x 0.78 x 60, about 35 units a second at the start of a run),
// whatever the real frame rate.
constexpr float kFramesPerSecond = 60;

TerrainInformation* InfoOf(bw::GameObject* chunk) {
  return chunk ? chunk->GetComponent<TerrainInformation>() : nullptr;
}
float LengthOf(bw::GameObject* chunk) {
  auto* info = InfoOf(chunk);
  return info ? info->lengthTerrain : 0.0f;
}
float ZOf(bw::GameObject* chunk) { return chunk->transform().localPosition().z; }
bool Shown(bw::GameObject* o) { return o && o->activeSelf(); }
}  // namespace

void TerrainController::Fields(bw::FieldVisitor& v) {
  v("indexScenesNow", indexScenesNow);
  v("listIndexScenesNormal", listIndexScenesNormal);
  v("listIndexScenesBonus", listIndexScenesBonus);
  v("maxShowTerrainFront", maxShowTerrainFront);
  v("maxShowTerrainBack", maxShowTerrainBack);
  v("numEditSpeed", numEditSpeed);
  v("pointBySpeed", pointBySpeed);
  v("timeChangeSpeed", timeChangeSpeed);
  v("stepSpeedMove", stepSpeedMove);
  v("destanShowMore", destanShowMore);
  v("effectAvatar", effectAvatar);
  v("containEffectAvatar", containEffectAvatar);
  v("distanEffect", distanEffect);
  v("speedEffect", speedEffect);
}

void TerrainController::RegisterMethods(bw::MethodBinder<TerrainController>& m) {
  // Invoke and CancelInvoke name UpdateSpeedMap and UpdateSpeedBack by these same strings, so a
  // rename has to change both places.
  m.Add("UpdateSpeedMap", &TerrainController::UpdateSpeedMap);
  m.Add("UpdateSpeedBack", &TerrainController::UpdateSpeedBack);
  m.Add("ResetTerrain", &TerrainController::ResetTerrain);
  m.Add("SetBonusScene", &TerrainController::SetBonusScene);
  m.Add("SetNewScene", &TerrainController::SetNewScene);
}

TerrainController* TerrainController::Find() { return gCurrent.get(); }

void TerrainController::Awake() {
  gCurrent = this;
  originMaxShowFront = maxShowTerrainFront;
  originMaxShowBack = maxShowTerrainBack;
  listShowTerrain.reserve(16);
}

void TerrainController::Start() {
  // ResetTerrain calls Start again while the pool link is missing, so this must stay harmless to
  // repeat.
  if (!poolTerrains && Modules::poolTerrains)
    poolTerrains = Modules::poolTerrains->GetComponentInChildren<CreatePoolTerrains>(true);
  originMaxShowFront = maxShowTerrainFront;
  originMaxShowBack = maxShowTerrainBack;
}

TerrainInformation* TerrainController::ShownChunk(std::size_t i) const {
  return i < listShowTerrain.size() ? InfoOf(listShowTerrain[i]) : nullptr;
}

void TerrainController::RestoreOrigins() {
  maxShowTerrainFront = originMaxShowFront;
  maxShowTerrainBack = originMaxShowBack;
}

void TerrainController::ClearShown() {
  // Parking hides the chunks but leaves them in the pool, and PlaceOne takes only hidden ones, so
  // a relaid track can use them again at once.
  for (auto& c : listShowTerrain)
    if (c) world::Park(*c);
  listShowTerrain.clear();
}

bool TerrainController::IsNormalScene(int scene) const {
  return std::find(listIndexScenesNormal.begin(), listIndexScenesNormal.end(), scene) != listIndexScenesNormal.end();
}

// Another normal scene than the one running; the one running when it is the only one.
int TerrainController::DrawOtherNormalScene(int current) {
  // Counts the candidates first, then walks to the drawn one, so each has the same chance without
  // building a list. With scenes 0, 1, 2 and current 1 there are two others; a pick of 1 passes 0,
  // skips 1 and returns 2.
  int others = 0;
  for (int s : listIndexScenesNormal)
    if (s != current) ++others;
  if (others == 0) return listIndexScenesNormal.empty() ? current : listIndexScenesNormal.front();
  int pick = bw::CurrentRandom().Range(0, others);
  for (int s : listIndexScenesNormal) {
    if (s == current) continue;
    if (pick-- == 0) return s;
  }
  return current;
}

void TerrainController::ResetTerrain() {
  if (!poolTerrains) Start();
  // Both speed timers are stopped first; otherwise an old UpdateSpeedMap chain would go on beside
  // the one started below and the speed would climb twice as fast.
  CancelInvoke("UpdateSpeedBack");
  CancelInvoke("UpdateSpeedMap");
  oldIndexScenesNow = -1;
  if (Modules::panelFakeCity) Modules::panelFakeCity->SetActive(true);
  RestoreOrigins();
  indexScenesNow = Modules::indexTypeTerrain;
  runCodeTerrain = Modules::indexRunTerrain;
  pointCodeTerrain = Modules::pointRunTerrain;
  listCodeTerrain = Modules::listCodeTerrain;
  runFront = 1;
  // A saved position the pool cannot honour starts scene 0 from its beginning.
  const auto* codes = poolTerrains ? poolTerrains->Codes(indexScenesNow) : nullptr;
  if (!codes || codes->empty() || runCodeTerrain < 0 || runCodeTerrain >= static_cast<int>(codes->size()) ||
      !std::isfinite(pointCodeTerrain)) {
    indexScenesNow = 0;
    runCodeTerrain = 0;
    pointCodeTerrain = 0;
    listCodeTerrain.clear();
  }
  ClearShown();
  // Only the first chunk gets handleSafe false; the ones laid after it get true.
  for (int i = 0; i < maxShowTerrainFront; ++i) AddNewTerrain(i != 0);
  Invoke("UpdateSpeedMap", timeChangeSpeed);
}

// Tries one slot and reports the outcome: placed, skipped when the slot has no chunk (the caller
// may try the next), or stopped when nothing more can be laid now.
TerrainController::Placement TerrainController::PlaceOne(bool handleSafe) {
  const auto* codes = poolTerrains ? poolTerrains->Codes(indexScenesNow) : nullptr;
  const auto* pool = poolTerrains ? poolTerrains->Pool(indexScenesNow) : nullptr;
  // Codes and pool are read by the same index below, so lists of different lengths are refused.
  if (!codes || !pool || codes->empty() || pool->size() != codes->size()) return Placement::stopped;
  const int n = static_cast<int>(codes->size());

  if (runCodeTerrain < 0) {
    // The bonus scene has run back to its first chunk: turn forward.
    runCodeTerrain = static_cast<int>(listShowTerrain.size());
    // Laid backwards, the list ends with chunk 0. If it holds 3, 2, 1, 0, its size 4 is the next
    // slot to lay, and reversing gives 0, 1, 2, 3 so that the back is again the end to build on.
    // The nested AddNewTerrain needs both changes and runFront 1 in place; the stopped result then
    // keeps the outer call from laying another chunk.
    std::reverse(listShowTerrain.begin(), listShowTerrain.end());
    CancelInvoke("UpdateSpeedBack");
    Modules::speedGame = oldSpeedGame;
    Modules::startBonusRoad = true;
    runFront = 1;
    AddNewTerrain(handleSafe);
    Modules::ShowMessageBonusRoad(2);
    return Placement::stopped;
  }
  if (runCodeTerrain >= n) {
    // With useBonus set the track is not looped: it runs out after its last chunk. Otherwise slot
    // 0 follows the last.
    if (Modules::useBonus) return Placement::stopped;
    runCodeTerrain = 0;
  }
  // The guided run loops over its first maxShowTerrainFront slots, 0 to 3 with the default of 4.
  if (Modules::gameGuide == "YES" && runCodeTerrain >= maxShowTerrainFront) runCodeTerrain = 0;

  int index = runCodeTerrain;
  // Only forward placement may swap the slot's own chunk for an alternative; backwards the slots
  // are laid as they stand.
  if (runFront > 0) {
    bw::GameObject* slot = (*pool)[static_cast<std::size_t>(runCodeTerrain)];
    TerrainInformation* slotInfo = InfoOf(slot);
    static const std::vector<std::string> kNone;
    const auto& alternatives = slotInfo ? slotInfo->listTerrainRan : kNone;
    int pick = -1;
    // Saved codes are used up one per forward placement, front first, which lays the saved track
    // again. "a;b" yields "a" and leaves "b". While codes remain there is no random draw, and a
    // code that is not among the alternatives leaves the slot's own chunk.
    if (!listCodeTerrain.empty()) {
      const auto cut = listCodeTerrain.find(';');
      const std::string first = listCodeTerrain.substr(0, cut);
      listCodeTerrain = cut == std::string::npos ? std::string() : listCodeTerrain.substr(cut + 1);
      for (std::size_t a = 0; a < alternatives.size(); ++a)
        if (alternatives[a] == first) {
          pick = static_cast<int>(a);
          break;
        }
    } else {
      const int r = bw::CurrentRandom().Range(0, 100);
      // percentRan is a chance out of 100: at 30, draws of 0 to 29 pick an alternative.
      if (!alternatives.empty() && slotInfo && r < slotInfo->percentRan)
        pick = bw::CurrentRandom().Range(0, static_cast<int>(alternatives.size()));
    }
    if (pick >= 0) {
      const std::string& wanted = alternatives[static_cast<std::size_t>(pick)];
      // Never an instance on the track, nor one of the next slots (seen cyclically).
      const int window = std::max(maxShowTerrainFront, 1);
      // Adding n keeps the remainder positive across the wrap. With n 10, slot 8 and window 4, j 1
      // gives 3 and is inside, j 2 gives 4 and is outside. Borrowing a chunk from inside would
      // leave it shown when its own turn comes, and placement would stop there.
      auto inWindow = [&](int j) { return ((j - runCodeTerrain) % n + n) % n < window; };
      auto usable = [&](int j) {
        return !inWindow(j) && (*codes)[static_cast<std::size_t>(j)] == wanted &&
               (*pool)[static_cast<std::size_t>(j)] && !Shown((*pool)[static_cast<std::size_t>(j)]);
      };
      // When no hidden copy of the wanted code is free, index still points at the slot's own
      // chunk.
      for (int k = 0; k < n; ++k) {
        if (usable(k)) {
          index = k;
          break;
        }
      }
    }
  }

  bw::GameObject* chunk = (*pool)[static_cast<std::size_t>(index)];
  if (!chunk) {
    runCodeTerrain += runFront > 0 ? 1 : -1;  // a code without a template: its slot is skipped
    return Placement::skipped;
  }
  if (Shown(chunk)) return Placement::stopped;  // still on the track: placed once it is recycled
  float z = pointCodeTerrain;
  // Positions are chunk centres, so neighbours lie half of each length apart. After a chunk of
  // length 40 at z 100, one of length 60 goes to 150 forwards or 50 backwards. An empty track
  // starts at pointCodeTerrain.
  if (!listShowTerrain.empty()) {
    bw::GameObject* last = listShowTerrain.back();
    z = ZOf(last) + static_cast<float>(runFront) * 0.5f * LengthOf(last) +
        static_cast<float>(runFront) * 0.5f * LengthOf(chunk);
  }
  chunk->transform().SetLocalPosition(bw::Vec3(0, 0, z));
  chunk->SetActive(true);
  if (auto* info = InfoOf(chunk)) info->Restart(handleSafe);
  listShowTerrain.emplace_back(chunk);
  runCodeTerrain += runFront > 0 ? 1 : -1;
  return Placement::placed;
}

void TerrainController::AddNewTerrain(bool handleSafe) {
  const auto* codes = poolTerrains ? poolTerrains->Codes(indexScenesNow) : nullptr;
  // One try more than there are slots: forward slots wrap round, so a pool with no chunk at all
  // would otherwise loop forever.
  const int attempts = codes ? static_cast<int>(codes->size()) + 1 : 1;
  for (int i = 0; i < attempts; ++i)
    if (PlaceOne(handleSafe) != Placement::skipped) return;
}

void TerrainController::SetNewScene(int indexScene) {
  if (Modules::panelFakeCity) Modules::panelFakeCity->SetActive(true);
  RestoreOrigins();
  if (runFront < 0) {
    // Left while the bonus scene still ran backwards: its ramp ends and the run's speed is back.
    CancelInvoke("UpdateSpeedBack");
    Modules::speedGame = oldSpeedGame;
  }
  // PlaceOne takes a negative slot as the sign to turn round, which would reverse the list and
  // reset the speed. Any other slot is carried over into the new scene.
  if (runCodeTerrain < 0) runCodeTerrain = 0;
  runFront = 1;
  ClearShown();
  int scene = indexScene;
  // The scene set aside by SetBonusScene wins over the argument, even one that is not negative,
  // and is used only once.
  if (oldIndexScenesNow != -1) {
    scene = oldIndexScenesNow;
    oldIndexScenesNow = -1;
  }
  if (scene < 0) scene = DrawOtherNormalScene(indexScenesNow);
  // A scene the pool does not hold would leave the track empty: the first normal one it
  // holds runs instead.
  if (poolTerrains && !poolTerrains->Codes(scene)) {
    scene = 0;
    for (int s : listIndexScenesNormal)
      if (poolTerrains->Codes(s)) {
        scene = s;
        break;
      }
  }
  indexScenesNow = scene;
  pointCodeTerrain = 0;
  listCodeTerrain.clear();
  for (int i = 0; i < maxShowTerrainFront; ++i) AddNewTerrain(true);
}

void TerrainController::SetBonusScene() {
  if (listIndexScenesBonus.empty()) return;
  if (Modules::panelFakeCity) Modules::panelFakeCity->SetActive(false);
  maxShowTerrainFront = originMaxShowFront + 1;
  maxShowTerrainBack = originMaxShowBack + 1;
  // Saved before anything is laid: a bonus scene with fewer chunks than maxShowTerrainBack turns
  // forward within the loop below, and PlaceOne then restores this speed.
  oldSpeedGame = Modules::speedGame;
  Modules::speedGame = 0;
  runFront = -1;
  ClearShown();
  oldIndexScenesNow = indexScenesNow;
  indexScenesNow = listIndexScenesBonus[static_cast<std::size_t>(
      bw::CurrentRandom().Range(0, static_cast<int>(listIndexScenesBonus.size())))];
  const auto* codes = poolTerrains ? poolTerrains->Codes(indexScenesNow) : nullptr;
  // Starts at the last slot, so the backward run ends at slot 0.
  runCodeTerrain = codes ? static_cast<int>(codes->size()) - 1 : 0;
  pointCodeTerrain = 0;
  listCodeTerrain.clear();
  for (int i = 0; i < maxShowTerrainBack; ++i) AddNewTerrain(true);
  // A short bonus scene may already have turned forward: then there is no ramp to run.
  if (runFront < 0) Invoke("UpdateSpeedBack", Modules::timeShowChest);
}

void TerrainController::UpdateSpeedMap() {
  if (Modules::statusGame == StatusGame::play) {
    // Past the limit the speed is clamped and the timer is not renewed, which ends the ramp.
    // Outside play the speed stays as it is but the timer goes on, so the ramp resumes with the
    // run.
    if (Modules::speedGame > Modules::maxSpeedGame) {
      Modules::speedGame = Modules::maxSpeedGame;
      return;
    }
    Modules::speedGame += stepSpeedMove;
  }
  Invoke("UpdateSpeedMap", timeChangeSpeed);
}

void TerrainController::UpdateSpeedBack() {
  if (runFront > 0) return;
  // From 0 the speed takes 14 steps to pass 10 (13 give 9.75, 14 give 10.5), about 3.25 seconds
  // after the first, unless the track turns forward earlier.
  Modules::speedGame += 0.75f;
  if (Modules::speedGame < 10) Invoke("UpdateSpeedBack", 0.25f);
}

void TerrainController::GetListCodeTerrainNow() {
  // Text already in the list needs a separator before the first new code; chunks without a record
  // add neither code nor separator.
  bool first = listCodeTerrain.empty();
  for (auto& c : listShowTerrain) {
    auto* info = InfoOf(c);
    if (!info) continue;
    if (!first) listCodeTerrain += ';';
    listCodeTerrain += info->codeTerrain;
    first = false;
  }
}

// Works out a position from which the track can be laid again, moving away from chunks that lack
// supportMenu. The chunk codes are not in the result but are left in listCodeTerrain. Outside the
// normal scenes it returns zeros and leaves that string alone.
bw::Vec4 TerrainController::GetPointRunTerrain() {
  if (!IsNormalScene(indexScenesNow)) return bw::Vec4(0);
  const auto* codes = poolTerrains ? poolTerrains->Codes(indexScenesNow) : nullptr;
  const auto* pool = poolTerrains ? poolTerrains->Pool(indexScenesNow) : nullptr;
  float x = static_cast<float>(indexScenesNow);
  float w = 0;
  if (Modules::mainCharacter) w = RunLinks::HeroGroundNear();
  listCodeTerrain.clear();
  // The next slot less the number shown is the slot of the first shown chunk. With next slot 2, 4
  // shown and 10 slots, -2 becomes 8 (slots 8, 9, 0, 1 are out); in the guided run, which loops
  // over 4, it becomes 2.
  float y = static_cast<float>(runCodeTerrain - maxShowTerrainFront);
  if (y < 0) {
    if (Modules::gameGuide == "YES")
      y += static_cast<float>(maxShowTerrainFront);
    else
      y += codes ? static_cast<float>(codes->size()) : 0.0f;
  }
  if (listShowTerrain.size() >= 2) {
    const int r = bw::RoundToInt(y);
    TerrainInformation* first = InfoOf(listShowTerrain[0]);
    TerrainInformation* second = InfoOf(listShowTerrain[1]);
    // The first chunk cannot stand behind the menu, so the nearest earlier slot that can is
    // returned, at z 0 and without codes. With none the slot is -1, which ResetTerrain, if given
    // it, answers with scene 0.
    if (first && !first->supportMenu) {
      int found = -1;
      if (pool)
        for (int j = std::min(r - 1, static_cast<int>(pool->size()) - 1); j >= 0; --j) {
          auto* info = InfoOf((*pool)[static_cast<std::size_t>(j)]);
          if (info && info->supportMenu) {
            found = j;
            break;
          }
        }
      return bw::Vec4(x, static_cast<float>(found), 0, 0);
    }
    // The next chunk is unfit for the menu and its near edge is closer than destanShowMore to the
    // origin: with length 40 and the default 15, its centre is below 35. The first chunk is then
    // given at z 0 instead of its real place.
    if (first && second && !second->supportMenu &&
        ZOf(listShowTerrain[1]) < 0.5f * second->lengthTerrain + destanShowMore) {
      GetListCodeTerrainNow();
      return bw::Vec4(x, static_cast<float>(r), 0, 0);
    }
  }
  const float z = listShowTerrain.empty() ? 0.0f : ZOf(listShowTerrain[0]);
  GetListCodeTerrainNow();
  return bw::Vec4(x, y, z, w);
}

void TerrainController::ShowScore() {
  const long long rounded = bw::RoundToInt64(Modules::scorePlayer);
  // The text is rebuilt only when the whole number changes or the label has been emptied. Scores
  // are padded to seven digits, 1234 as 0001234, and longer ones are not cut.
  if (rounded == shownScore_ && Modules::textScorePlay && !Modules::textScorePlay->text.empty()) return;
  shownScore_ = rounded;
  if (!Modules::textScorePlay) return;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%07lld", rounded);
  Modules::textScorePlay->text = buf;
}

void TerrainController::LateUpdate() {
  // A chunk destroyed by someone else leaves the track rather than being touched.
  std::erase_if(listShowTerrain, [](const ObjectLink& c) { return !c; });
  if (Modules::statusGame == StatusGame::over && !Modules::runGameOverEffect) {
    if (listShowTerrain.empty()) return;
    // The start position is taken once, on the first frame of the effect, since the loop below
    // changes it.
    if (!Modules::getPointFirst) {
      Modules::getPointFirst = true;
      pointFirst = ZOf(listShowTerrain[0]);
    }
    for (auto& c : listShowTerrain) {
      bw::Vec3 p = c->transform().localPosition();
      // Moves by a fixed amount per frame, not per second. With the defaults of 0.25 and 3 it
      // takes 13 frames, as the distance has to be exceeded.
      p.z += speedEffect;
      c->transform().SetLocalPosition(p);
    }
    if (ZOf(listShowTerrain[0]) > pointFirst + distanEffect) Modules::runGameOverEffect = true;
    return;
  }
  if (Modules::statusGame != StatusGame::play && Modules::statusGame != StatusGame::bonusEffect) return;
  // While the bonus panel is up the track stands still until runAffterDownBonus is set.
  if (Shown(Modules::panelBGEffectBonus) && !Modules::runAffterDownBonus) return;
  if (listShowTerrain.empty()) return;

  // At game speed 1 and a speedAddMoreUse of 1, a frame of 1/60 second moves 0.75 units and one of
  // 1/30 second 1.5, so the pace does not depend on the frame rate.
  const float step =
      numEditSpeed * Modules::speedGame * Modules::speedAddMoreUse * world().time().deltaTime * kFramesPerSecond;
  const float move = step * static_cast<float>(runFront);
  for (auto& c : listShowTerrain) {
    bw::Vec3 p = c->transform().localPosition();
    p.z -= move;
    c->transform().SetLocalPosition(p);
  }

  bw::GameObject* first = listShowTerrain.front();
  // Forwards, the first chunk goes once its far edge is destanShowMore behind the origin: length
  // 40 and distance 15 give z -35. Backwards, the rearmost chunk decides: when its centre comes up
  // to -15 another is needed behind it, and the first, farthest ahead, is given up.
  const bool recycle = runFront > 0 ? ZOf(first) <= -0.5f * LengthOf(first) - destanShowMore
                                    : ZOf(listShowTerrain.back()) >= -destanShowMore;
  if (recycle) {
    // Parked before the refill, because PlaceOne stops at a chunk that is still shown and may need
    // this very one.
    world::Park(*first);
    listShowTerrain.erase(listShowTerrain.begin());
    AddNewTerrain(true);
  }

  // The backward bonus run and the guided run earn no distance score. runFront is read again here
  // because the refill may just have turned the track.
  if (Modules::gameGuide != "YES" && runFront > 0) {
    Modules::scorePlayer += step * pointBySpeed * static_cast<float>(Modules::xPointPlayer);
    ShowScore();
  }
  if (Shown(Modules::panelHighScoreNow)) UpdateHighScoreTarget();
}

namespace {
bw::GameObject* PanelChild(const char* name) {
  bw::GameObject* panel = Modules::panelHighScoreNow;
  return panel ? panel->FindDescendant(name) : nullptr;
}
std::shared_ptr<bw::Sprite> PanelAvatar() {
  bw::GameObject* o = PanelChild("Avatar");
  auto* image = o ? o->GetComponent<bw::Image>() : nullptr;
  return image ? image->sprite : nullptr;
}
bw::Text* PanelLabel() {
  bw::GameObject* o = PanelChild("TextHighScore");
  return o ? o->GetComponent<bw::Text>() : nullptr;
}
}  // namespace

// Shows the distance to the target score and, once it is reached, moves on to the next rival. The
// three lists run in parallel and are used from the back: the last entry is the one dropped, the
// one before it becomes the new target. The caller has checked that the panel is shown, so it is
// used here without a null test.
void TerrainController::UpdateHighScoreTarget() {
  if (Modules::scorePlayer < Modules::totalScoreNow) {
    const long long diff = bw::RoundToInt64(Modules::totalScoreNow - Modules::scorePlayer);
    if (diff != shownTarget_ && Modules::textHighScore) {
      shownTarget_ = diff;
      Modules::textHighScore->text = std::to_string(diff);
    }
    return;
  }
  // Forgets the number shown, so the next distance is written even if it happens to be the same.
  shownTarget_ = -1;
  auto& scores = Modules::fbHighScore;
  auto& names = Modules::fbNameEnemy;
  auto& avatars = Modules::fbAvatarEnemy;
  if (scores.empty() || names.empty() || avatars.empty()) {
    CreateEffectAvatar(PanelAvatar(), AllLanguages::playHighScore[Modules::indexLanguage]);
    Modules::panelHighScoreNow->SetActive(false);
    return;
  }
  bw::Text* label = PanelLabel();
  // Has to run before the panel is changed, as it takes the picture and name of the rival just
  // passed from there.
  CreateEffectAvatar(PanelAvatar(), label ? label->text : std::string());
  const std::size_t n = std::min({scores.size(), names.size(), avatars.size()});
  if (n < 2) {
    Modules::panelHighScoreNow->SetActive(false);
  } else {
    if (bw::GameObject* o = PanelChild("Avatar"))
      if (auto* image = o->GetComponent<bw::Image>()) image->sprite = Modules::iconAvatarNull;
    // The address is passed by value, so the waiting routine keeps its own copy after avatars
    // drops entries below.
    StartCoroutine(LoadImage(avatars[n - 2]));
    if (label) {
      std::string upper = names[n - 2];
      // The cast matters for bytes above 127: a negative char is not a valid argument to toupper.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      label->text = upper;
    }
    Modules::totalScoreNow = scores[n - 2];
  }
  scores.pop_back();
  names.pop_back();
  avatars.pop_back();
}

void TerrainController::CreateEffectAvatar(std::shared_ptr<bw::Sprite> newSprite, const std::string& newName) {
  const float now = static_cast<float>(world().time().time);
  // At most one effect per 0.2 seconds. The test for a time above 0 lets the first one through
  // even at the very start of the clock.
  if (now - oldTimeEffect < 0.2f && oldTimeEffect > 0) return;
  oldTimeEffect = now;
  if (!effectAvatar) return;
  bw::GameObject* copy = world().Instantiate(*effectAvatar, nullptr, false);
  copy->SetParent(containEffectAvatar.get(), false);
  copy->SetActive(true);
  if (bw::GameObject* a = copy->FindDescendant("Avatar"))
    if (auto* image = a->GetComponent<bw::Image>()) image->sprite = std::move(newSprite);
  if (bw::GameObject* t = copy->FindDescendant("TextHighScore"))
    if (auto* text = t->GetComponent<bw::Text>()) text->text = newName;
  world().Destroy(copy, 1.0f);
}

bw::Routine TerrainController::LoadImage(std::string url) {
  const float now = static_cast<float>(world().time().time);
  // A second call within 0.2 seconds ends here, and the picture already on the panel stays.
  if (now - oldTimeLoad < 0.2f && oldTimeLoad > 0) co_return;
  oldTimeLoad = now;
  std::shared_ptr<bw::WebRequest> request = bw::Web().Get(url);
  while (!request->IsDone()) co_await bw::Seconds{0.1f};
  // The address "Null" is requested like any other, but its answer is not used.
  if (!request->HasError() && url != "Null") {
    bw::ImageResult image = bw::DecodeImage(request->Bytes());
    if (image.texture) {
      // Cuts out a region of at most 128 by 128 pixels instead of scaling: a 300 by 200 picture
      // shows only part, a 64 by 64 one all of it.
      const int w = std::min(image.texture->Width(), 128);
      const int h = std::min(image.texture->Height(), 128);
      auto sprite = bw::Sprite::Create(image.texture, bw::PixelRect{0, 0, w, h}, bw::Vec2(0, 0));
      // Looked up only after the wait, because the panel may have changed or gone during the
      // download.
      if (bw::GameObject* o = PanelChild("Avatar"))
        if (auto* img = o->GetComponent<bw::Image>()) img->sprite = sprite;
    }
  }
  request->Release();
}
