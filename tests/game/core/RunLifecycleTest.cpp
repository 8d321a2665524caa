#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/PanelShowUseItem.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/MessageSaveMe.h"

namespace {

// A page that records being started, standing in for the pages after a run.
class PageProbe : public bw::Component {
  BW_COMPONENT(PageProbe, bw::Component)
 public:
  int started = 0;
  void CallStart() { ++started; }
  // CallStart is bound under its name, so code that does not know this type can still start the
  // page; the counter then tells how often that happened.
  static void RegisterMethods(bw::MethodBinder<PageProbe>& m) { m.Add("CallStart", &PageProbe::CallStart); }
};
BW_REGISTER_COMPONENT(PageProbe)

class RunLifecycleTest : public ::testing::Test {
 protected:
  // Also called directly by a test that loops over cases, so it has to give a fresh store, default
  // values and new pages each time. The world is not rebuilt: pages of an earlier round stay in
  // it, but the Modules links move to the new ones.
  void SetUp() override {
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    bw::Random::Global().Seed(7);
    bw::SetCurrentRandom(&bw::Random::Global());
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    Modules::containMainGame = bw::Handle<bw::GameObject>(world.CreateObject("ContainMainGame"));
    // Each page starts inactive with its probe on a child named MainCamera, where Started looks
    // for it. An active page with a count of 1 therefore means that it was both shown and started.
    for (auto* link : {&Modules::containHighScore, &Modules::containOpenBox, &Modules::containAchievement}) {
      bw::GameObject* page = world.CreateObject("Page");
      page->SetActive(false);
      bw::GameObject* cam = world.CreateObject("MainCamera", page);
      cam->AddComponent<PageProbe>();
      *link = bw::Handle<bw::GameObject>(page);
    }
  }
  void TearDown() override {
    Modules::ResetToDefaults();
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
  }
  static int Started(bw::GameObject* page) { return page->FindChild("MainCamera")->GetComponent<PageProbe>()->started; }
  // Changes the status and nothing else, so any banking or page change seen afterwards comes from
  // the call under test.
  void Crash() { Modules::statusGame = StatusGame::over; }

