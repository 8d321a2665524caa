/*
 * Tests pickups from the moment they are started until they are revealed, collected or pulled in.
 * The base fixture pools sparkle effects and builds coins whose model child is hidden until the
 * reveal; a second fixture adds a track and a stock of sky coins and items, and a third adds
 * magnets. Modules flags such as useRocket, useJumper and useMagnet choose which behaviour
 * applies, so tests set them before CallStart or before the frame that should react.
 */
#include "engine/graphics/ParticleSystem.h"
#include "game/world/HighItemsController.h"
#include "game/world/MagnetController.h"
#include "tests/game/world/WorldFixture.h"

namespace worldtest {
namespace {

class PickupTest : public WorldFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the pool object is created in the world it prepares.
    WorldFixture::SetUp();
    others = world.CreateObject("PoolOthers");
    Modules::poolOthers = others;
    high = others->AddComponent<HighItemsController>();
    for (int i = 0; i < 3; ++i) high->listParCoins.emplace_back(MakeEffect("Sparkle" + std::to_string(i)));
  }
  bw::GameObject* MakeEffect(const std::string& name) {
    bw::GameObject* e = world.CreateObject(name, others);
    auto* p = e->AddComponent<bw::ParticleSystem>();
    // An effect that does not loop ends after its one second and is then free to be used again.
    p->loop = false;
    p->playOnAwake = false;
    p->duration = 1;
    p->Stop(true);  // it woke before it was told not to play on waking
    return e;
  }
  // A coin (or raised pickup) with its model child, started at z.
  ItemInformation* MakeCoin(bw::Vec3 at, bool raised = false, TypeItems type = TypeItems::coin) {
    bw::GameObject* o = world.CreateObject("Coin");
    o->transform().SetPosition(at);
    o->AddComponent<bw::SphereCollider>()->isTrigger = true;
    auto* item = o->AddComponent<ItemInformation>();
    item->typeItem = type;
    item->heightItem = raised;
    item->meshShow = world.CreateObject("Model", o);
    // Called last, since it reads the type and the raised flag set above. It may switch the whole
    // object off when the pickup is not wanted, so callers check activeSelf as well.
    item->CallStart();
    return item;
  }
  // Looks at the first child, the model, and not at the pickup: a waiting coin is active itself
  // while its model is hidden.
  static bool Revealed(const ItemInformation& i) { return i.gameObject().GetChild(0)->activeSelf(); }
  int SparklesPlaying() {
    int n = 0;
    // IsPlaying counts as 0 or 1, so the sum is the number of effects in use.
    for (auto& e : high->listParCoins) n += e->GetComponent<bw::ParticleSystem>()->IsPlaying();
    return n;
  }

  bw::GameObject* others = nullptr;
  HighItemsController* high = nullptr;
};

TEST_F(PickupTest, CoinsAreRevealedFiftyUnitsAheadWithASparkleUnlessEffectsAreLowest) {
  auto* far = MakeCoin({0, 0, 60});
  // Placed exactly on the limit of 50, which still counts as near enough; the one at 60 has to
  // wait.
  auto* near = MakeCoin({0, 0, 50});
  EXPECT_FALSE(Revealed(*far));
  Frames(1);
  EXPECT_FALSE(Revealed(*far));
  EXPECT_TRUE(Revealed(*near));
  EXPECT_EQ(SparklesPlaying(), 1);
  // The sparkle is taken from the pool and hung under the coin it belongs to.
  EXPECT_EQ(high->listParCoins[0]->parent(), &near->gameObject());

  Modules::reducedEffect = 2;
  auto* plain = MakeCoin({0, 0, 40});
  Frames(1);
  EXPECT_TRUE(Revealed(*plain));
  // The one still playing is the sparkle of the earlier coin, which lasts a second, so an
  // unchanged count means that none was added.
  EXPECT_EQ(SparklesPlaying(), 1) << "no sparkle at the lowest effects level";

  auto* behind = MakeCoin({0, 0, -1});
  Frames(1);
  EXPECT_FALSE(Revealed(*behind)) << "a coin behind the hero stays hidden";
  // Just behind the hero only the model stays hidden; at 10 behind, the whole pickup is switched
  // off.
  behind->transform().SetPosition({0, 0, -10});
  Frames(1);
  EXPECT_FALSE(behind->gameObject().activeSelf());
}

