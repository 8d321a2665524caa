/*
 * Tests the wait behind the free-reward boxes at two levels: the bare judgement of a stamp against
 * a time, and whole boxes driven by a clock, a store and scripted adverts. A box test writes a
 * stamp under a prefix such as GetKey, opens the box, lets time pass or presses the video button,
 * and then reads totals, texts and the stamp back. The wall clock is the fixture's now, which
 * moves when a test moves it, so exact stamps can be compared. The later tests feed the same road
 * with clocks set back, local stamps and unreadable stamps.
 */
#include <cstdlib>
#include <ctime>

#include "game/rewards/CooldownReward.h"
#include "game/rewards/FreeRewardWait.h"
#include "tests/game/rewards/RewardsFixture.h"

namespace rewards_test {
namespace {

using bw::AdFormat;
using bw::AdLoadAnswer;
using bw::AdWatchAnswer;

// The fill is the elapsed time over the cool-down, held between 0 and 1: a stamp 5 seconds old
// against 15 gives 1/3, and one 100000 seconds old still gives 1. The rows at 14 and 15 seconds
// pin the boundary, where an elapsed time equal to the cool-down already counts as ready.
TEST(FreeRewardWaitTest, JudgesTheWaitBeforeAtAndAfterTheCoolDown) {
  struct Case {
    const char* name;
    // A negative offset puts the stamp in the past, so -5 means five seconds have been waited. The
    // positive ones put it ahead of now, as a clock set back would leave it.
    std::optional<long long> stampOffset;  // stamp = now + offset; none: no stamp
    int cooldown;
    bool ready;
    float fill;
    // Wanted when there is no stamp to measure from or it lies in the future. It is independent of
    // ready: the last row, a future stamp with a cool-down of 0, expects both.
    bool restamp;
  };
  const Case cases[] = {
      {"just stamped", 0, 15, false, 0, false},
      {"a third of the way", -5, 15, false, 1.0f / 3, false},
      {"one second short", -14, 15, false, 14.0f / 15, false},
      {"exactly the cool-down", -15, 15, true, 1, false},
      {"long after", -100000, 15, true, 1, false},
      {"the clock went back", 3600, 15, false, 0, true},
      {"no stamp", std::nullopt, 15, false, 0, true},
      {"no cool-down", -3, 0, true, 1, false},
      {"a negative cool-down", 0, -5, true, 1, false},
      {"the clock went back with no cool-down", 60, 0, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays empty for the row without an offset, which is how a missing stamp reaches the
    // judgement.
    std::optional<rewards::UtcSeconds> stamp;
    if (c.stampOffset) stamp = kStart + std::chrono::seconds(*c.stampOffset);
    const FreeRewardWait w = JudgeFreeRewardWait(stamp, kStart, c.cooldown);
    EXPECT_EQ(w.ready, c.ready);
    EXPECT_FLOAT_EQ(w.fill, c.fill);
    EXPECT_EQ(w.restamp, c.restamp);
  }
}

// Both boxes stand in one world and share the store and the advert controller, but keep separate
// stamps under GetKey and GetSkis.
class FreeRewardBoxTest : public RewardsFixture {
 protected:
  void SetUp() override {
    RewardsFixture::SetUp();
    // Runs one frame so that the controller's Start has hooked the advert events before a box can
    // ask for a video.
    ads = MakeAdsController();
    keyBox = BuildBox<CooldownKey>("GetKeysBox");
    skisBox = BuildBox<CooldownSkis>("GetSkisBox");
  }
  // Makes by hand the links a prefab would carry, the same for either box type, so a test can read
  // each text and the bar straight from the box.
  template <class Box>
  Box* BuildBox(const std::string& name) {
    bw::GameObject* o = world.CreateObject(name);
    o->AddComponent<bw::Animator>();
    auto* box = o->AddComponent<Box>();
    // The message box is the component's own object, which is why a test can tell an open box by
    // activeSelf on box->gameObject().
    box->messageBox = bw::Handle<bw::GameObject>(o);
    box->runProgress = bw::Handle<bw::Image>(world.CreateObject("Progress", o)->AddComponent<bw::Image>());
    box->textNumMenu = bw::Handle<bw::Text>(MakeText("Count", o));
    box->textTitle = bw::Handle<bw::Text>(MakeText("Title", o));
    box->textInfo = bw::Handle<bw::Text>(MakeText("Info", o));
    box->textStatus = bw::Handle<bw::Text>(MakeText("Status", o));
    return box;
  }
  // Seconds pass on the wall clock and in the world together.
  void Wait(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      // The clock moves before the frames run, so a judgement made during this second already sees
      // the new time. Tick(1) then runs four frames of a quarter second.
      now += std::chrono::seconds(1);
      Tick(1);
    }
  }
  void StampAt(const std::string& prefix, rewards::UtcSeconds at) { SaveFreeRewardStamp(prefix, at); }
  // Watches the video the box asked for to its end.
  void WatchVideo(bool toTheEnd = true) {
    fakes.adverts.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
    // The load's answer has to be delivered and the video put on show before there is a watch to
    // answer below.
    for (int i = 0; i < 3; ++i) fakes.adverts.Pump();
    fakes.adverts.AnswerWatch(toTheEnd ? AdWatchAnswer::Watched("key", 1) : AdWatchAnswer::Skipped());
    for (int i = 0; i < 3; ++i) fakes.adverts.Pump();
  }
  // The marker default tells a key that was never written from one that holds an empty text.
  std::string Stored(const std::string& key) { return store->GetString(key, "<absent>"); }

  ADSController* ads = nullptr;
  CooldownKey* keyBox = nullptr;
  CooldownSkis* skisBox = nullptr;
};

TEST_F(FreeRewardBoxTest, TheBarFillsOverTheCoolDownAndOnlyThenTheVideoButtonWorks) {
  StampAt("GetKey", now);
  ASSERT_TRUE(keyBox->gameObject().SendMessage("CallStart")) << "the main page opens it by this name";
  EXPECT_EQ(keyBox->textTitle->text, AllLanguages::menuGetKeys[0]);
  EXPECT_EQ(keyBox->textInfo->text, AllLanguages::menuNoteKeys[0]);
  EXPECT_EQ(keyBox->textStatus->text, AllLanguages::menuPleaseWait[0]);
  // 14 of the 15 seconds is the last whole second at which the button must still refuse.
  Wait(14);
  EXPECT_FALSE(keyBox->allowClick);
  EXPECT_FLOAT_EQ(keyBox->runProgress->fillAmount, 14.0f / 15);
  keyBox->ButtonViewAdsClick();
  EXPECT_TRUE(fakes.adverts.Calls().empty()) << "no video before the wait is over";
  Wait(1);
  EXPECT_TRUE(keyBox->allowClick);
  EXPECT_FLOAT_EQ(keyBox->runProgress->fillAmount, 1);
  EXPECT_EQ(keyBox->textStatus->text, AllLanguages::menuClickView[0]);
}

TEST_F(FreeRewardBoxTest, AWatchedVideoGivesOneKeyAndRestartsTheWait) {
  Modules::totalKey = 4;
  // Twenty seconds is past the cool-down of 15, so the box is ready as it opens and no Wait is
  // needed.
  StampAt("GetKey", now - std::chrono::seconds(20));
  keyBox->ShowMessageBox();
  ASSERT_TRUE(keyBox->allowClick);
  keyBox->ButtonViewAdsClick();
  EXPECT_EQ(Modules::itemBonusViewAds, "Key");
  EXPECT_EQ(LoadFreeRewardStamp("GetKey"), now) << "the wait restarts when the video is asked for";
  EXPECT_FALSE(keyBox->allowClick);
  WatchVideo();
  EXPECT_EQ(Modules::totalKey, 5);
  // The new total must reach the store as well as memory, or the key would be lost at the next
  // start.
  EXPECT_EQ(SaveLoadData::LoadData("SaveKey", true), "5");
  EXPECT_EQ(keyBox->textNumMenu->text, "5");
  // A second tap straight away asks for nothing.
  fakes.adverts.ClearCalls();
  // The first tap restamped the wait and now has not moved since, so zero of the 15 seconds have
  // passed.
  keyBox->ButtonViewAdsClick();
  EXPECT_TRUE(fakes.adverts.Calls().empty());
}

// Goes through the two ways a video can end without a reward: it loads and is skipped, or it never
// loads. Both rounds use the same box, so the second also shows that the first left it usable.
TEST_F(FreeRewardBoxTest, ASkippedOrFailedVideoGivesNothingButTheWaitStillRestarts) {
  for (bool loads : {true, false}) {
    SCOPED_TRACE(loads ? "skipped" : "failed");
    Modules::totalSkis = 2;
    StampAt("GetSkis", now - std::chrono::seconds(30));
    skisBox->ShowMessageBox();
    skisBox->ButtonViewAdsClick();
    if (loads) {
      WatchVideo(false);
    } else {
      // With no fill the road ends at the load, so there is no watch to answer.
      fakes.adverts.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::NoFill());
      for (int i = 0; i < 3; ++i) fakes.adverts.Pump();
    }
    EXPECT_EQ(Modules::totalSkis, 2);
    // The stamp was 30 seconds old before the tap. Finding it equal to now shows that asking for
    // the video restarts the wait, whatever the outcome.
    EXPECT_EQ(LoadFreeRewardStamp("GetSkis"), now);
    skisBox->ButtonCloseClick();
    // Moves the clock on so that the second round expects a different stamp from the one the first
    // round left behind.
    now += std::chrono::seconds(60);
  }
}

TEST_F(FreeRewardBoxTest, TheHoverboardRewardStopsAtTheCap) {
  // Set here so that the bounds below do not hang on the default cap.
  Modules::maxHoverboard = 9999;
  for (int start : {0, 9998, 9999}) {
    SCOPED_TRACE(start);
    Modules::totalSkis = start;
    StampAt("GetSkis", now - std::chrono::seconds(60));
    skisBox->ShowMessageBox();
    skisBox->ButtonViewAdsClick();
    EXPECT_EQ(Modules::itemBonusViewAds, "Skis");
    WatchVideo();
    // A watched video may add one or two boards, so the result is held between two bounds. From 0
    // it must be 1 or 2; from 9998 and from 9999 both bounds meet at 9999.
    EXPECT_GE(Modules::totalSkis, std::min(start + 1, 9999));
    EXPECT_LE(Modules::totalSkis, std::min(start + 2, 9999));
    skisBox->ButtonCloseClick();
  }
}

TEST_F(FreeRewardBoxTest, ClockSetBackRestartsTheWaitAndTakesNothing) {
  Modules::totalKey = 7;
  Modules::totalSkis = 3;
  StampAt("GetKey", now);
  StampAt("GetSkis", now);
  keyBox->ShowMessageBox();
  skisBox->ShowMessageBox();
  Wait(10);
  now -= std::chrono::hours(2);  // corrected clock, travel
  // The timers need a second to judge again. They then find stamps almost two hours ahead of now
  // and write new ones.
  Wait(1);
  // The casts give both list entries the same type; without them the list has no single element
  // type to deduce.
  for (CooldownReward* box : {static_cast<CooldownReward*>(keyBox), static_cast<CooldownReward*>(skisBox)}) {
    EXPECT_FALSE(box->allowClick);
    EXPECT_FLOAT_EQ(box->runProgress->fillAmount, 0);
    EXPECT_TRUE(box->gameObject().activeSelf());
  }
  EXPECT_EQ(Modules::totalKey, 7);
  EXPECT_EQ(Modules::totalSkis, 3);
  EXPECT_EQ(Stored("SaveKey"), "<absent>") << "nothing was written over the keys";
  EXPECT_EQ(LoadFreeRewardStamp("GetKey"), now);
  // The wait runs again from the new time.
  Wait(15);
  EXPECT_TRUE(keyBox->allowClick);
}

TEST_F(FreeRewardBoxTest, ADaylightSavingChangeIsNoClockGoingBack) {
  // Stamps written only as local parts (the first start) are read in the local zone.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  // The C library takes up the changed TZ here; the fixture's TearDown clears it again.
  tzset();
  // 02:59:50 summer time on the last Sunday of October; ten seconds later the clocks
  // show 02:00:00 winter time.
  local = bw::DateTime{2026, 10, 25, 2, 59, 50};
  Modules::SaveNewDateTime("GetKey");
  const auto stamp = LoadFreeRewardStamp("GetKey");
  ASSERT_TRUE(stamp);
  now = *stamp + std::chrono::seconds(3610);  // 02:00:00 winter time, an hour "earlier" on the wall
  Modules::totalKey = 2;
  keyBox->ShowMessageBox();
  // The judgement subtracts UTC seconds, so it sees 3610 elapsed against a cool-down of 15,
  // whatever the wall clock shows.
  EXPECT_TRUE(keyBox->allowClick) << "an hour passed, not minus an hour";
  EXPECT_EQ(Modules::totalKey, 2);
}

// Counts how often the wait is judged: each judgement reads the UTC stamp once.
class CountingPrefs final : public bw::PrefStore {
 public:
  // Keeps a reference, so the inner store must outlive this wrapper. Reads and writes pass
  // straight through and the box behaves as it would without the wrapper.
  explicit CountingPrefs(bw::PrefStore& inner) : inner_(inner) {}
  std::optional<std::string> GetString(std::string_view key) const override {
    if (key == "GetKeyUtc") ++stampReads;
    return inner_.GetString(key);
  }
  std::optional<int> GetInt(std::string_view key) const override { return inner_.GetInt(key); }
  void SetString(std::string_view key, std::string_view value) override { inner_.SetString(key, value); }
  void SetInt(std::string_view key, int value) override { inner_.SetInt(key, value); }
  bool HasKey(std::string_view key) const override { return inner_.HasKey(key); }
  void DeleteKey(std::string_view key) override { inner_.DeleteKey(key); }
  void DeleteAll() override { inner_.DeleteAll(); }
  void Flush() override {}
  // Mutable because GetString is const in the store's interface yet has to count.
  mutable int stampReads = 0;