  bw::ScopedServiceFakes fakes;
  bw::World world{bw::ProgramServices()};
  std::unique_ptr<bw::PrefStore> store;
  bw::FixedDevice device{"c0ffee123456", bw::SystemLanguage::English};
};

// The price doubles with each continue in a run. From 6 keys, 1 and then 2 are paid, which leaves
// 3, one short of the 4 that the third would cost.
TEST_F(RunLifecycleTest, ContinuesCostOneTwoFourAndAreRefusedWhenKeysAreShort) {
  Modules::ResetGame();
  Modules::totalKey = 6;
  for (int expectedCost : {1, 2}) {
    Crash();
    const int before = Modules::totalKey;
    ASSERT_TRUE(Modules::HandleReborn());
    EXPECT_EQ(before - Modules::totalKey, expectedCost);
    EXPECT_EQ(Modules::statusGame, StatusGame::play);
  }
  EXPECT_EQ(Modules::timeSaveMe, 2);
  // The new total is saved as part of the continue, without a separate call to save.
  EXPECT_EQ(SaveLoadData::LoadData("SaveKey", true), "3");
  Crash();
  EXPECT_EQ(Modules::CostSaveMe(), 4);
  EXPECT_FALSE(Modules::HandleReborn()) << "3 keys do not pay for the third continue";
  // A refusal must leave everything as it was: the keys, the number of continues and the ended
  // run.
  EXPECT_EQ(Modules::totalKey, 3);
  EXPECT_EQ(Modules::timeSaveMe, 2);
  EXPECT_EQ(Modules::statusGame, StatusGame::over);
}

TEST_F(RunLifecycleTest, TheCostOfAContinueSaturatesInsteadOfOverflowing) {
  // The first row names std::pair to fix the element type, and the other rows convert to it. The
  // cost is 2 to the power of the continues, but from 62 on the table expects the largest 64-bit
  // value, though 2^62 itself would still fit.
  for (auto [times, cost] : {std::pair{0, std::int64_t{1}}, {31, std::int64_t{1} << 31}, {32, std::int64_t{1} << 32},
                             {62, INT64_MAX}, {1000, INT64_MAX}}) {
    Modules::timeSaveMe = times;
    EXPECT_EQ(Modules::CostSaveMe(), cost) << times;
  }
  Modules::statusGame = StatusGame::over;
  Modules::timeSaveMe = 32;  // 2^32 once wrapped to 0 in 32 bits: a free continue
  // Even the largest 32-bit number of keys, 2147483647, is less than the price of 4294967296, so
  // nothing may be taken.
  Modules::totalKey = INT32_MAX;
  EXPECT_FALSE(Modules::HandleReborn());
  EXPECT_EQ(Modules::totalKey, INT32_MAX);
}

// The page is chosen in order: a score above the record opens the high score page, otherwise a
// mystery box opens the box page, otherwise the leaderboard follows. Equalling the record of 100
// does not beat it, and 150 with a box still goes to the high score.
TEST_F(RunLifecycleTest, GameOverBanksOnceAndOpensThePageTheRunEarned) {
  struct Case {
    float score;
    int mysteryBoxes;
    std::shared_ptr<bw::GameObject>* unused;
    int page;  // 0 high score, 1 mystery box, 2 leaderboard
  };
  const Case cases[] = {{150, 0, nullptr, 0}, {100, 0, nullptr, 2}, {100, 1, nullptr, 1}, {150, 1, nullptr, 0},
                        {20, 0, nullptr, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "score " << c.score << " boxes " << c.mysteryBoxes);
    // Each case needs its own store, totals and unstarted pages, so the fixture is set up and torn
    // down inside the loop, in addition to the framework's own calls.
    SetUp();
    Modules::totalScore = 100;
    Modules::totalCoin = 10;
    Modules::ResetGame();
    // The run's own values are set after ResetGame so that starting the run cannot overwrite them.
    Modules::coinPlayer = 25;
    Modules::scorePlayer = c.score;
    Modules::totalMysteryBox = c.mysteryBoxes;
    Crash();
    Modules::HandleGameOver();
    Modules::HandleGameOver();  // a second tap, a countdown that ran out as well
    // 10 banked coins plus 25 from the run make 35; a second banking would give 60.
    EXPECT_EQ(Modules::totalCoin, 35);
    EXPECT_EQ(SaveLoadData::LoadData("SaveCoin", true), "35");
    EXPECT_FLOAT_EQ(Modules::totalScore, std::max(100.0f, c.score));
    EXPECT_FALSE(Modules::HandleReborn()) << "a banked run cannot be continued";
    bw::GameObject* pages[] = {Modules::containHighScore.get(), Modules::containOpenBox.get(),
                               Modules::containAchievement.get()};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(pages[i]->activeSelf(), i == c.page) << i;
      EXPECT_EQ(Started(pages[i]), i == c.page ? 1 : 0) << i;
    }
    EXPECT_FALSE(Modules::containMainGame->activeSelf());
    TearDown();
  }
}

// Coin rewards go up in whole hundreds, at least one: 30 gives 100, 250 is 2.5 hundreds and rounds
// to the even 2, and 350 is 3.5 and rounds to 4. The rows share one running total, so their order
// matters: 100, then 300, then 700. Boosters stop at maxScorebooster, 5 + 5 becoming 7, and head
// starts at 10.
TEST_F(RunLifecycleTest, RewardsRoundCoinsToEvenHundredsAndStopAtTheLimits) {
  struct Case {
    int index, value;
    int* total;
    int expected;
  };
  Modules::maxScorebooster = 7;
  Modules::totalScoreBooster = 5;
  Modules::totalHeadStart = 9;
  const Case cases[] = {{0, 30, &Modules::totalCoin, 100},  {0, 250, &Modules::totalCoin, 300},
                        {0, 350, &Modules::totalCoin, 700}, {4, 5, &Modules::totalScoreBooster, 7},
                        {3, 4, &Modules::totalHeadStart, 10}, {1, 2, &Modules::totalKey, 12}};
  for (const Case& c : cases) {
    Modules::BonusMissionsChallenge(c.index, "", c.value, {0, 0, 0});
    EXPECT_EQ(*c.total, c.expected) << c.index << " " << c.value;
  }
}