TEST_F(PickupTest, DuringAFlightOnlyRaisedPickupsAreRevealed) {
  // Has to be set before the coins are made, because MakeCoin starts them and the start already
  // turns ground pickups away.
  Modules::useRocket = true;
  auto* ground = MakeCoin({0, 0, 30});
  EXPECT_FALSE(ground->gameObject().activeSelf()) << "ground pickups are not started during a flight";
  auto* raised = MakeCoin({0, 27, 30}, true);
  Frames(1);
  EXPECT_TRUE(Revealed(*raised));

  Modules::useRocket = false;
  // Same place and same raised flag as the one before, so the missing flight alone makes the
  // difference.
  auto* raisedLater = MakeCoin({0, 27, 30}, true);
  Frames(1);
  EXPECT_FALSE(Revealed(*raisedLater)) << "raised pickups wait for the hero to be in the air";
}

TEST_F(PickupTest, MissionAndChallengePickupsNeedAnOfferAndShowTheirModel) {
  auto* letterA = world.CreateObject("A");
  auto* letterB = world.CreateObject("B");
  Modules::listChallenge = {{"A", letterA}, {"B", letterB}};
  // The word is the ordered list of letters, and the next one is chosen by what has been
  // collected: with A in hand, index 1 and the text B are expected.
  Modules::listTextRequire = {"A", "B"};
  auto* none = MakeCoin({0, 0, 20}, false, TypeItems::challenge);
  EXPECT_FALSE(none->gameObject().activeSelf()) << "no challenge on offer";

  Modules::dataChallengeUse = "offer";
  Modules::listTextColect = {"A"};
  auto* letter = MakeCoin({0, 0, 20}, false, TypeItems::challenge);
  EXPECT_TRUE(letter->startNow);
  EXPECT_EQ(letter->valueText, "B") << "the second letter once the first is collected";
  EXPECT_EQ(letter->indexText, 1);
  ASSERT_TRUE(letter->meshShow);
  // The suffix shows that the pickup carries a copy of the letter's model and not the shared
  // template itself.
  EXPECT_EQ(letter->meshShow->name(), "B(Clone)");

  Modules::listTextColect = {"A", "B"};
  // The same pickup is started again, which shows that a second start judges the offer afresh and
  // can hide what was shown before.
  letter->CallStart();
  EXPECT_FALSE(letter->gameObject().activeSelf()) << "a completed word has no next letter";

  Modules::dataMissionsUse = "offer";
  Modules::listMissions = {ListMissionsClass{nullptr, letterA}};
  // The list has a single entry, so index 3 points past its end and no model can be found. The
  // start must then hide the pickup instead of reading beyond the list.
  Modules::indexItemMissions = 3;
  auto* mission = MakeCoin({0, 0, 20}, false, TypeItems::missions);
  EXPECT_FALSE(mission->gameObject().activeSelf()) << "no model for the mission's item";
}

