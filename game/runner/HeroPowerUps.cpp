// Pickups and power-ups: counters, timed power-ups with their look and panel, flights,
// mission items, challenge letters and the hoverboard that absorbs a crash.
#include <algorithm>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/PanelShowUseItem.h"
#include "game/localisation/AllLanguages.h"
#include "game/runner/HeroController.h"
#include "game/runner/RunnerCalls.h"
#include "game/world/BarrierController.h"
#include "game/world/HighItemsController.h"
#include "game/world/ItemInformation.h"

namespace {

// An index outside listIconItem gives a null sprite instead of reading past the end of the list.
// With five icons, Icon(5) is null and Icon(4) is the last one.
SpriteRef Icon(int index) {
  if (index < 0 || index >= static_cast<int>(Modules::listIconItem.size())) return nullptr;
  return Modules::listIconItem[static_cast<std::size_t>(index)];
}

// The hero is looked up through its link on each call, so the result can be null and callers have
// to test it before use.
bw::Transform* HeroTransform() {
  bw::GameObject* hero = Modules::mainCharacter.get();
  return hero ? &hero->transform() : nullptr;
}

void RemoveModel(const char* name) {
  if (auto* t = HeroTransform()) Modules::RemoveModelUseItem(t, name);
}

void SetText(const TextLink& link, const std::string& value) {
  if (auto* t = link.get()) t->SetPlainText(value);
}

}  // namespace

// Cases that return early leave their object active and skip the shared tail. Cases that break go
// on to that tail, which plays the pickup effect, resets the item, hides it and then applies it
// through RunFunctionItem.
void HeroController::OnTriggerEnter(bw::Collider& other) {
  if (Modules::statusGame != StatusGame::play || onlyShowMenu > 0) return;
  bw::GameObject& obj = other.gameObject();
  auto* item = obj.GetComponent<ItemInformation>();
  if (!item) return;
  const TypeItems kind = item->typeItem;
  const bw::Vec3 itemPos = obj.transform().position();
  switch (kind) {
    case TypeItems::trampoline:
    // Moves the hero onto the item first, so the launch or the bonus road starts from the item's
    // position and not from the edge of its trigger.
    case TypeItems::roadBonus: transform().SetPosition(itemPos); break;
    case TypeItems::balloon:
      TakeBalloon(obj);
      RunFunctionItem(kind, itemPos.x, false);
      return;
    case TypeItems::challenge:
      // RunFunctionItem receives only the kind of item, so the letter and its place in the word
      // are left in these fields for ChallengeLetter to read. They must be set before the call at
      // the end.
      valueChallenge = item->valueText;
      indexChallenge = item->indexText;
      break;
    case TypeItems::nextGate:
      // A gate with a follow point is handled wholly by TakeGate. One without a point goes to
      // RunFunctionItem, where nextGate does nothing.
      if (bw::GameObject* point = item->pointFllow.get()) {
        TakeGate(obj, point, 0.5f);
        return;
      }
      RunFunctionItem(kind, itemPos.x, false);
      return;
    case TypeItems::startTunner:
      // The tunnel's two triggers work as a pair: the start blocks the hoverbike and the end
      // allows it again. Both return before the tail, so the triggers are neither reset nor
      // hidden.
      Modules::SetAllowHoverbike(false);
      return;
    case TypeItems::endTunner:
      Modules::SetAllowHoverbike(true);
      return;
    default: break;
  }
  if (kind == TypeItems::coin) {
    // A coin counts as hidden when it has a child and the first one is inactive. A coin with no
    // children counts as visible.
    const bool hiddenCoin = obj.childCount() > 0 && !obj.GetChild(0)->activeSelf();
    if (!item->IsPulled() && !hiddenCoin)
      if (auto* effects = HighItemsController::Find()) effects->PlayEffectEatCoins(itemPos);
    // A pulled coin is counted by the pull; a hidden one is not there yet.
    if (item->IsPulled() || hiddenCoin) return;
  } else {
    if (auto* effects = HighItemsController::Find()) effects->PlayEffectEatItems(itemPos);
  }
  item->ResetItem();
  // Trampolines and bonus roads stay in the scene after use, while the other items that get this
  // far disappear.
  if (kind != TypeItems::trampoline && kind != TypeItems::roadBonus) obj.SetActive(false);
  RunFunctionItem(kind, itemPos.x, false);
}