 private:
  bw::PrefStore& inner_;
};

TEST_F(FreeRewardBoxTest, ReopeningKeepsOneTimerAndClosingStopsIt) {
  CountingPrefs counting(*store);
  bw::SetPrefs(&counting);
  StampAt("GetKey", now);
  // If each opening started a timer of its own, the five seconds below would give fifteen reads
  // instead of five.
  for (int i = 0; i < 3; ++i) keyBox->ShowMessageBox();
  // Opening may read the stamp too, so the count starts afresh once the box is open.
  counting.stampReads = 0;
  Wait(5);
  EXPECT_EQ(counting.stampReads, 5) << "one judgement a second, however often the box was opened";
  keyBox->ButtonCloseClick();
  EXPECT_TRUE(ButtonSoundPlayed());
  counting.stampReads = 0;
  Wait(3);
  EXPECT_EQ(counting.stampReads, 0) << "a closed box stops its timer";
  // The wrapper is a local and dies before TearDown runs, so the fixture's store has to be current
  // again by then.
  bw::SetPrefs(store.get());
}

TEST_F(FreeRewardBoxTest, ImpossibleOrUnreadableStampsStartAFreshWait) {
  struct Case {
    const char* name;
    std::function<void(bw::PrefStore&)> write;
  };
  const std::vector<Case> cases = {
      {"a thirty-first of February", [](bw::PrefStore& s) {
         // Each part is in range by itself; it is the date they form that does not exist.
         for (auto [k, v] : {std::pair{"Year", 2026}, {"Month", 2}, {"Day", 31}, {"Hour", 10}, {"Minute", 0}, {"Second", 0}})
           s.SetInt(std::string("GetKey") + k, v);
       }},
      {"an hour of 25", [](bw::PrefStore& s) {
         for (auto [k, v] : {std::pair{"Year", 2026}, {"Month", 1}, {"Day", 3}, {"Hour", 25}, {"Minute", 0}, {"Second", 0}})
           s.SetInt(std::string("GetKey") + k, v);
       }},
      {"a UTC stamp that is not a number", [](bw::PrefStore& s) { s.SetString("GetKeyUtc", "12ab"); }},
      {"a UTC stamp before 1970", [](bw::PrefStore& s) { s.SetString("GetKeyUtc", "-5"); }},
      {"nothing at all", [](bw::PrefStore&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left a valid UTC stamp, which would otherwise be judged in place of the bad
    // one.
    store->DeleteAll();
    c.write(*store);
    const FreeRewardWait first = UpdateFreeRewardWait("GetKey", 15);
    EXPECT_FALSE(first.ready);
    EXPECT_EQ(LoadFreeRewardStamp("GetKey"), now) << "a fresh stamp is written";
    // And the wait then runs: it is not judged "just now" forever.
    now += std::chrono::seconds(15);
    EXPECT_TRUE(UpdateFreeRewardWait("GetKey", 15).ready);
  }
}

TEST_F(FreeRewardBoxTest, AFirstStartStampKeepsItsWaitWhenReadInUtc) {
  local = bw::DateTime{2026, 3, 1, 11, 59, 50};  // ten seconds before kStart
  Modules::SaveNewDateTime("GetKey");
  ASSERT_FALSE(store->HasKey("GetKeyUtc"));
  const FreeRewardWait w = UpdateFreeRewardWait("GetKey", 15);
  EXPECT_FLOAT_EQ(w.fill, 10.0f / 15);
  // The local parts are carried over into a UTC stamp of their own time, ten seconds before kStart
  // (1772366390), and not of now, which would throw away the ten seconds already waited.
  EXPECT_EQ(Stored("GetKeyUtc"), std::to_string(kStart.time_since_epoch().count() - 10));
}

}  // namespace
}  // namespace rewards_test