TEST_F(PickupTest, CollectEffectsAreSkippedWhenEveryOneIsBusy) {
  // Leaves exactly the two effects made below, so that a third request finds none free.
  high->listParEatCoins.clear();
  for (int i = 0; i < 2; ++i) {
    bw::GameObject* e = world.CreateObject("Eat" + std::to_string(i), others);
    e->AddComponent<PlayParticle>();
    auto* burst = MakeEffect("Burst");
    burst->SetParent(e, false);
    high->listParEatCoins.emplace_back(e);
  }
  high->PlayEffectEatCoins({1, 2, 3});
  high->PlayEffectEatCoins({4, 5, 6});
  // Both effects are still playing, so this call must do nothing. Taking over a busy one would
  // move it to 7, 8, 9 and fail the position checks.
  high->PlayEffectEatCoins({7, 8, 9});
  EXPECT_EQ(high->listParEatCoins[0]->transform().position(), bw::Vec3(1, 2, 3));
  EXPECT_EQ(high->listParEatCoins[1]->transform().position(), bw::Vec3(4, 5, 6));
  for (auto& e : high->listParEatCoins) EXPECT_TRUE(e->GetComponent<PlayParticle>()->IsPlay());
}

class SkyCoinTest : public PickupTest {
 protected:
  void SetUp() override {
    PickupTest::SetUp();
    for (const char* c : {"N0", "N1", "N2", "N3"}) MakeChunk(c);
    track = MakeTrack(BuildPool({{"N0", "N1", "N2", "N3"}}), {0});
    // Puts chunks on the track before any coin is laid, since sky coins are attached to the last
    // chunk shown.
    track->ResetTerrain();
    for (int i = 0; i < 40; ++i) high->listCoins.emplace_back(MakeSky("Sky" + std::to_string(i), TypeItems::coin));
    for (auto t : {TypeItems::sneaker, TypeItems::magnet, TypeItems::jetpack, TypeItems::xpoint})
      high->listItems.emplace_back(MakeSky("Item", t));
    Modules::speedGame = 1;
  }
  bw::GameObject* MakeSky(const std::string& name, TypeItems type) {
    bw::GameObject* o = world.CreateObject(name, others);
    auto* item = o->AddComponent<ItemInformation>();
    item->typeItem = type;
    item->heightItem = true;
    world.CreateObject("Model", o);
    // An inactive object counts as free, so the stock starts out entirely available for laying.
    o->SetActive(false);
    return o;
  }
  // Gives the active coins in the order of the stock, not in the order they were laid, so the
  // newest one has to be recognised by its position.
  std::vector<bw::Vec3> LaidCoins() {
    std::vector<bw::Vec3> out;
    for (auto& c : high->listCoins)
      if (c->activeSelf()) out.push_back(c->transform().position());
    return out;
  }
  TerrainController* track = nullptr;
};

TEST_F(SkyCoinTest, SkyRunsChangeLaneWithOneCoinHalfWay) {
  Modules::useRocket = true;
  // Both the present and the previous lane are set to the middle, so the first coin is laid at x =
  // 0 with no lane change under way.
  high->indexLane = 0;
  high->oldLane = 0;
  Frames(1);
  ASSERT_EQ(LaidCoins().size(), 1u);
  EXPECT_EQ(LaidCoins()[0].x, 0.0f);
  EXPECT_EQ(LaidCoins()[0].y, 27.0f);
  // With a step of 0.02 s the track moves 0.75 * 60 * 0.02 = 0.9 in a frame, so the coin ends at
  // 49.1. That is why z above 49 picks out a coin laid this frame further down: one frame later it
  // would be at 48.2.
  EXPECT_NEAR(LaidCoins()[0].z, 50.0f - 0.75f * 60 * kStep, 1e-3) << "laid at 50, then moved with the track this frame";
  EXPECT_EQ(high->listCoins[0]->parent(), track->listShowTerrain.back().get()) << "sky coins travel with the track";
  high->totalCoinLane = 3;  // a short run, so the change comes soon
  // The first coin of the run was laid above, before recording began, so entries 0 and 1 are the
  // second and third coins and entry 2 opens the next lane.
  std::vector<float> xs;
  // Stops after six coins; the limit of 2000 frames keeps the test from hanging if no more are
  // laid.
  for (int i = 0; i < 2000 && xs.size() < 6; ++i) {
    const int before = static_cast<int>(LaidCoins().size());
    Frames(1);
    auto laid = LaidCoins();
    if (static_cast<int>(laid.size()) > before) {
      // the newest coin is the one at the laying point
      for (auto& p : laid)
        if (p.z > 49) xs.push_back(p.x);  // laid this frame: at most one frame of motion from 50
    }
  }
  ASSERT_GE(xs.size(), 4u);
  EXPECT_FLOAT_EQ(xs[0], 0);
  EXPECT_FLOAT_EQ(xs[1], 0) << "the third coin closes the run";
  EXPECT_FLOAT_EQ(std::fabs(xs[2]), 2.5f) << "the first coin of the new lane sits half-way";
  EXPECT_FLOAT_EQ(std::fabs(xs[3]), 5.0f);
  // The half-way coin and the one after it must lie on the same side, so the path leads towards
  // the new lane and not away from it.
  EXPECT_EQ(xs[2] > 0, xs[3] > 0);

  Modules::useRocket = false;
  Frames(1);
  EXPECT_TRUE(LaidCoins().empty()) << "after landing the sky coins vanish at once";
  EXPECT_TRUE(high->lockAllItem);
}

