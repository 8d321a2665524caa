/*
 * Checks a notification against fixed limits: text and icon lengths count bytes, not characters,
 * and both ends of the fire-time range are accepted.
 */
#include "engine/services/LocalNotifications.h"

namespace bw {

bool IsValidNotification(const LocalNotification& n) {
  return n.title.size() <= kMaxNotificationTitleBytes && n.text.size() <= kMaxNotificationTextBytes &&
         n.largeIcon.size() <= kMaxNotificationIconBytes && n.smallIcon.size() <= kMaxNotificationIconBytes &&
         n.colorRgb <= 0xFFFFFF && n.fireTime.time_since_epoch().count() >= 0 &&
         n.fireTime.time_since_epoch().count() <= kLastNotificationSecond;
}

}  // namespace bw
