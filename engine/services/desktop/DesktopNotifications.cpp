/*
 * Keeps reminders in a list sorted by fire time and shows the due ones from Pump(), so nothing
 * appears between pumps. Both scheduling calls go through Add(), which marks a one-time reminder
 * with an interval of 0. Pump() drops those once shown and moves repeating ones on to their next
 * time. Show() starts the helper program, or writes to the log when there is none or it cannot be
 * started.
 */
#include "engine/services/desktop/DesktopNotifications.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/base/Log.h"

namespace bw {

DesktopNotifications::DesktopNotifications(Clock clock, std::string program, std::string appName)
    : clock_(std::move(clock)), program_(std::move(program)), appName_(std::move(appName)) {}

std::unique_ptr<DesktopNotifications> DesktopNotifications::ForThisDesktop() {
  Clock now = [] { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); };
  return std::make_unique<DesktopNotifications>(std::move(now), FindProgram("notify-send"));
}

bool DesktopNotifications::Add(const LocalNotification& n, std::chrono::seconds interval) {
  if (!IsValidNotification(n)) return false;
  if (interval.count() != 0 && (interval < std::chrono::seconds(1) || interval > kMaxRepeatInterval)) return false;
  // An entry with the same id is replaced. Removing it before the size check means a full list
  // still accepts a new time for an id it already holds, and refuses only new ids.
  std::erase_if(pending_, [&](const ScheduledNotification& p) { return p.notification.id == n.id; });
  if (pending_.size() >= kMaxPendingNotifications) return false;
  pending_.push_back({n, interval});
  // The sort is stable, so reminders with equal times stay in the order they were added.
  std::stable_sort(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
    return a.notification.fireTime < b.notification.fireTime;
  });
  return true;
}

bool DesktopNotifications::ScheduleOnce(const LocalNotification& n) { return Add(n, std::chrono::seconds(0)); }

bool DesktopNotifications::ScheduleRepeating(const LocalNotification& n, std::chrono::seconds interval) {
  // Add() reads 0 as "once", so without this test a repeat of 0 would be accepted and shown a
  // single time.
  if (interval.count() == 0) return false;
  return Add(n, interval);
}

void DesktopNotifications::Cancel(int id) {
  std::erase_if(pending_, [id](const ScheduledNotification& p) { return p.notification.id == id; });
}

void DesktopNotifications::CancelAll() { pending_.clear(); }

std::vector<ScheduledNotification> DesktopNotifications::Pending() const { return pending_; }

void DesktopNotifications::Pump() {
  // Comes before the early returns, so ended helpers are collected even when no reminder is left.
  children_.Reap();
  if (pending_.empty()) return;
  const NotificationTime now = clock_();
  // Called every frame: nothing is copied until a reminder falls due.
  if (std::none_of(pending_.begin(), pending_.end(), [&](const auto& p) { return p.notification.fireTime <= now; }))
    return;
  std::vector<ScheduledNotification> keep;
  bool moved = false;
  for (auto& p : pending_) {
    if (p.notification.fireTime > now) {
      keep.push_back(std::move(p));
      continue;
    }
    Show(p.notification);
    if (p.repeatInterval.count() > 0) {
      // Shown once however many times it fell due while the program was busy.
      const auto behind = (now - p.notification.fireTime) / p.repeatInterval + 1;
      // With a fire time of 100, an interval of 60 and now at 250, behind is 150 / 60 + 1 = 3 and
      // the next time is 280. The + 1 keeps the result after now even on an exact hit: at 220 it
      // is 120 / 60 + 1 = 3, again 280.
      p.notification.fireTime += behind * p.repeatInterval;
      keep.push_back(std::move(p));
      moved = true;
    }
  }
  pending_ = std::move(keep);
  // Only a repeat that jumped ahead can break the order; entries merely kept are still sorted.
  if (moved) {
    std::stable_sort(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
      return a.notification.fireTime < b.notification.fireTime;
    });
  }
}

void DesktopNotifications::Show(const LocalNotification& n) {
  // The "--" ends the options, so a title that starts with '-' is still taken as text.
  if (!program_.empty() &&
      children_.Spawn({program_, "--app-name=" + appName_, "--urgency=normal", "--", n.title, n.text})) {
    return;
  }
  DebugLog("Notification: " + n.title + ": " + n.text);
}

}  // namespace bw