TEST_F(SkyCoinTest, ACoinWhoseChunkLeftTheTrackIsFreeAgain) {
  Modules::useRocket = true;
  Frames(1);
  bw::GameObject* first = high->listCoins[0];
  ASSERT_TRUE(first->activeInHierarchy());
  bw::GameObject* parked = world.CreateObject("ParkedChunk");
  parked->SetActive(false);
  // The coin is still active itself but no longer in the hierarchy, because its new parent is
  // inactive. Being free must be judged by the hierarchy, or coins lost this way would never be
  // used again.
  first->SetParent(parked, true);  // its chunk left the track while the coin still showed
  Frames(1);
  EXPECT_TRUE(first->activeInHierarchy()) << "laid again on the chunk now last on the track";
  EXPECT_EQ(first->parent(), track->listShowTerrain.back().get());
}

TEST_F(SkyCoinTest, OnATrampolineJumpPowerUpsAppearAtTheEighthCoinInTheOtherLanes) {
  Modules::useJumper = true;
  // A run of 20 is long enough for the eighth coin to come before any change of lane.
  high->totalCoinLane = 20;
  std::vector<bw::Vec3> items;
  // Runs just past the eighth coin, with a limit of 3000 frames in case the count never gets
  // there.
  for (int i = 0; i < 3000 && high->runCoinLane < 9; ++i) Frames(1);
  for (auto& it : high->listItems)
    if (it->activeSelf()) items.push_back(it->transform().position());
  // Four kinds of item are in stock but only two may appear, one for each lane beside the run.
  ASSERT_EQ(items.size(), 2u);
  for (auto& p : items) {
    EXPECT_NE(p.x, 0.0f) << "not in the run's own lane";
    EXPECT_FLOAT_EQ(p.y, 27.0f);
  }
  EXPECT_NE(items[0].x, items[1].x);
}

class MagnetTest : public PickupTest {
 protected:
  MagnetController* MakeMagnet(TypeMagnet type, bw::GameObject* on) {
    auto* m = on->AddComponent<MagnetController>();
    m->typeMagnet = type;
    return m;
  }
  // Shows the model and clears checkShowItems by hand, so the coins are ready for a magnet without
  // passing through the reveal, even when they lie behind the hero.
  std::vector<ItemInformation*> RevealedCoins(std::initializer_list<bw::Vec3> at) {
    std::vector<ItemInformation*> out;
    for (auto& p : at) {
      auto* c = MakeCoin(p);
      c->gameObject().GetChild(0)->SetActive(true);
      c->checkShowItems = false;
      out.push_back(c);
    }
    return out;
  }
  // A coin is being pulled exactly while it carries a MoveToMagnet component.
  static bool Pulled(const ItemInformation* c) { return c->gameObject().GetComponent<MoveToMagnet>() != nullptr; }
};