// The gap since the last coin decides. A coin 0.05 s later is dropped and leaves the pitch alone,
// a gap of 0.3 s raises the pitch by 0.04, and one of 0.6 s starts the run again at 0.75.
TEST_F(RunLifecycleTest, CoinSoundsDropCloseOnesAndRaiseThePitchOfARun) {
  bw::GameObject* pool = world.CreateObject("Sounds");
  for (int i = 0; i < 4; ++i)
    Modules::audioSource.emplace_back(pool->AddComponent<bw::AudioSource>());
  auto clip = bw::AudioClip::Create("coin", 0.01f);
  // Sets the clock directly and silences all the sources, so the first one is free for each call.
  // Whether it plays afterwards then tells if that call made a sound.
  auto at = [&](double t) {
    world.time().time = t;
    for (auto& s : Modules::audioSource) s->Stop();
  };
  struct Step {
    double time;
    float pitch;
    bool plays;
  };
  const Step steps[] = {{1.0, 0.75f, true}, {1.05, 0.75f, false}, {1.3, 0.79f, true},
                        {1.6, 0.83f, true}, {2.2, 0.75f, true}};
  for (const Step& s : steps) {
    at(s.time);
    Modules::PlayAudioClipFree(clip, true);
    EXPECT_NEAR(Modules::pitchCoin, s.pitch, 1e-5) << s.time;
    EXPECT_EQ(Modules::audioSource[0]->isPlaying(), s.plays) << s.time;
  }
  // The gap from 2.2 to 3.0 starts a new run at 0.75. Nine more steps of 0.04 would reach 1.11,
  // but the limit of 0.95 is met at the sixth coin and then holds.
  for (int i = 0; i < 10; ++i) {
    at(3.0 + 0.3 * i);
    Modules::PlayAudioClipFree(clip, true);
  }
  EXPECT_NEAR(Modules::pitchCoin, 0.95f, 1e-5) << "the pitch stops at its maximum";
  // With the volume of actions at 0 no source is started, even though the clock is far past the
  // last sound.
  Modules::volumeAction = 0;
  at(10);
  Modules::PlayAudioClipFree(clip, false);
  EXPECT_FALSE(Modules::audioSource[0]->isPlaying());
}

// Even slots form the left column and odd ones the right. Without a reservation the lowest free
// slot wins; with one only 1, 3, 5 and so on are offered, so slots 1 and 3 in use lead to 5. A gap
// is filled first, as {3} leading to 1 shows.
TEST_F(RunLifecycleTest, PanelSlotsKeepTheLeftColumnFreeForItemButtons) {
  struct Case {
    std::vector<int> used;
    bool reserved;
    int slot;
  };
  const Case cases[] = {{{}, false, 0}, {{0}, false, 1}, {{0, 1}, false, 2}, {{1, 2}, false, 0},
                        {{}, true, 1},  {{1}, true, 3},  {{1, 3}, true, 5},  {{3}, true, 1}};
  for (const Case& c : cases) EXPECT_EQ(Modules::ChoosePanelSlot(c.used, c.reserved), c.slot);
}