// Applies one item by kind. pointXItems matters only to items that pass on a lane position, such
// as the flights, and useBuy only to scoreBooster.
void HeroController::RunFunctionItem(TypeItems codeItem, float pointXItems, bool useBuy) {
  bw::Transform* hero = HeroTransform();
  // The name is the key that later finds the model again, so it must match the one given to
  // RemoveModel. If the hero already carries a descendant of that name nothing is added, so a
  // second magnet does not stack a second model.
  auto attach = [&](const ObjectLink& model, const char* name) {
    if (!hero || !model) return;
    if (hero->gameObject().FindDescendant(name)) return;
    Modules::SetModelUseItem(hero, codeBody, model.get(), name, true);
  };
  switch (codeItem) {
    case TypeItems::coin:
      Modules::coinPlayer += 1;
      SetText(Modules::textCoinPlay, std::to_string(Modules::coinPlayer));
      break;
    case TypeItems::key:
      Modules::totalKey += 1;
      Modules::SaveKey();
      break;
    case TypeItems::sneaker:
      attach(Modules::itemShoeLeft, "ShoeLeft");
      attach(Modules::itemShoeRight, "ShoeRight");
      Modules::usePower = true;
      Modules::SetPanelShowItem(TypeItems::sneaker, Icon(1));
      break;
    case TypeItems::magnet:
      attach(Modules::itemMagnet, "Magnet");
      Modules::useMagnet = true;
      Modules::SetPanelShowItem(TypeItems::magnet, Icon(2));
      SetAniAddMagnet();
      break;
    case TypeItems::jetpack:
      attach(Modules::itemRocket, "Rocket");
      SetLaneFollowItem(pointXItems);
      Modules::distanceEnemy = 2;
      // The flag goes up before SetAniAddRocket, which ends a running cable flight. SetAniAddCable
      // does the reverse, so the two flights do not stay on together.
      Modules::useRocket = true;
      Modules::SetPanelShowItem(TypeItems::jetpack, Icon(3));
      CreateEffectItemFly(1);
      SetAniAddRocket();
      JumpHero();
      break;
    case TypeItems::trampoline:
      SetLaneFollowItem(pointXItems);
      Modules::distanceEnemy = 2;
      Modules::useJumper = true;
      // The trampoline flies at three quarters of the rocket's boost: were speedAddUseRocket 4,
      // speedAddMoreUse would become 3.
      CreateEffectItemFly(0.75f);
      SetAniAddJumper();
      JumpHero();
      break;
    case TypeItems::xpoint:
      // Doubles the multiplier only if no doubling is running, and remembers the amount added.
      // From 5, numberXpoint is 5 and the multiplier 10; a second pickup leaves both alone, where
      // a second doubling would give 20 and lose the amount to take back.
      if (!Modules::useXPoint) {
        Modules::numberXpoint = Modules::xPointPlayer;
        Modules::xPointPlayer = 2 * Modules::xPointPlayer;
        Modules::ShowPanelEffectAddPoint(Modules::numberXpoint, {0, 0, 0}, Modules::containEffectAddPoint.get(), 0.3f);
        Invoke("UpdateXPoint", 0.3f);
      }
      Modules::useXPoint = true;
      Modules::SetPanelShowItem(TypeItems::xpoint, Icon(4));
      break;
    case TypeItems::hoverboard:
      // Stock is capped: at maxHoverboard a further pickup leaves the count where it is. Boosters
      // and head starts below follow the same rule.
      Modules::totalSkis = std::min(Modules::totalSkis + 1, Modules::maxHoverboard);
      Modules::SaveSkis();
      break;
    case TypeItems::scoreBooster:
      // A booster that was picked up goes into the saved stock. With useBuy set it raises the
      // multiplier by 1 at once and the stock is not touched here.
      if (!useBuy) {
        Modules::totalScoreBooster = std::min(Modules::totalScoreBooster + 1, Modules::maxScorebooster);
        Modules::SaveScoreBooster();
      } else {
        Modules::xPointPlayer += 1;
        Modules::ShowPanelEffectAddPoint(1, {0, 0, 0}, Modules::containEffectAddPoint.get(), 0.3f);
        Invoke("UpdateXPoint", 0.3f);
      }
      break;
    case TypeItems::headStart:
      Modules::totalHeadStart = std::min(Modules::totalHeadStart + 1, Modules::maxHeadstart);
      Modules::SaveHeadStart();
      break;
    case TypeItems::mysteryBox: Modules::totalMysteryBox += 1; break;
    case TypeItems::hoverbike:
      attach(Modules::itemCable, "Cable");
      SetLaneFollowItem(pointXItems);
      Modules::distanceEnemy = 2;
      Modules::useCable = true;
      Modules::SetPanelShowItem(TypeItems::hoverbike, Icon(5));
      CreateEffectItemFly(1);
      SetAniAddCable();
      JumpHero();
      break;
    case TypeItems::balloon: StartBalloon(pointXItems); break;
    case TypeItems::missions: MissionItem(); break;
    case TypeItems::challenge: ChallengeLetter(); break;
    case TypeItems::roadBonus: StartBonusRoad(pointXItems); break;
    case TypeItems::boxBonus: BonusBox(); break;
    case TypeItems::nextGate:
    case TypeItems::startTunner:
    case TypeItems::endTunner: break;
  }
}