TEST_F(MagnetTest, EachKindOfMagnetPullsItsOwnCoins) {
  // The hero is 2 above the coins, as in a jump, because the sneakers only take coins that lie
  // below and behind in the same lane.
  hero->transform().SetPosition({0, 3, 0});
  // ahead in lane, behind and below in lane, behind in the next lane, behind but hidden
  auto coins = RevealedCoins({{0, 1, 4}, {0, 1, -2}, {5, 1, -2}});
  auto* hidden = MakeCoin({0, 1, -3});
  hidden->gameObject().GetChild(0)->SetActive(false);
  auto* sneaker = MakeMagnet(TypeMagnet::sneaker, hero);
  Modules::usePower = true;
  Frames(1);
  EXPECT_FALSE(Pulled(coins[0])) << "ahead of the hero";
  EXPECT_TRUE(Pulled(coins[1])) << "jumped over in the hero's lane";
  EXPECT_FALSE(Pulled(coins[2])) << "in the next lane";
  EXPECT_FALSE(Pulled(hidden)) << "not revealed yet";

  Modules::useMagnet = true;  // the coin magnet takes over: the sneakers yield
  sneaker->SetEnabled(false);
  auto* magnetHolder = world.CreateObject("Magnet", hero);
  MakeMagnet(TypeMagnet::magnet, magnetHolder);
  auto far = RevealedCoins({{0, 1, 11}});
  Frames(6);
  EXPECT_TRUE(Pulled(coins[0]));
  EXPECT_TRUE(Pulled(coins[2]));
  EXPECT_FALSE(Pulled(far[0])) << "outside the radius";
}

TEST_F(MagnetTest, APulledCoinCountsOnceAndAPullCutShortCountsNothing) {
  auto* holder = world.CreateObject("Magnet");
  auto* magnet = MakeMagnet(TypeMagnet::magnet, holder);
  magnet->speedMove = 0.5f;
  bw::GameObject* chunk = world.CreateObject("Chunk");
  auto coins = RevealedCoins({{0, 0, 2}, {0, 0, 3}});
  // The world position is kept, so the coins stay 2 and 3 away from the magnet after joining the
  // chunk.
  for (auto* c : coins) c->gameObject().SetParent(chunk, true);
  Frames(1);
  ASSERT_TRUE(Pulled(coins[0]));
  EXPECT_EQ(coins[0]->gameObject().parent(), nullptr) << "detached from the track while pulled";
  // The collider is off during the pull, so the coin cannot also be picked up by touch and counted
  // twice; it is switched on again once the coin is back on its chunk.
  EXPECT_FALSE(coins[0]->gameObject().GetComponent<bw::SphereCollider>()->enabled());
  Frames(20);
  EXPECT_EQ(Modules::coinPlayer, 2);
  for (auto* c : coins) {
    EXPECT_FALSE(c->gameObject().activeSelf());
    EXPECT_EQ(c->gameObject().parent(), chunk) << "back on its chunk, hidden";
    EXPECT_TRUE(c->gameObject().GetComponent<bw::SphereCollider>()->enabled());
    EXPECT_FALSE(c->startNow);
  }
  Frames(20);
  EXPECT_EQ(Modules::coinPlayer, 2) << "each coin counts once";

  // This coin starts at 8, much further away than the others, so it is still on its way when the
  // run ends.
  auto late = RevealedCoins({{0, 0, 8}});
  late[0]->gameObject().SetParent(chunk, true);
  Frames(6);
  ASSERT_TRUE(Pulled(late[0]));
  Modules::statusGame = StatusGame::over;
  Frames(2);
  EXPECT_EQ(Modules::coinPlayer, 2) << "a pull cut short by the end of the run is not counted";
  EXPECT_FALSE(late[0]->gameObject().activeSelf());
  // Even a pull cut short has to give the coin back to its chunk, or the chunk would lack it when
  // it is used again.
  EXPECT_EQ(late[0]->gameObject().parent(), chunk);
}

}  // namespace
}  // namespace worldtest
