/*
 * Keeps a list of pending notifications and a list of shown ones, with no clock of its own. Both
 * scheduling calls end in Add, which holds at most one entry per id; an interval of zero marks a
 * single notification. FireDue copies what is due into the shown list and then removes or moves on
 * the pending entries.
 */
#include "engine/services/fakes/FakeLocalNotifications.h"

#include <algorithm>

namespace bw {
namespace {

// Gives the raw count since the epoch, so a test can compare fire times in the call log as plain
// text.
std::string Seconds(NotificationTime t) { return std::to_string(t.time_since_epoch().count()); }

}  // namespace

bool FakeLocalNotifications::Add(const LocalNotification& notification, std::chrono::seconds interval) {
  if (!IsValidNotification(notification)) return false;
  auto same = std::find_if(pending_.begin(), pending_.end(),
                           [&](const ScheduledNotification& s) { return s.notification.id == notification.id; });
  // An entry with the same id is overwritten in place, which works even when the list is full; the
  // limit below applies only to new ids.
  if (same != pending_.end()) {
    *same = {notification, interval};
    return true;
  }
  if (pending_.size() >= kMaxPendingNotifications) return false;
  pending_.push_back({notification, interval});
  return true;
}

bool FakeLocalNotifications::ScheduleOnce(const LocalNotification& notification) {
  calls_.Record("ScheduleOnce", {std::to_string(notification.id), Seconds(notification.fireTime)});
  return Add(notification, std::chrono::seconds(0));
}

bool FakeLocalNotifications::ScheduleRepeating(const LocalNotification& notification, std::chrono::seconds interval) {
  calls_.Record("ScheduleRepeating", {std::to_string(notification.id), Seconds(notification.fireTime),
                                      std::to_string(interval.count())});
  // Both ends of the range are allowed. A refused call is already in the log but leaves an earlier
  // notification with that id untouched.
  if (interval < std::chrono::seconds(1) || interval > kMaxRepeatInterval) return false;
  return Add(notification, interval);
}

void FakeLocalNotifications::Cancel(int id) {
  calls_.Record("Cancel", {std::to_string(id)});
  std::erase_if(pending_, [id](const ScheduledNotification& s) { return s.notification.id == id; });
}

void FakeLocalNotifications::CancelAll() {
  calls_.Record("CancelAll");
  pending_.clear();
}

std::vector<ScheduledNotification> FakeLocalNotifications::Pending() const {
  auto out = pending_;
  // Sorts a copy, leaving pending_ in its own order. Equal fire times keep that order.
  std::stable_sort(out.begin(), out.end(), [](const ScheduledNotification& a, const ScheduledNotification& b) {
    return a.notification.fireTime < b.notification.fireTime;
  });
  return out;
}

void FakeLocalNotifications::FireDue(NotificationTime now) {
  // Runs over the sorted copy before any time is moved, so notifications are shown earliest first
  // and carry the time they fell due.
  for (const ScheduledNotification& s : Pending()) {
    if (s.notification.fireTime <= now) shown_.push_back(s.notification);
  }
  std::erase_if(pending_, [&](ScheduledNotification& s) {
    if (s.notification.fireTime > now) return false;
    // Single notifications must leave here, since a zero interval would divide by zero below.
    if (s.repeatInterval.count() <= 0) return true;
    // Whole periods passed plus one, which lands strictly after now. Due at 100 with interval 60
    // and now at 220: 120 / 60 + 1 = 3, so the next time is 280, not 220.
    const auto periods = (now - s.notification.fireTime) / s.repeatInterval + 1;
    s.notification.fireTime += periods * s.repeatInterval;
    return false;
  });
}

}  // namespace bw