// The equality test pays the reward only on the pickup that reaches the total. With a total of 3,
// the third item pays; a fourth finds dataMissionsUse empty, unless it was refilled, and does
// nothing.
void HeroController::MissionItem() {
  Modules::runItemMissions += 1;
  if (Modules::runItemMissions == Modules::totalItemMissions) {
    Modules::newMissions = false;
    // The finished mission is copied and saved as the old one before the current data is cleared;
    // the other order would store an empty mission.
    Modules::dataMissionsOld = Modules::dataMissionsUse;
    Modules::SaveDataMissionsOld();
    Modules::dataMissionsUse.clear();
    Modules::SaveDataMissions();
    if (Modules::panelMissions) Modules::panelMissions->SetActive(false);
    Modules::BonusMissionsChallenge(Modules::indexBonusMissions, "", Modules::totalBonusMissions, {0, 0, 0});
  } else if (!Modules::dataMissionsUse.empty()) {
    Modules::UpdateValueMissions();
    if (Modules::panelMissions) Modules::panelMissions->SetActive(true);
  }
}

void HeroController::ChallengeLetter() {
  // Letters count only in order: the index must equal the number already collected. With two
  // letters held only index 2 is accepted, so repeats and letters from further on change nothing.
  if (indexChallenge != static_cast<int>(Modules::listTextColect.size())) return;
  Modules::listTextColect.push_back(valueChallenge);
  if (Modules::listTextColect.size() == Modules::listTextRequire.size()) {
    Modules::newChallenge = false;
    Modules::dataChallengeOld = Modules::dataChallengeUse;
    Modules::SaveDataChallengeOld();
    Modules::dataChallengeUse.clear();
    Modules::SaveDataChallenge();
    if (Modules::panelChallenge) Modules::panelChallenge->SetActive(false);
    Modules::BonusMissionsChallenge(Modules::indexBonusChallenge, "", Modules::totalBonusChallenge, {0, 0, 0});
  } else if (!Modules::dataChallengeUse.empty()) {
    Modules::UpdateValueChallenge();
    if (Modules::panelChallenge) Modules::panelChallenge->SetActive(true);
    // The method is named by a string, so the two must be changed together. The other Invoke calls
    // depend on this as well.
    Invoke("AudoHideChallenge", 2);
  }
}

// Both values are set from fixed bases and not from their current state, so calling this twice
// neither speeds the hero up further nor widens the collider beyond 2 * originScaleX.
void HeroController::CreateEffectItemFly(float speedMore) {
  Modules::speedAddMoreUse = Modules::speedAddUseRocket * speedMore;
  runner_calls::PlayParticles(Modules::parSpeedFly.get());
  if (myCollider) {
    bw::Vec3 s = myCollider->transform().localScale();
    s.x = 2 * originScaleX;
    myCollider->transform().SetLocalScale(s);
  }
}

