#pragma once
// Local notifications kept in memory. Time passes only when the test says so:
// FireDue(now) shows what has fallen due, as the phone would.
#include <string>
#include <vector>

#include "engine/services/LocalNotifications.h"

namespace bw {

class FakeLocalNotifications final : public LocalNotifications {
 public:
  // Nothing reaches the game from shown notifications.
  void Pump() override {}

  bool ScheduleOnce(const LocalNotification& notification) override;
  bool ScheduleRepeating(const LocalNotification& notification, std::chrono::seconds interval) override;
  void Cancel(int id) override;
  void CancelAll() override;
  std::vector<ScheduledNotification> Pending() const override;

  // Test side.
  const std::vector<std::string>& Calls() const { return calls_.Lines(); }
  void ClearCalls() { calls_.Clear(); }
  // Shows each notification due at `now`: a single one leaves the pending list, a
  // repeating one moves to its next time after `now` (shown once however many passed).
  void FireDue(NotificationTime now);
  const std::vector<LocalNotification>& Shown() const { return shown_; }

 private:
  bool Add(const LocalNotification& notification, std::chrono::seconds interval);

  CallLog calls_;
  std::vector<ScheduledNotification> pending_;
  std::vector<LocalNotification> shown_;
};

}  // namespace bw