TEST_F(RunLifecycleTest, BrokenMissionAndChallengeRecordsMeanNoOffer) {
  // Three missions make 0 to 2 the valid indexes, so 9 and -1 in the third field are refused and
  // the 2 used further down is the last good one.
  Modules::listMissions.resize(3);
  const char* missions[] = {"", "1;2", "a;b;9;5;1;100", "a;b;-1;5;1;100", "a;b;x;5;1;100", "a;b;1;0;1;100",
                            "a;b;1;5;7;100", "a;b;1;5;1;100;extra", "a;b;1; 5;1;100"};
  // A record needs exactly six fields parted by semicolons, with plain numbers in the last four.
  // Each entry breaks one rule, such as too few or too many fields, an index out of range, a count
  // of 0, or a space before a digit.
  for (const char* record : missions) {
    Modules::dataMissionsUse = record;
    Modules::ResetMissions();
    EXPECT_FALSE(Modules::HasMissionOffer()) << record;
  }
  // A web answer's line end around the record is not part of it.
  for (const char* record : {"a;b;2;5;1;100", "a;b;2;5;1;100\r\n", "\na;b;2;5;1;100\n"}) {
    Modules::dataMissionsUse = record;
    Modules::ResetMissions();
    EXPECT_TRUE(Modules::HasMissionOffer()) << record;
    EXPECT_EQ(Modules::totalItemMissions, 5);
    EXPECT_EQ(Modules::totalBonusMissions, 100) << record;
  }

  // Only these letters have a model on the track.
  Modules::listChallenge.clear();
  for (const char* letter : {"R", "U", "N", "Q"}) {
    ListChallengeClass c;
    c.value = letter;
    // Q is listed but gets no model, while X in the word RUX is not listed at all; both must stop
    // the offer, since such a letter could never be collected.
    if (std::string(letter) != "Q") c.model = bw::Handle<bw::GameObject>(world.CreateObject(letter));
    Modules::listChallenge.push_back(c);
  }
  // The last field is a range written as low,high. A single number, three numbers, an equal pair
  // such as 5,5 and a reversed pair such as 5,3 are all refused, as are an empty word, a bad
  // reward index and an extra field.
  const char* challenges[] = {"a;b;RUN",       "a;b;RUN;1",       "a;b;RUN;1;5",     "a;b;RUN;9;1,5",
                              "a;b;RUN;x;1,5", "a;b;RUN;1;5,5",   "a;b;RUN;1;5,3",   "a;b;RUNQ;1;1,5",
                              "a;b;RUX;1;1,5", "a;b;;1;1,5",      "a;b;RUN;1;1,5;x", "a;b;RUN;1;1,5,9"};
  for (const char* record : challenges) {
    Modules::dataChallengeUse = record;
    Modules::ResetChallenge();
    EXPECT_FALSE(Modules::HasChallengeOffer()) << record;
  }
  Modules::dataChallengeUse = "a;b;RUN;2;3,5\r\n";
  Modules::ResetChallenge();
  EXPECT_EQ(Modules::listTextRequire, (std::vector<std::string>{"R", "U", "N"}));
  EXPECT_EQ(Modules::indexBonusChallenge, 2);
  // The upper end of the range is not included, so 3,5 yields 3 or 4. That is also why 5,5 above
  // leaves nothing to draw.
  EXPECT_GE(Modules::totalBonusChallenge, 3);
  EXPECT_LT(Modules::totalBonusChallenge, 5);

  // A completed (or abandoned) challenge empties the record: its word leaves the track.
  Modules::listTextColect = {"R"};
  Modules::dataChallengeUse.clear();
  Modules::ResetChallenge();
  EXPECT_FALSE(Modules::HasChallengeOffer());
  EXPECT_TRUE(Modules::listTextColect.empty());
  EXPECT_EQ(Modules::totalBonusChallenge, 0);
}

class SaveMeBoxTest : public RunLifecycleTest {
 protected:
  void SetUp() override {
    RunLifecycleTest::SetUp();
    bw::GameObject* obj = world.CreateObject("MesSaveMe");
    box = obj->AddComponent<MessageSaveMe>();
    Modules::mesSaveMeBox = bw::Handle<bw::GameObject>(obj);
    // Marks the first bonus as already given; with 0, a tap outside would open the bonus instead
    // of ending the run.
    Modules::bonusFirst = 1;
    Modules::ResetGame();
    Modules::coinPlayer = 40;
    Crash();
    box->StartShowMessage();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Tick(0.02f);
  }
  MessageSaveMe* box = nullptr;
};