// Undoes CreateEffectItemFly without checking whether another flight is still on. A caller that
// swaps one flight for another has to put the effect back, as SetAniAddJumper does.
void HeroController::RemoveEffectItemFly() {
  Modules::speedAddMoreUse = 1;
  runner_calls::StopParticles(Modules::parSpeedFly.get());
  if (myCollider) {
    bw::Vec3 s = myCollider->transform().localScale();
    s.x = originScaleX;
    myCollider->transform().SetLocalScale(s);
  }
}

void HeroController::RemoveProgress(TypeItems codeItem) {
  bw::GameObject* contain = Modules::containMesItems.get();
  if (!contain) return;
  std::vector<PanelShowUseItem*> panels;
  // The panels are gathered before any is removed, so the loop does not walk the children while
  // they change. Every panel of the given kind is closed, not just the first.
  contain->GetComponentsInChildren(panels, true);
  for (auto* p : panels)
    if (p->codeItemNow == codeItem) p->RemovePanel(true);
}

void HeroController::SetAniAddRocket() {
  RemoveProgress(TypeItems::hoverbike);
  if (auto* t = HeroTransform()) skisHide = Modules::HideModelUseItem(t, "Skis");
  // The cable is dropped by hand and not through RemoveCableItem, whose RemoveEffectItemFly would
  // cancel the speed and width that CreateEffectItemFly has just set for the rocket.
  if (Modules::useCable) {
    Modules::useCable = false;
    RemoveModel("Cable");
  }
  Modules::useJumper = false;
  // An active magnet selects the combined clip, so the hero keeps the magnet pose in flight.
  typeAniRun = Modules::useMagnet ? TypeAniRun::runRocketMagnet : TypeAniRun::runRocket;
  PlayRunClip();
}

void HeroController::SetAniAddCable() {
  RemoveProgress(TypeItems::jetpack);
  if (auto* t = HeroTransform()) skisHide = Modules::HideModelUseItem(t, "Skis");
  if (Modules::useRocket) {
    Modules::useRocket = false;
    RemoveModel("Rocket");
  }
  Modules::useJumper = false;
  typeAniRun = Modules::useMagnet ? TypeAniRun::runCableMagnet : TypeAniRun::runCable;
  PlayRunClip();
}

void HeroController::SetAniAddJumper() {
  RemoveProgress(TypeItems::jetpack);
  RemoveProgress(TypeItems::hoverbike);
  if (auto* t = HeroTransform()) skisHide = Modules::HideModelUseItem(t, "Skis");
  // The trampoline's own flag is already on: keep the flight effect it just started.
  const float speed = Modules::speedAddMoreUse;
  // Passing false skips the fall clip, since the jumper clip takes over below.
  if (Modules::useCable) RemoveCableItem(false);
  if (Modules::useRocket) RemoveRocketItem(false);
  // Either removal above sets the multiplier to 1. A trampoline boost of 3 taken during a rocket
  // flight would drop to 1 without this line. The collider width and the particles are restored
  // next for the same reason.
  Modules::speedAddMoreUse = speed;
  if (myCollider) {
    bw::Vec3 s = myCollider->transform().localScale();
    s.x = 2 * originScaleX;
    myCollider->transform().SetLocalScale(s);
  }
  runner_calls::PlayParticles(Modules::parSpeedFly.get());
  typeAniRun = TypeAniRun::runJumper;
  CallAniNew(aniRunJumper, TypeAniRun::runJumper, false, 1, 0, -1);
  ResetDown(false, false);
}

// There is no model to remove, because RunFunctionItem attaches none for the trampoline.
void HeroController::RemoveJumperItem(bool setAni) {
  Modules::useJumper = false;
  if (setAni) SetAniRemoveJumperRocketCable();
  RemoveEffectItemFly();
}

void HeroController::RemoveRocketItem(bool setAni) {
  Modules::useRocket = false;
  RemoveModel("Rocket");
  if (setAni) SetAniRemoveJumperRocketCable();
  RemoveEffectItemFly();
}

void HeroController::RemoveCableItem(bool setAni) {
  Modules::useCable = false;
  RemoveModel("Cable");
  if (setAni) SetAniRemoveJumperRocketCable();
  RemoveEffectItemFly();
}

