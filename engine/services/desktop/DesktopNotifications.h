#pragma once
// Local notifications on a desktop: kept while the program runs and shown when due as a
// desktop notification through notify-send (its arguments passed as they are, no shell),
// or as a line of the debug log when notify-send is not installed.
#include <functional>
#include <string>
#include <vector>

#include "engine/services/desktop/DesktopSpawn.h"
#include "engine/services/LocalNotifications.h"

namespace bw {

class DesktopNotifications final : public LocalNotifications {
 public:
  using Clock = std::function<NotificationTime()>;
  // `program`: the notify-send to run; empty logs instead.
  DesktopNotifications(Clock clock, std::string program, std::string appName = "Brindlewick");
  // The system clock and notify-send from PATH.
  static std::unique_ptr<DesktopNotifications> ForThisDesktop();

  // Shows what has fallen due.
  void Pump() override;
  bool ScheduleOnce(const LocalNotification& notification) override;
  bool ScheduleRepeating(const LocalNotification& notification, std::chrono::seconds interval) override;
  void Cancel(int id) override;
  void CancelAll() override;
  std::vector<ScheduledNotification> Pending() const override;

  const std::string& program() const { return program_; }
  // Helpers started so far and not yet collected (tests wait for them).
  ChildProcesses& children() { return children_; }

 private:
  bool Add(const LocalNotification& notification, std::chrono::seconds interval);
  void Show(const LocalNotification& notification);

  Clock clock_;
  std::string program_;
  std::string appName_;
  std::vector<ScheduledNotification> pending_;
  ChildProcesses children_;
};

}  // namespace bw
