/*
 * Steps the fake location service through its states. Start() leads to Initialising, and an
 * answer, either scripted beforehand or given with AnswerStart(), takes effect at the next Pump()
 * as Running or Failed. Stop() acts at once. The last data stays empty until a good fix has been
 * delivered, and later moves also wait for a pump.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/services/fakes/FakeLocationService.h"

namespace bw {
namespace {

TEST(LocationService, FixArrivesWithThePump) {
  FakeLocationService loc;
  loc.ScriptStart(LocationAnswer::Fix(21.03, 105.85));
  loc.Start();
  EXPECT_EQ(loc.Status(), LocationStatus::Initialising);
  EXPECT_FALSE(loc.LastData().has_value());
  loc.Pump();
  EXPECT_EQ(loc.Status(), LocationStatus::Running);
  // Stops the test here if there is no fix, since the lines below dereference the optional.
  ASSERT_TRUE(loc.LastData().has_value());
  EXPECT_DOUBLE_EQ(loc.LastData()->latitude, 21.03);
  EXPECT_DOUBLE_EQ(loc.LastData()->longitude, 105.85);

  loc.Stop();
  EXPECT_EQ(loc.Status(), LocationStatus::Stopped);
  EXPECT_TRUE(loc.LastData().has_value());  // kept after the stop
}

TEST(LocationService, StaysInitialisingUntilAnswered) {
  FakeLocationService loc;
  loc.Start();
  // Pumping alone never fails the start; without an answer there is no timeout in these five
  // rounds.
  for (int i = 0; i < 5; ++i) loc.Pump();
  EXPECT_EQ(loc.Status(), LocationStatus::Initialising);
  ASSERT_TRUE(loc.AnswerStart(LocationAnswer::Failure()));
  // The first answer has used up the waiting start, even though no pump has delivered it yet.
  EXPECT_FALSE(loc.AnswerStart(LocationAnswer::Failure()));
  loc.Pump();
  EXPECT_EQ(loc.Status(), LocationStatus::Failed);
  // A failed service can be started again.
  loc.Start();
  EXPECT_TRUE(loc.IsStartWaiting());
}

TEST(LocationService, FailsWithoutThePlayersPermission) {
  FakeLocationService loc;
  loc.SetEnabledByUser(false);
  EXPECT_FALSE(loc.IsEnabledByUser());
  // A good fix is ready, so the missing permission is the only cause left for the failure.
  loc.ScriptStart(LocationAnswer::Fix(1, 1));
  loc.Start();
  loc.Pump();
  EXPECT_EQ(loc.Status(), LocationStatus::Failed);
  EXPECT_FALSE(loc.LastData().has_value());
}

TEST(LocationService, StopDropsTheAnswerOnItsWay) {
  FakeLocationService loc;
  loc.ScriptStart(LocationAnswer::Fix(1, 1));
  loc.Start();
  // The stop falls between the answer and its delivery. The pump that follows must not turn
  // Stopped back into Running.
  loc.Stop();
  loc.Pump();
  EXPECT_EQ(loc.Status(), LocationStatus::Stopped);
  EXPECT_FALSE(loc.LastData().has_value());
}

TEST(LocationService, NonsenseFixesFail) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each fix has one bad coordinate and one good one, so both are tested on their own. NaN needs
  // its own case because its comparisons are false, and a test for "above 90 or below -90" would
  // let it through.
  const LocationAnswer cases[] = {
      LocationAnswer::Fix(nan, 0), LocationAnswer::Fix(0, inf), LocationAnswer::Fix(90.5, 0),
      LocationAnswer::Fix(0, -180.5),
  };
  for (const auto& answer : cases) {
    // A new service for each fix, so that an earlier failure cannot pass for a later one.
    FakeLocationService loc;
    loc.ScriptStart(answer);
    loc.Start();
    loc.Pump();
    EXPECT_EQ(loc.Status(), LocationStatus::Failed) << answer.data.latitude << ", " << answer.data.longitude;
    EXPECT_FALSE(loc.LastData().has_value());
  }
  // The limits themselves are allowed: -90 is a valid latitude and 180 a valid longitude.
  EXPECT_TRUE(IsValidLocation(LocationAnswer::Fix(-90, 180).data));
}

TEST(LocationService, MovesWhileRunningUpdateTheLastData) {
  FakeLocationService loc;
  loc.ScriptStart(LocationAnswer::Fix(10, 10));
  loc.Start();
  loc.Pump();
  loc.MoveTo(LocationAnswer::Fix(11, 12).data);
  // The move is still waiting, so the old fix is what a reader gets.
  EXPECT_DOUBLE_EQ(loc.LastData()->latitude, 10);
  loc.Pump();
  EXPECT_DOUBLE_EQ(loc.LastData()->latitude, 11);
  EXPECT_DOUBLE_EQ(loc.LastData()->longitude, 12);
}

}  // namespace
}  // namespace bw
