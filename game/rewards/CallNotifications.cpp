/*
 * Sets the phone's single comeback reminder when the component starts. ScheduleReminder cancels
 * the old one, lets ChooseReminderDay pick a day from the weekday table, and turns the resulting
 * delay into a notification in the current language. The choice works on local time, with
 * SecondsOfDay reading each entry's time text and WeekdayOf giving today's table index. The fire
 * time itself is UTC now plus that delay.
 */
#include "game/rewards/CallNotifications.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>

#include "engine/base/Log.h"
#include "engine/scene/Fields.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "game/rewards/RewardClock.h"

BW_REGISTER_COMPONENT(CallNotifications)

namespace {
constexpr int kDaySeconds = 86400;
// Packed as red, green, blue from the high byte down: 0xFF4444.
constexpr std::uint32_t kReminderColour = (255u << 16) | (68u << 8) | 68u;
}  // namespace

void DayOfWeek::Fields(bw::FieldVisitor& v) {
  v("dayName", dayName);
  v("alowRemind", alowRemind);
  v("time", time);
}

// "8:30 PM" gives hour 8, minute 30, then 8 % 12 + 12 = 20, so 20 x 3600 + 30 x 60 = 73800. A
// colon without a digit before it or two digits after it is passed over and the next one tried;
// once an hour and minute are found, a bad part after them gives 0.
int SecondsOfDay(const std::string& text) {
  // The first "H:MM" in the text, an optional ":SS" and an optional AM / PM after it.
  const std::size_t n = text.size();
  for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
    std::size_t start = colon;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1])) && colon - start < 2) --start;
    if (start == colon) continue;
    auto twoDigits = [&](std::size_t at, int& out) {
      if (at + 2 > n || !std::isdigit(static_cast<unsigned char>(text[at])) ||
          !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return false;
      out = (text[at] - '0') * 10 + (text[at + 1] - '0');
      return true;
    };
    int hour = std::stoi(text.substr(start, colon - start));
    int minute = 0, second = 0;
    if (!twoDigits(colon + 1, minute)) continue;
    std::size_t at = colon + 3;
    if (at < n && text[at] == ':') {
      if (!twoDigits(at + 1, second)) return 0;
      at += 3;
    }
    while (at < n && text[at] == ' ') ++at;
    if (at + 2 <= n) {
      const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
      const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + 1])));
      if ((a == 'A' || a == 'P') && m == 'M') {
        if (hour < 1 || hour > 12) return 0;
        // The remainder turns 12 into 0 first, so 12:05 AM becomes 0:05 and 12:05 PM stays 12:05.
        hour = hour % 12 + (a == 'P' ? 12 : 0);
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return 0;
    return hour * 3600 + minute * 60 + second;
  }
  return 0;
}

int WeekdayOf(const bw::DateTime& date) {
  using namespace std::chrono;
  const sys_days day{year{date.year} / month{static_cast<unsigned>(date.month)} / std::chrono::day{static_cast<unsigned>(date.day)}};
  return static_cast<int>(weekday{day}.c_encoding());
}

std::optional<ReminderDay> ChooseReminderDay(const std::vector<DayOfWeek>& table, int minDate, const bw::DateTime& now) {
  if (!bw::IsValidDateTime(now)) return std::nullopt;
  // A negative minDate counts as 0, which makes today itself a candidate.
  const int first = std::max(0, minDate);
  const int today = WeekdayOf(now);
  const int nowOfDay = now.hour * 3600 + now.minute * 60 + now.second;
  // Eight days cover every weekday even when today's time has already gone.
  for (int count = first; count <= first + 7; ++count) {
    // On a Wednesday (3) with a minDate of 4, the first try is 7 % 7 = 0, Sunday.
    const int weekday = (today + count) % 7;
    // A table shorter than seven entries is accepted; its absent weekdays count as not allowed.
    if (static_cast<std::size_t>(weekday) >= table.size() || !table[weekday].alowRemind) continue;
    // Four days ahead at 20:30, seen from 10:00, is 345600 + 73800 - 36000 = 383400 seconds.
    const long long delay =
        static_cast<long long>(count) * kDaySeconds + SecondsOfDay(table[weekday].time) - nowOfDay;
    // Only count 0 can fail here, since a full day outweighs any time of day already passed. The
    // same weekday then comes up again at count 7.
    if (delay <= 0) continue;
    return ReminderDay{count, weekday, delay};
  }
  return std::nullopt;
}

void CallNotifications::Fields(bw::FieldVisitor& v) {
  v("dayOfWeek", dayOfWeek);
  v("minDate", minDate);
  v("timeDelay", timeDelay);
  v("loopRemind", loopRemind);
}

void CallNotifications::Start() { ScheduleReminder(); }

bool CallNotifications::ScheduleReminder() {
  bw::LocalNotifications& phone = bw::CurrentLocalNotifications();
  // Cancelled before a day is chosen, so a table that allows no day also removes the reminder set
  // earlier.
  phone.Cancel(kReminderId);
  const std::optional<ReminderDay> day = ChooseReminderDay(dayOfWeek, minDate, bw::LocalNow());
  if (!day) {
    bw::DebugLog("Reminder: no day of the week allows a reminder; none is set");
    return false;
  }
  // Narrowed with a ceiling, so a huge minDate gives the longest int delay instead of wrapping
  // round. This overwrites any value the field was given.
  timeDelay = static_cast<int>(std::min<long long>(day->timeDelay, std::numeric_limits<int>::max()));
  bw::DebugLog("=====");
  bw::DebugLog("Rimind after: " + std::to_string(day->count) + " days count down: " + std::to_string(timeDelay) +
               " secs");
  bw::DebugLog("======");

  const int lang = Modules::indexLanguage;
  bw::LocalNotification n;
  n.id = kReminderId;
  n.title = AllLanguages::notifiTitle[lang];
  n.text = AllLanguages::notifiContent[lang];
  n.fireTime = rewards::UtcNow() + std::chrono::seconds(timeDelay);
  n.colorRgb = kReminderColour;
  n.sound = n.vibrate = n.lights = true;
  n.largeIcon = "app_icon";
  n.mode = bw::NotificationExecuteMode::Inexact;
  const bool ok = loopRemind ? phone.ScheduleRepeating(n, std::chrono::seconds(timeDelay)) : phone.ScheduleOnce(n);
  if (!ok) bw::DebugLog("Reminder: the notification was refused");
  // False covers both outcomes without a reminder: no allowed day, and a refusal by the phone
  // service.
  return ok;
}
