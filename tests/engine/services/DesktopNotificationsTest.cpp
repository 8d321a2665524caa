/*
 * Drives the desktop notification scheduler with a clock the tests move by hand, and reads back
 * what it put out. In the first test a small shell script takes the place of the notifier and
 * appends its arguments to shown.txt, which Shown() reads; in the repeating test the notification
 * turns up as a log line caught by the fixture's sink. Nothing comes out until Pump() runs with
 * the clock at or past the fire time, so each step moves now first and pumps second.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/services/desktop/DesktopNotifications.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const bw::NotificationTime kNow{std::chrono::seconds(1772366400)};

class DesktopNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("bw-notify-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The script appends, so a shown.txt left by an aborted run would add its lines to this one's.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A stand-in notify-send that writes each argument on a line of its own.
    program = folder / "notify-send";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before anything runs it. The quoted "$@" keeps an argument with spaces in one piece.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                                  (folder / "shown.txt").string() + "\"\n";
    fs::permissions(program, fs::perms::owner_all);
    bw::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it has to go before the fixture does.
    bw::SetLogSink({});
    fs::remove_all(folder);
  }
  bw::LocalNotification Note(int id, std::string title, bw::NotificationTime at) {
    bw::LocalNotification n;
    n.id = id;
    n.title = std::move(title);
    n.text = "Come back and run";
    n.fireTime = at;
    return n;
  }
  std::vector<std::string> Shown() {
    // If the script has not run there is no file; the stream fails to open and the result is
    // empty, which is how a test sees that nothing was shown.
    std::ifstream in(folder / "shown.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  fs::path folder, program;
  bw::NotificationTime now = kNow;
  std::vector<std::string> log;
};

TEST_F(DesktopNotificationsTest, ShowsADueNotificationThroughTheProgramWithItsTextsAsArguments) {
  bw::DesktopNotifications n([this] { return now; }, program.string());
  // Texts that a shell would read as commands or options stay plain arguments.
  ASSERT_TRUE(n.ScheduleOnce(Note(1, "-x $(touch pwned); rm -rf ~", now + 60s)));
  n.Pump();
  EXPECT_TRUE(Shown().empty()) << "not yet due";
  now += 60s;
  n.Pump();
  // The script runs as a child process, so it must have ended before shown.txt is read. The single
  // 0 is the one child's exit status.
  EXPECT_EQ(n.children().WaitAll(), (std::vector<int>{0}));
  // The "--" ends the options, so the title that begins with "-x" is not taken for one.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"--app-name=Brindlewick", "--urgency=normal", "--",
                                                "-x $(touch pwned); rm -rf ~", "Come back and run"}));
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  EXPECT_TRUE(n.Pending().empty());
}

TEST_F(DesktopNotificationsTest, ARepeatingOneComesBackOnceEachIntervalAndCancelRemovesIt) {
  bw::DesktopNotifications n([this] { return now; }, "");
  ASSERT_TRUE(n.ScheduleRepeating(Note(1, "Reminder", now + 10s), 100s));
  now += 10s;
  n.Pump();
  now += 350s;  // three intervals passed while the program was busy
  n.Pump();
  // The first pump shows the slot at +10 s. The second, at +360 s, finds +110, +210 and +310
  // passed and shows them as one, which makes two lines rather than four.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Notification: Reminder: Come back and run"), 2);
  ASSERT_EQ(n.Pending().size(), 1u);
  // The next slot stays on the original grid, 10 + 4 * 100 = 410, and is not counted from the late
  // pump, which would give 460.
  EXPECT_EQ(n.Pending()[0].notification.fireTime, kNow + 410s);
  n.Cancel(1);
  EXPECT_TRUE(n.Pending().empty());
}

TEST_F(DesktopNotificationsTest, ASecondWithTheSameIdReplacesTheFirstAndBadOnesAreRefused) {
  bw::DesktopNotifications n([this] { return now; }, "");
  ASSERT_TRUE(n.ScheduleOnce(Note(1, "first", now + 10s)));
  ASSERT_TRUE(n.ScheduleOnce(Note(1, "second", now + 5s)));
  ASSERT_EQ(n.Pending().size(), 1u);
  EXPECT_EQ(n.Pending()[0].notification.title, "second");
  EXPECT_FALSE(n.ScheduleRepeating(Note(2, "x", now), 0s));
  EXPECT_FALSE(n.ScheduleRepeating(Note(2, "x", now), bw::kMaxRepeatInterval + 1s));
  EXPECT_FALSE(n.ScheduleOnce(Note(2, std::string(bw::kMaxNotificationTitleBytes + 1, 'a'), now)));
}

}  // namespace