// Three seconds at 50 steps each make 150. After 75 steps the countdown stands halfway, and 80
// more take it past its end, with a few steps left for the box to close. The run's 40 coins are
// banked by then, and the two late taps must add nothing.
TEST_F(SaveMeBoxTest, TheCountdownLastsThreeSecondsOfStepsAndEndsTheRunOnce) {
  EXPECT_EQ(box->totalTime, 150);
  Steps(75);
  EXPECT_EQ(box->tunTime, 75);
  Steps(80);
  EXPECT_FALSE(box->gameObject().activeSelf());
  EXPECT_EQ(Modules::totalCoin, 40);
  box->PanelOutsideClick();
  box->ButtonSaveMeClick();
  EXPECT_EQ(Modules::totalCoin, 40) << "nothing banks twice";
}

// The first tap pays 1 of 5 keys. A second one, if it counted, would cost 2 more and leave 2, and
// the tap outside would bank the run's 40 coins.
TEST_F(SaveMeBoxTest, TapsWhileTheBoxClosesNeitherChargeAgainNorEndTheContinuedRun) {
  Modules::totalKey = 5;
  box->ButtonSaveMeClick();
  EXPECT_EQ(Modules::totalKey, 4);
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
  box->ButtonSaveMeClick();
  box->PanelOutsideClick();
  EXPECT_EQ(Modules::totalKey, 4);
  EXPECT_EQ(Modules::totalCoin, 0) << "the continued run is not banked";
  EXPECT_EQ(Modules::statusGame, StatusGame::play);
}

TEST_F(SaveMeBoxTest, TooFewKeysHandTheRunToTheKeysBox) {
  bw::GameObject* keys = world.CreateObject("NotEnoughKeys");
  keys->SetActive(false);
  Modules::mesNotEnoughKey = bw::Handle<bw::GameObject>(keys);
  Modules::totalKey = 0;
  box->ButtonSaveMeClick();
  EXPECT_TRUE(keys->activeSelf());
  EXPECT_FALSE(box->mesShow);
  // 200 steps are more than the countdown's 150, so coins still at 0 prove that it stopped when
  // the box handed over.
  Steps(200);
  EXPECT_EQ(Modules::totalCoin, 0) << "the keys box owns the end of the run";
}

TEST_F(SaveMeBoxTest, ATapOutsideBeforeTheFirstBonusOpensTheBonusInstead) {
  bw::GameObject* bonus = world.CreateObject("BonusFirst");
  bonus->SetActive(false);
  Modules::bonusFirstBox = bw::Handle<bw::GameObject>(bonus);
  Modules::bonusFirst = 0;
  box->PanelOutsideClick();
  EXPECT_TRUE(bonus->activeSelf());
  // The run's 40 coins would make it 5040, so exactly 5000 shows that the run has not been banked
  // yet.
  EXPECT_EQ(Modules::totalCoin, 5000) << "the bonus, not yet the run's coins";
  EXPECT_EQ(Modules::listSkisUnlock, (std::vector<std::string>{"001", "002"}));
  EXPECT_EQ(SaveLoadData::LoadData("SaveBonusWinFirst", true), "1;0;0");
}

class PowerUpPanelTest : public RunLifecycleTest {
 protected:
  void SetUp() override {
    RunLifecycleTest::SetUp();
    column = world.CreateObject("ContainMesItems");
    Modules::containMesItems = bw::Handle<bw::GameObject>(column);
    for (auto* link : {&Modules::panelShowEatItemsLeft, &Modules::panelShowEatItemsRight}) {
      // The templates stay inactive and outside the column. Panel searches only the column's
      // children, so what it finds was put there by SetPanelShowItem.
      bw::GameObject* tmpl = world.CreateObject("PanelTemplate");
      bw::GameObject* bar = world.CreateObject("RunTime", tmpl);
      bar->AddComponent<bw::Image>();
      world.CreateObject("Icon", tmpl)->AddComponent<bw::Image>();
      world.CreateObject("Number", tmpl)->AddComponent<bw::Text>();
      tmpl->SetActive(false);
      *link = bw::Handle<bw::GameObject>(tmpl);
    }
    Modules::statusGame = StatusGame::play;
  }
  // A panel marked for destruction can still be a child of the column, so it is skipped; a null
  // result means that no live panel of this kind is left.
  PanelShowUseItem* Panel(TypeItems kind) {
    for (auto& c : column->children())
      if (auto* p = c->GetComponent<PanelShowUseItem>(); p && p->codeItemNow == kind && !c->isDestroying()) return p;
    return nullptr;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Tick(0.02f);
  }
  bw::GameObject* column = nullptr;
};

