/*
 * Tests how the reminder's day and delay are chosen from a weekday table, and how the component
 * turns that choice into one pending notification. The choice is a plain function of table,
 * minimum days and local time, so most cases need no world. The component tests fill in the table,
 * activate the object so that Start runs, and read the scripted notification service. The delay is
 * worked out from local time but added to the UTC now, so the two clocks are set separately.
 */
#include "game/rewards/CallNotifications.h"
#include "tests/game/rewards/RewardsFixture.h"

namespace rewards_test {
namespace {

// The position in the table is the weekday, with Sunday at 0. Days without a time of their own get
// 19:00, and a shorter list of flags makes a shorter table.
std::vector<DayOfWeek> Table(const std::vector<bool>& allowed, const std::vector<std::string>& times = {}) {
  static const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  std::vector<DayOfWeek> t;
  for (std::size_t i = 0; i < allowed.size(); ++i)
    t.push_back({names[i % 7], allowed[i], i < times.size() ? times[i] : "2017-01-01 19:00:00"});
  return t;
}

// Text that gives no valid time of day counts as 0, the same as midnight. That covers empty text,
// words, hour 25, 13 with PM and a one-digit minute; 8:05:00 PM gives 72300.
TEST(ReminderDayTest, ReadsTheTimeOfDayFromDateTimeTexts) {
  const std::pair<const char*, int> cases[] = {
      {"2017-01-01 20:30:15", 20 * 3600 + 30 * 60 + 15},
      {"1/1/2017 8:05:00 PM", 20 * 3600 + 5 * 60},
      {"12:00 AM", 0},
      {"12:30 PM", 12 * 3600 + 30 * 60},
      {"07:45", 7 * 3600 + 45 * 60},
      {"", 0},
      {"evening", 0},
      {"25:00:00", 0},
      {"13:00 PM", 0},
      {"9:7", 0},
  };
  for (auto [text, seconds] : cases) EXPECT_EQ(SecondsOfDay(text), seconds) << text;
}

TEST(ReminderDayTest, PicksTheFirstAllowedWeekdayAtLeastMinDateAheadForEveryToday) {
  // 2026-03-01 is a Sunday; the next six days cover every weekday.
  const std::vector<bool> weekdaysOnly = {false, true, true, true, true, true, false};
  const std::vector<bool> onlyWednesday = {false, false, false, true, false, false, false};
  for (int d = 0; d < 7; ++d) {
    const bw::DateTime today{2026, 3, 1 + d, 10, 0, 0};
    ASSERT_EQ(WeekdayOf(today), d);
    SCOPED_TRACE(testing::Message() << "today is weekday " << d);
    for (const auto& [name, allowed] :
         {std::pair{"every day", std::vector<bool>(7, true)}, {"weekdays", weekdaysOnly}, {"Wednesday", onlyWednesday}}) {
      SCOPED_TRACE(name);
      const auto day = ChooseReminderDay(Table(allowed), 4, today);
      ASSERT_TRUE(day);
      int expected = 4;
      while (!allowed[(d + expected) % 7]) ++expected;
      // From Sunday with only Wednesday allowed, the search starts four days ahead on Thursday and
      // walks on to day 10, not back to day 3. The delay is then 10 * 86400 + 32400 = 896400
      // seconds.
      EXPECT_EQ(day->count, expected);
      EXPECT_EQ(day->weekday, (d + expected) % 7);
      EXPECT_EQ(day->timeDelay, expected * 86400LL + 9 * 3600);  // 19:00 less 10:00
    }
  }
}

TEST(ReminderDayTest, UsesThatWeekdaysOwnTimeAndSkipsATimeAlreadyGone) {
  std::vector<std::string> times(7, "2017-01-01 19:00:00");
  times[4] = "2017-01-01 08:00:00";  // Thursday mornings
  // Sunday 10:00 with minDate 4 falls on Thursday.
  const auto day = ChooseReminderDay(Table(std::vector<bool>(7, true), times), 4, {2026, 3, 1, 10, 0, 0});
  ASSERT_TRUE(day);
  EXPECT_EQ(day->weekday, 4);
  // Thursday's 08:00 is two hours earlier in the day than now, so the delay is a little under four
  // full days: 345600 - 7200 = 338400.
  EXPECT_EQ(day->timeDelay, 4 * 86400LL - 2 * 3600);
  // With no days ahead, a time already gone today moves to the next allowed day.
  const auto now = ChooseReminderDay(Table(std::vector<bool>(7, true), times), 0, {2026, 3, 5, 10, 0, 0});
  ASSERT_TRUE(now);
  // Today is Thursday at 10:00 and its 08:00 has passed, so the choice is Friday at 19:00, 118800
  // seconds away.
  EXPECT_EQ(now->count, 1);
  EXPECT_EQ(now->timeDelay, 86400LL + 9 * 3600);
}

// An empty result means that no reminder can be set. A weekday beyond the end of the table counts
// as not allowed.
TEST(ReminderDayTest, NoAllowedDayOrAShortTableNeverReadsPastIt) {
  EXPECT_FALSE(ChooseReminderDay(Table(std::vector<bool>(7, false)), 4, {2026, 3, 1, 10, 0, 0}));
  EXPECT_FALSE(ChooseReminderDay({}, 4, {2026, 3, 1, 10, 0, 0}));
  // Only Sunday to Tuesday listed: from Sunday, four days ahead is Thursday, so the
  // next listed day is the following Sunday.
  const auto day = ChooseReminderDay(Table({true, true, true}), 4, {2026, 3, 1, 10, 0, 0});
  ASSERT_TRUE(day);
  EXPECT_EQ(day->count, 7);
  EXPECT_EQ(day->weekday, 0);
}

class ReminderTest : public RewardsFixture {
 protected:
  CallNotifications* MakeReminder(std::vector<DayOfWeek> table, bool loop) {
    bw::GameObject* o = world.CreateObject("Notifications");
    // The object stays inactive while its fields are filled in, because Start reads them once it
    // becomes active.
    o->SetActive(false);
    auto* c = o->AddComponent<CallNotifications>();
    c->dayOfWeek = std::move(table);
    c->loopRemind = loop;
    return c;
  }
  // Leaves a reminder pending, as an earlier run would, so that a test can see it replaced or
  // cancelled.
  void ScheduleOld() {
    bw::LocalNotification old;
    old.id = 1;
    old.title = "old";
    old.fireTime = now + 60s;
    ASSERT_TRUE(fakes.notifications.ScheduleOnce(old));
  }
  void Start(CallNotifications* c) {
    c->gameObject().SetActive(true);
    world.Tick(kFrame);
  }
};

TEST_F(ReminderTest, StartingReplacesTheOneReminderInTheCurrentLanguage) {
  ScheduleOld();
  Modules::indexLanguage = 2;
  // Local time is 10:00 while now stays at 12:00 UTC. The delay must come from the former and the
  // firing time from the latter.
  local = bw::DateTime{2026, 3, 1, 10, 0, 0};
  CallNotifications* c = MakeReminder(Table(std::vector<bool>(7, true)), true);
  Start(c);
  const auto pending = fakes.notifications.Pending();
  ASSERT_EQ(pending.size(), 1u);
  const auto& n = pending[0].notification;
  EXPECT_EQ(n.title, AllLanguages::notifiTitle[2]);
  EXPECT_EQ(n.text, AllLanguages::notifiContent[2]);
  const long long delay = 4 * 86400LL + 9 * 3600;
  EXPECT_EQ(c->timeDelay, delay);
  EXPECT_EQ(n.fireTime, now + std::chrono::seconds(delay));
  // The repeat uses the same length as the first delay, 378000 seconds here, and not a whole
  // number of weeks.
  EXPECT_EQ(pending[0].repeatInterval, std::chrono::seconds(delay));
  EXPECT_EQ(n.colorRgb, 0xFF4444u);
  EXPECT_EQ(n.largeIcon, "app_icon");
  EXPECT_EQ(n.smallIcon, "notify_icon_small");
  EXPECT_TRUE(n.sound && n.vibrate && n.lights);
  EXPECT_TRUE(Logged("Rimind after: 4 days count down: " + std::to_string(delay) + " secs"));
  // Changing the language later does not change the reminder already set.
  Modules::indexLanguage = 0;
  EXPECT_EQ(fakes.notifications.Pending()[0].notification.title, AllLanguages::notifiTitle[2]);
}

TEST_F(ReminderTest, WithoutRepeatTheReminderIsShownOnce) {
  local = bw::DateTime{2026, 3, 1, 10, 0, 0};
  Start(MakeReminder(Table(std::vector<bool>(7, true)), false));
  ASSERT_EQ(fakes.notifications.Pending().size(), 1u);
  EXPECT_EQ(fakes.notifications.Pending()[0].repeatInterval, 0s);
  // Thirty days is well past the delay of four days and nine hours, so the reminder is due and
  // must then be gone.
  fakes.notifications.FireDue(now + std::chrono::hours(24 * 30));
  EXPECT_EQ(fakes.notifications.Shown().size(), 1u);
  EXPECT_TRUE(fakes.notifications.Pending().empty());
}

TEST_F(ReminderTest, ATableThatAllowsNoDayCancelsTheOldReminderAndLogs) {
  ScheduleOld();
  // The old reminder has to go even though nothing takes its place.
  Start(MakeReminder(Table(std::vector<bool>(7, false)), true));
  EXPECT_TRUE(fakes.notifications.Pending().empty());
  EXPECT_TRUE(Logged("Reminder: no day of the week allows a reminder; none is set"));
}

}  // namespace
}  // namespace rewards_test
