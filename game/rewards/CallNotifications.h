#pragma once
// The one reminder (id 1) that invites the player back a few days later: replaced each
// time the component starts, on the first allowed weekday at least `minDate` days ahead.
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/time/Calendar.h"

// One weekday of the reminder table; the table runs Sunday (0) to Saturday (6).
struct DayOfWeek {
  std::string dayName;
  bool alowRemind = false;
  std::string time;  // a date-time text; only its time of day is used
  void Fields(bw::FieldVisitor& v);
};

struct ReminderDay {
  int count = 0;     // days from today
  int weekday = 0;   // the table entry whose time is used
  long long timeDelay = 0;  // seconds from now
};

// Seconds after midnight of the time of day in `text` ("2017-01-01 20:30:00", "8:30 PM",
// "20:30"); 0 (midnight) when it holds no readable time.
int SecondsOfDay(const std::string& text);

// The first allowed weekday at least `minDate` days after `now` whose reminder time has
// not already passed; nullopt when the table allows no day.
std::optional<ReminderDay> ChooseReminderDay(const std::vector<DayOfWeek>& table, int minDate, const bw::DateTime& now);

// Sunday 0 ... Saturday 6 of a valid date.
int WeekdayOf(const bw::DateTime& date);

class CallNotifications : public bw::Component {
  BW_COMPONENT(CallNotifications, bw::Component)
 public:
  static constexpr int kReminderId = 1;

  std::vector<DayOfWeek> dayOfWeek;
  int minDate = 4;
  int timeDelay = 10;
  bool loopRemind = true;

  void Fields(bw::FieldVisitor& v) override;
  void Start() override;
  // Replaces the reminder; false when none was scheduled.
  bool ScheduleReminder();
};
