/*
 * Checks the scheduling rules of the fake notification service without any real time passing.
 * Requests go in with fire times counted from kNow, FireDue() is told what time it is, and the
 * outcome is read from Pending(), Shown() and Calls(). Refused requests return false and leave the
 * pending list as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/services/fakes/FakeLocalNotifications.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

const NotificationTime kNow{std::chrono::seconds(1'700'000'000)};

// Fills in a request that passes every check, so a test that spoils one field knows what the
// refusal is for.
LocalNotification Reminder(int id, NotificationTime at, std::string title = "Brindlewick") {
  LocalNotification n;
  n.id = id;
  n.title = std::move(title);
  n.text = "Come back and run!";
  n.fireTime = at;
  n.colorRgb = 0xFF4444;
  n.largeIcon = "app_icon";
  return n;
}

// Keeps the order of the list, so a test can compare order and content at once.
std::vector<int> Ids(const std::vector<ScheduledNotification>& list) {
  std::vector<int> out;
  for (const auto& s : list) out.push_back(s.notification.id);
  return out;
}

TEST(LocalNotifications, SameIdReplacesAndPendingIsByFireTime) {
  FakeLocalNotifications n;
  ASSERT_TRUE(n.ScheduleOnce(Reminder(1, kNow + 4 * 24h)));
  ASSERT_TRUE(n.ScheduleOnce(Reminder(2, kNow + 1h)));
  // Takes the place of the single one with id 1 at +96 h. The new time of +2 h still comes after
  // id 2 at +1 h, hence the order 2, 1.
  ASSERT_TRUE(n.ScheduleRepeating(Reminder(1, kNow + 2h, "again"), 2h));
  EXPECT_THAT(Ids(n.Pending()), ElementsAre(2, 1));
  const auto pending = n.Pending();
  EXPECT_EQ(pending[1].notification.title, "again");
  EXPECT_EQ(pending[1].repeatInterval, 2h);
}

TEST(LocalNotifications, CancelOneOrAll) {
  FakeLocalNotifications n;
  n.ScheduleOnce(Reminder(1, kNow + 1h));
  n.ScheduleOnce(Reminder(2, kNow + 2h));
  n.Cancel(1);
  n.Cancel(42);  // not pending: nothing happens
  EXPECT_THAT(Ids(n.Pending()), ElementsAre(2));
  n.CancelAll();
  EXPECT_TRUE(n.Pending().empty());
  // Calls are recorded even when they change nothing, as with id 42. Times are written as seconds
  // since the epoch: 1,700,000,000 + 3600 for +1 h.
  EXPECT_THAT(n.Calls(), ElementsAre("ScheduleOnce(1, 1700003600)", "ScheduleOnce(2, 1700007200)", "Cancel(1)",
                                     "Cancel(42)", "CancelAll()"));
}

TEST(LocalNotifications, DueOnesAreShownSinglesGoRepeatsMoveOn) {
  FakeLocalNotifications n;
  n.ScheduleOnce(Reminder(1, kNow + 1h));
  n.ScheduleRepeating(Reminder(2, kNow + 1h), 10h);
  n.ScheduleOnce(Reminder(3, kNow + 100h));
  n.FireDue(kNow);
  EXPECT_TRUE(n.Shown().empty());

  n.FireDue(kNow + 25h);  // the repeat's slots at +1h and +11h and +21h have passed
  // One showing is the single and one is the repeat, whose three missed slots count as one.
  ASSERT_EQ(n.Shown().size(), 2u);
  EXPECT_THAT(Ids(n.Pending()), ElementsAre(2, 3));
  // The first slot after +25 h on the repeat's own grid: 1 + 3 * 10 = 31.
  EXPECT_EQ(n.Pending()[0].notification.fireTime, kNow + 31h);
}

TEST(LocalNotifications, UnfitRequestsAreRefused) {
  FakeLocalNotifications n;
  EXPECT_FALSE(n.ScheduleOnce(Reminder(1, kNow, std::string(kMaxNotificationTitleBytes + 1, 't'))));
  LocalNotification longText = Reminder(2, kNow);
  longText.text.assign(kMaxNotificationTextBytes + 1, 'x');
  EXPECT_FALSE(n.ScheduleOnce(longText));
  EXPECT_FALSE(n.ScheduleOnce(Reminder(3, NotificationTime{std::chrono::seconds(-1)})));
  EXPECT_FALSE(n.ScheduleRepeating(Reminder(4, kNow), 0s));
  EXPECT_FALSE(n.ScheduleRepeating(Reminder(5, kNow), kMaxRepeatInterval + 1s));
  LocalNotification badColour = Reminder(6, kNow);
  // One more than 0xFFFFFF, the largest value that fits in 24 bits of colour.
  badColour.colorRgb = 0x1000000;
  EXPECT_FALSE(n.ScheduleOnce(badColour));
  // Also means that the filling below starts from an empty list.
  EXPECT_TRUE(n.Pending().empty());

  // The ids all differ, so each call adds an entry until the limit is reached; after that a new id
  // is refused.
  for (int id = 0; id < static_cast<int>(kMaxPendingNotifications); ++id) ASSERT_TRUE(n.ScheduleOnce(Reminder(id, kNow)));
  EXPECT_FALSE(n.ScheduleOnce(Reminder(1000, kNow)));
  EXPECT_TRUE(n.ScheduleOnce(Reminder(0, kNow + 1h)));  // replacing still works when full
}

}  // namespace
}  // namespace bw