// Picks the fall clip from the run type still in force, so it must run before typeAniRun changes.
// The magnet variants, such as runRocketMagnet, match no branch and go straight to
// SetAniAfterFall, as does a flight whose fall clip is not set.
void HeroController::SetAniRemoveJumperRocketCable() {
  if (aniFallRocket && typeAniRun == TypeAniRun::runRocket)
    CallAniNew(aniFallRocket, TypeAniRun::fallRocket, false, 1, 0, -1);
  else if (aniFallJumper && typeAniRun == TypeAniRun::runJumper)
    CallAniNew(aniFallJumper, TypeAniRun::fallJumper, false, 1, 0, -1);
  else if (aniFallCable && typeAniRun == TypeAniRun::runCable)
    CallAniNew(aniFallCable, TypeAniRun::fallCable, false, 1, 0, -1);
  SetAniAfterFall();
}

void HeroController::RemovePowerItem() {
  Modules::usePower = false;
  RemoveModel("ShoeLeft");
  RemoveModel("ShoeRight");
}

void HeroController::RemoveMagnetItem(bool setAni) {
  Modules::useMagnet = false;
  RemoveModel("Magnet");
  if (setAni) SetAniRemoveMagnet();
}

void HeroController::RemoveXPointItem() {
  if (Modules::useXPoint) {
    // Subtracts the remembered amount instead of halving, so boosters used meanwhile survive: 5
    // doubled to 10 and raised to 11 comes back to 6. The flag guards against subtracting twice.
    Modules::xPointPlayer -= Modules::numberXpoint;
    SetText(Modules::textXPointPlay, "x" + std::to_string(Modules::xPointPlayer));
  }
  Modules::useXPoint = false;
}

void HeroController::RemoveSkisItem(bool setAni) {
  Modules::useSkis = false;
  RemoveModel("Skis");
  // skisNow points at the model just removed, so it must not outlive it.
  skisNow = nullptr;
  if (setAni) SetAniRemoveSkis();
}

// Reads the multiplier when the delayed call fires, so a change made during the wait is shown too.
void HeroController::UpdateXPoint() { SetText(Modules::textXPointPlay, "x" + std::to_string(Modules::xPointPlayer)); }

void HeroController::AudoHideChallenge() {
  if (Modules::panelChallenge) Modules::panelChallenge->SetActive(false);
}

void HeroController::RemoveGuide() {
  if (Modules::panelGameGuide) Modules::panelGameGuide->SetActive(false);
  runner_calls::ShowMissionsChallenge();
}

