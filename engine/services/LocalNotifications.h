#pragma once
// The phone's local notifications: delayed single or repeating notifications that the
// phone shows while the game is not running. A new one with the id of a pending one
// replaces it.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/Service.h"

namespace bw {

// Wall-clock seconds; the caller adds its delay to its own notion of now.
using NotificationTime = std::chrono::sys_seconds;

enum class NotificationExecuteMode { Inexact, Exact, ExactAllowWhileIdle };

struct LocalNotification {
  int id = 0;
  std::string title;
  std::string text;
  NotificationTime fireTime{};
  std::uint32_t colorRgb = 0xFFFFFF;  // red in bits 16-23, green 8-15, blue 0-7
  bool sound = true;
  bool vibrate = true;
  bool lights = true;
  std::string largeIcon;
  std::string smallIcon = "notify_icon_small";
  NotificationExecuteMode mode = NotificationExecuteMode::Inexact;
};

struct ScheduledNotification {
  LocalNotification notification;
  std::chrono::seconds repeatInterval{0};  // 0: shown once
};

inline constexpr std::size_t kMaxNotificationTitleBytes = 256;
inline constexpr std::size_t kMaxNotificationTextBytes = 2048;
inline constexpr std::size_t kMaxNotificationIconBytes = 128;
inline constexpr std::size_t kMaxPendingNotifications = 64;
inline constexpr std::chrono::seconds kMaxRepeatInterval{10LL * 366 * 24 * 3600};
// Fire times from 1970 to the end of the year 9999.
inline constexpr std::int64_t kLastNotificationSecond = 253402300799;

// Texts and icon names within the caps above, a fire time within range.
bool IsValidNotification(const LocalNotification& notification);

class LocalNotifications : public Service {
 public:
  // False when refused (not IsValidNotification, too many pending, a repeat interval
  // below one second or above kMaxRepeatInterval).
  virtual bool ScheduleOnce(const LocalNotification& notification) = 0;
  // Shown at fireTime, then again every `interval`.
  virtual bool ScheduleRepeating(const LocalNotification& notification, std::chrono::seconds interval) = 0;
  virtual void Cancel(int id) = 0;
  virtual void CancelAll() = 0;
  // By fire time, earliest first.
  virtual std::vector<ScheduledNotification> Pending() const = 0;
};

}  // namespace bw
