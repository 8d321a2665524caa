// The game's own flow on the shipped scenes: in a recorded session the built-in player's
// taps set a best, the leaderboard page posts it to a real server on loopback, the best's
// replay follows the "Done", and brindlewick-verify, run on the server's file, verifies it;
// the server then lists the score on its verified board.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/brindlewick/Bot.h"
#include "app/brindlewick/GameSession.h"
#include "app/brindlewick/HeadlessRun.h"
#include "app/brindlewick/InputFeed.h"
#include "app/brindlewick/Replay.h"
#include "app/brindlewick/ReplayUpload.h"
#include "app/brindlewick/RunServices.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Services.h"
#include "engine/web/WebRequest.h"
#include "game/core/GameTypes.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "game/online/LeaderboardProtocol.h"
#include "server/lib/ReplayQueue.h"
#include "server/lib/ReplayRoutes.h"
#include "tests/server/LiveServer.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

#ifdef BW_TEST_VERIFY
namespace {

TEST(GameReplayUpload, ARecordedBestReachesTheServerAfterItsPostAndIsVerified) {
  bw::SetLogSink([](std::string_view) {});
  bwtest::TempDir dir;
  bwtest::LiveServer server("sqlite");
  server.ServeReplays();
  RunServices services(dir / "data", "127.0.0.1", 1);
  bw::EngineServices set = services.set;
  Recording header;
  header.seed = 9;
  header.year = 2026, header.month = 12, header.day = 24;
  header.contentDigest = ContentDigest();
  header.codeDigest = CodeDigest();
  CleanRoom room(set, header.year, header.month, header.day);
  bw::ProgramServices() = set;
  AllLanguages::EnsureLoaded();
  bw::Random::Global().Seed(header.seed);
  Modules::ResetToDefaults();
  Modules::ApplySettings();
  // Only the score posts reach the server: the offers and boards the run sees are the ones a
  // worker's play-back sees (none).
  Modules::linkPost = server.Host() + "/PostScoreKx.php";
  InstallReplayUpload();

  long long bestScore = 0;
  {
    GameSession session(set);
    ASSERT_TRUE(session.Start());
    InputFeed feed(session.input(), true);
    Bot bot(feed);
    BestRunKeeper best(header);
    bool banked = false;
    auto sent = [] { return LastReplayUpload() && LastReplayUpload()->IsDone(); };
    long long runStart = -1;
    for (long long frame = 0; frame < 60 * 900 && !sent(); ++frame) {
      const bool playing = Modules::statusGame == StatusGame::play;
      if (playing && runStart < 0) runStart = frame;
      // Half a minute into the run the player's hands leave the hero, so the run ends soon;
      // after it the player stays on the leaderboard page.
      if (!(playing && runStart >= 0 && frame - runStart > 60 * 30)) bot.Think(frame, !banked);
      session.Step();
      if (best.AfterFrame(frame, feed.events()) && !banked) {
        banked = true;
        bestScore = std::llround(Modules::scorePlayer);
        EXPECT_TRUE(GameReplays().Holding()) << "a first run beats the starting best";
      }
    }
    ASSERT_TRUE(banked);
    ASSERT_TRUE(sent()) << "the leaderboard page's post was never answered, or no replay followed it";
    EXPECT_TRUE(Modules::containAchievement && Modules::containAchievement->activeInHierarchy());
    EXPECT_EQ(LastReplayUpload()->Text(), "Done");
    EXPECT_FALSE(GameReplays().Holding());
  }
  bw::ProgramServices() = {};

  std::string out;
  const int rc = bwtest::RunCommand("\"" BW_TEST_VERIFY "\" --db \"" + server.DbPath() + "\" --once 2>&1", &out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("{\"verified\": 1, \"rejected\": 0, \"waiting\": 0}"), std::string::npos) << out;
  auto queue = server.OpenReplays("test");
  bws::ReplayVerdict v;
  ASSERT_TRUE(queue->Verdict(online::PlayerKey("rec0rd1ng0001"), bestScore, &v));
  EXPECT_TRUE(v.verified) << v.reason;

  // The verdict onto the boards, as the server's follower takes it.
  bws::VerdictFollower(*queue, server.Store()).Step();
  const auto rows = server.Store().Board(bws::BoardQuery{bws::BoardKind::Verified, "", 0, 10});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].value, bestScore);
  EXPECT_TRUE(rows[0].verified);
}

}  // namespace
#endif