void HeroController::UseSkis() {
  // Requiring at least one board in stock keeps the decrement below from taking totalSkis under
  // zero.
  if (Modules::statusGame != StatusGame::play || Modules::useBonus || !CheckAniAllowSkis() || Modules::totalSkis < 1)
    return;
  if (Modules::gameGuide == "YES") {
    // Using the board at step 4 completes that lesson. With no head start in stock the guide ends
    // and is saved as done; otherwise it moves on to the hoverbike and enables the components of
    // its icon.
    if (Modules::stepGuide == 4) {
      Modules::stepGuide = 5;
      if (Modules::totalHeadStart < 1) {
        runner_calls::SetGuideText(AllLanguages::playBeginMove[Modules::indexLanguage]);
        Modules::gameGuide = "NO";
        Modules::SaveGameGuide();
        Invoke("RemoveGuide", 1);
      } else {
        Modules::SetAllowHoverbike(true);
        runner_calls::SetGuideText(AllLanguages::playUseHoverbike[Modules::indexLanguage]);
        if (bw::GameObject* panel = Modules::panelGameGuide.get())
          if (auto* icon = panel->transform().Find("IconItemBuy"))
            for (auto& c : icon->gameObject().components()) c->SetEnabled(true);
      }
    }
    // Tests gameGuide again because the block above may just have ended the guide. While it still
    // runs, the board works only at step 5, which step 4 has become by now.
    if (Modules::gameGuide == "YES" && Modules::stepGuide != 5) return;
  }
  Modules::PlayAudioClipFree(Modules::audioUpSkis, false);
  Modules::SetPanelShowItem(TypeItems::hoverboard, Icon(0));
  Modules::useSkis = true;
  Modules::totalSkis -= 1;
  Modules::SaveSkis();
  if (bw::Transform* hero = HeroTransform(); hero && mySkis)
    skisNow = Modules::SetModelUseItem(hero, codeBody, mySkis.get(), "Skis", true);
  if (aniCallSkis) {
    // Only the plain and magnet runs switch to their board versions; any other run type is left as
    // it is. The call clip plays in either case.
    if (typeAniRun == TypeAniRun::runMagnet) typeAniRun = TypeAniRun::runSkisMagnet;
    else if (typeAniRun == TypeAniRun::runNormal) typeAniRun = TypeAniRun::runSkis;
    CallAniNew(aniCallSkis, TypeAniRun::callSkis, false, 1, 0, -1);
  } else {
    RemoveSpeedSlow();
    // Without a call clip the board's run clip is the run clip itself: it loops.
    if (typeAniRun == TypeAniRun::runMagnet) {
      typeAniRun = TypeAniRun::runSkisMagnet;
      CallAniNew(aniRunSkisMagnet, TypeAniRun::runSkisMagnet, true, 1, Modules::moreSpeedAni, Modules::maxSpeedAni);
    } else if (typeAniRun == TypeAniRun::runNormal) {
      typeAniRun = TypeAniRun::runSkis;
      CallAniNew(aniRunSkis, TypeAniRun::runSkis, true, 1, Modules::moreSpeedAni, Modules::maxSpeedAni);
    }
  }
  ResetDown(false, false);
}

// Called to survive a crash on the board: clears what is around the hero, closes the board's panel
// and sets him running again, so he does not hit the same barrier at once.
void HeroController::RebornSkis() {
  runner_calls::PlayParticles(Modules::parSkisCollider.get());
  Modules::PlayAudioClipFree(Modules::audioParColSkis, false);
  bw::GameObject* hero = Modules::mainCharacter.get();
  auto* physics = bw::PhysicsWorld::Current();
  if (hero && physics) {
    // The radius grows with game speed, as a faster hero reaches the next barrier sooner: a
    // rangeReborn of 10 at speed 1.5 clears 15.
    for (bw::Collider* c : physics->OverlapSphere(hero->transform().position(), Modules::rangeReborn * Modules::speedGame)) {
      bw::GameObject& obj = c->gameObject();
      if (auto* info = obj.GetComponent<BarrierInformation>()) {
        // The collider may be just one part of a barrier, so the whole parent is reset and hidden.
        // Barriers marked neverDestroy, or without a parent, stay in place.
        if (info->parentBarrier && !info->neverDestroy) {
          if (auto* barrier = info->parentBarrier->GetComponent<BarrierController>()) barrier->ResetBarrier();
          info->parentBarrier->SetActive(false);
        }
      } else if (auto* item = obj.GetComponent<ItemInformation>()) {
        const TypeItems k = item->typeItem;
        // Gates and tunnel triggers must survive the clearing. If an endTunner were hidden, the
        // hero would not touch it and the hoverbike would stay blocked after the tunnel.
        if (k != TypeItems::nextGate && k != TypeItems::startTunner && k != TypeItems::endTunner) {
          item->ResetItem();
          obj.SetActive(false);
        }
      }
    }
  }
  RemoveProgress(TypeItems::hoverboard);
  Modules::distanceEnemy = 2;
  statusHero = StatusHero::run;
}

void HeroController::ResetItemUse() {
  // Goes through every name without asking which power-ups are on, so a model is removed even if
  // its flag has already been cleared.
  for (const char* name : {"Skis", "ShoeLeft", "ShoeRight", "Magnet", "Rocket", "Parasol", "Cable"}) RemoveModel(name);
  skisNow = nullptr;
  if (Modules::useXPoint) {
    // Takes back just the doubled share, as RemoveXPointItem does, so the multiplier keeps what
    // boosters added.
    Modules::xPointPlayer -= Modules::numberXpoint;
    SetText(Modules::textXPointPlay, "x" + std::to_string(Modules::xPointPlayer));
  }
}