TEST_F(PowerUpPanelTest, APanelCountsPhysicsStepsOnlyInPlayAndCloses) {
  Modules::timeUseMagnet = {16, 18};
  Modules::SetPanelShowItem(TypeItems::magnet, nullptr);
  Steps(1);
  PanelShowUseItem* p = Panel(TypeItems::magnet);
  ASSERT_NE(p, nullptr);
  // The duration is a whole number of seconds from 16 to 18, both ends included, at 50 steps each:
  // 800, 850 or 900.
  EXPECT_TRUE(p->totalTime == 800 || p->totalTime == 850 || p->totalTime == 900) << p->totalTime;
  // The count is read here instead of assumed, because the step above may already have moved it.
  const int counted = p->runTimeCool;
  Modules::useRocket = true;
  Steps(10);
  EXPECT_EQ(p->runTimeCool, counted) << "stands still during a flight";
  Modules::useRocket = false;
  Steps(10);
  EXPECT_EQ(p->runTimeCool, counted + 10);
  p->RemovePanel(false);
  Steps(1);
  EXPECT_TRUE(p->closing());
  Steps(20);
  EXPECT_EQ(Panel(TypeItems::magnet), nullptr);
}

TEST_F(PowerUpPanelTest, ARenewalWhileThePanelClosesKeepsIt) {
  Modules::SetPanelShowItem(TypeItems::magnet, nullptr);
  Steps(1);
  PanelShowUseItem* p = Panel(TypeItems::magnet);
  ASSERT_NE(p, nullptr);
  p->RemovePanel(true);
  // Two steps are enough for the closing to begin but not for the panel to go, which is the moment
  // the renewal has to catch.
  Steps(2);
  ASSERT_TRUE(p->closing());
  Modules::SetPanelShowItem(TypeItems::magnet, nullptr);  // a second magnet
  EXPECT_EQ(column->childCount(), 1) << "the panel is refreshed, not added";
  // Longer than the 20 steps after which a closing panel is gone in the test above, so a removal
  // that was still pending would have struck by now.
  Steps(30);
  ASSERT_EQ(Panel(TypeItems::magnet), p) << "the pending removal was cancelled";
  EXPECT_FALSE(p->closing());
  EXPECT_GT(p->totalTime - p->runTimeCool, 200);
}

TEST_F(PowerUpPanelTest, PanelsTakeSlotsAndMoveDownWhenOneBelowGoes) {
  // With no head starts or boosters there are no item buttons to keep the left column free for, so
  // the panels fill slots 0, 1 and 2 in turn.
  Modules::totalHeadStart = 0;
  Modules::totalScoreBooster = 0;
  for (TypeItems k : {TypeItems::magnet, TypeItems::sneaker, TypeItems::xpoint}) Modules::SetPanelShowItem(k, nullptr);
  Steps(1);
  EXPECT_EQ(Panel(TypeItems::magnet)->numberSlot, 0);
  EXPECT_EQ(Panel(TypeItems::sneaker)->numberSlot, 1);
  EXPECT_EQ(Panel(TypeItems::xpoint)->numberSlot, 2);
  EXPECT_EQ(Panel(TypeItems::xpoint)->transform().localPosition(), (bw::Vec3{-490, 60, 0}));
  // Frees slot 0. The panel in slot 2 is in the same column and drops by two, while the one in
  // slot 1 belongs to the other column and stays.
  Panel(TypeItems::magnet)->RemovePanel(false);
  Steps(20);
  EXPECT_EQ(Panel(TypeItems::xpoint)->numberSlot, 0);
  EXPECT_EQ(Panel(TypeItems::sneaker)->numberSlot, 1);
  Modules::statusGame = StatusGame::over;
  Steps(1);
  EXPECT_EQ(Panel(TypeItems::sneaker), nullptr) << "a crash clears the column";
}

}  // namespace
