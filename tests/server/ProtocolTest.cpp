// The game's leaderboard client against the real server on loopback, once per backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/base/Utf8.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/web/CurlWebClient.h"
#include "engine/web/WebClient.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/online/LeaderboardClient.h"
#include "game/online/LeaderboardProtocol.h"
#include "tests/server/LiveServer.h"
#include "tests/server/RedisProcess.h"

namespace {

using online::BoardKind;

// Test names take no "-".
std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  // gtest builds the test's name from this and accepts only letters, digits and underscores, so
  // "redis-cluster" becomes "redis_cluster".
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// The client code takes its prefs, device and web client from process-wide setters, which get raw
// pointers. The fixture owns those objects and must keep them alive until TearDown has put nullptr
// back.
class Protocol : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // A skip here ends SetUp and the test body does not run, but gtest still calls TearDown.
    // TearDown therefore has to work with web_, server_ and prefs_ still null, and resetting an
    // empty pointer does.
    if (GetParam() != "sqlite" && !bwtest::RedisAvailable()) {
      GTEST_SKIP() << "redis-server is not installed (scripts/setup-deps.sh adds it); Redis backend not tested";
    }
    prefs_ = bw::MakeMemoryPrefStore();
    bw::SetPrefs(prefs_.get());
    Modules::ResetToDefaults();
    bw::SetCurrentDevice(&device_);
    server_ = std::make_unique<bwtest::LiveServer>(GetParam());
    web_ = std::make_unique<bw::CurlWebClient>();
    bw::SetWeb(web_.get());
    server_->UseForGame();
  }
  void TearDown() override {
    // The global pointer is cleared before the client it points to is destroyed; the device and
    // the prefs below follow the same rule.
    bw::SetWeb(nullptr);
    web_.reset();  // its keep-alive connections close before the server stops
    server_.reset();
    bw::SetCurrentDevice(nullptr);
    bw::SetPrefs(nullptr);
  }

  // Posts as the player `id` with the given best, name and country; true on "Done".
  bool PostAs(const std::string& id, float best, const std::string& name = "Null", const std::string& country = "") {
    // PostScore() takes no arguments, so the player is set through the device and the globals. The
    // race counters are left alone: a test that wants races in the post sets Modules::winNow and
    // the like just before the call.
    device_.SetIdentifier(id);
    Modules::totalScore = best;
    Modules::fbName = name;
    // Written on each call, even when empty, because Board() saves to the same key and its last
    // country would otherwise go out with this post.
    SaveLoadData::SaveData("CodeCountry", country, true);
    auto post = online::PostScore();
    EXPECT_TRUE(bwtest::AwaitWeb(*web_, [&] { return post->IsDone(); }));
    return post->Finish();
  }

  // Posts a form as given, bypassing the score and board client code, so a test can send fields
  // the game would not and see the answer's exact text and HTTP status.
  std::string Raw(const std::string& url, const bw::FormFields& fields, long* status = nullptr) {
    auto request = web_->PostForm(url, fields);
    EXPECT_TRUE(bwtest::AwaitWeb(*web_, [&] { return request->IsDone(); }));
    if (status) *status = request->Status();
    return request->Text();
  }

  // The country goes in through the saved value, which is written before the fetch. An answer that
  // does not parse comes back as an empty list, the same as a board without rows.
  std::vector<online::BoardRow> Board(BoardKind kind, const std::string& country = "") {
    SaveLoadData::SaveData("CodeCountry", country, true);
    auto request = online::FetchBoard(kind);
    EXPECT_TRUE(bwtest::AwaitWeb(*web_, [&] { return request->IsDone(); }));
    return online::ParseBoard(online::AnswerText(*request)).value_or(std::vector<online::BoardRow>{});
  }

  // Turns rows into "name=score" in board order, so one comparison checks the order, the names and
  // the values together.
  static std::vector<std::string> Names(const std::vector<online::BoardRow>& rows) {
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.name + "=" + r.score);
    return names;
  }

  // The old client goes first so its connections are closed before the server restarts. The server
  // must come back at the same address: the missions test goes on using a URL it built before the
  // restart.
  void RestartServer() {
    bw::SetWeb(nullptr);
    web_.reset();
    server_->Restart();
    web_ = std::make_unique<bw::CurlWebClient>();
    bw::SetWeb(web_.get());
  }

  // Members are destroyed in reverse order, so the client still goes before the server, and both
  // before the device and the prefs.
  std::unique_ptr<bw::PrefStore> prefs_;
  bw::FixedDevice device_{"device-a", bw::SystemLanguage::English};
  std::unique_ptr<bwtest::LiveServer> server_;
  std::unique_ptr<bw::CurlWebClient> web_;
};

TEST_P(Protocol, APostCreatesThenRaisesTheBestAndKeepsTheLatestName) {
  EXPECT_TRUE(Board(BoardKind::World).empty());
  ASSERT_TRUE(PostAs("device-a", 500, "Ann"));
  EXPECT_EQ(Names(Board(BoardKind::World)), (std::vector<std::string>{"Ann=500"}));
  ASSERT_TRUE(PostAs("device-a", 300, "Annie"));  // a lower score never lowers the best
  // The name and the best are kept separately: the post of 300 leaves 500 in place but still
  // replaces "Ann" with "Annie".
  EXPECT_EQ(Names(Board(BoardKind::World)), (std::vector<std::string>{"Annie=500"}));
  ASSERT_TRUE(PostAs("device-a", 812.5f, "Annie"));  // 812.5 goes to the even neighbour
  EXPECT_EQ(Names(Board(BoardKind::World)), (std::vector<std::string>{"Annie=812"}));
  RestartServer();
  // The same row after a restart shows that it came from the store and not from the memory of the
  // server that took the post.
  EXPECT_EQ(Names(Board(BoardKind::World)), (std::vector<std::string>{"Annie=812"}));
}

TEST_P(Protocol, BoardsComeBackBestFirstAndTheCountryBoardFilters) {
  ASSERT_TRUE(PostAs("p1", 100, "Low", "VN"));
  ASSERT_TRUE(PostAs("p2", 900, "Top", "US"));
  ASSERT_TRUE(PostAs("p3", 400, "Mid", "VN"));
  ASSERT_TRUE(PostAs("p4", 250, "NoCountry", ""));
  auto world = Board(BoardKind::World);
  EXPECT_EQ(Names(world), (std::vector<std::string>{"Top=900", "Mid=400", "NoCountry=250", "Low=100"}));
  // Ranks count from 1 in the order of the rows, so row 0 has rank 1.
  for (std::size_t i = 0; i < world.size(); ++i) EXPECT_EQ(world[i].rank, static_cast<int>(i) + 1);
  EXPECT_EQ(Names(Board(BoardKind::Country, "VN")), (std::vector<std::string>{"Mid=400", "Low=100"}));
  // An empty country is a filter like the others: it finds the players who posted without one, not
  // the whole world.
  EXPECT_EQ(Names(Board(BoardKind::Country, "")), (std::vector<std::string>{"NoCountry=250"}));
  EXPECT_TRUE(Board(BoardKind::Country, "FR").empty());
  // A player who moves shows on the new country's board only.
  ASSERT_TRUE(PostAs("p1", 100, "Low", "FR"));
  EXPECT_EQ(Names(Board(BoardKind::Country, "VN")), (std::vector<std::string>{"Mid=400"}));
  EXPECT_EQ(Names(Board(BoardKind::Country, "FR")), (std::vector<std::string>{"Low=100"}));
}

// The board shows the sum of wins, and only for players who have raced. Racer posts 3 and then 2
// wins, which makes 5; the loss and the fail do not change that number.
TEST_P(Protocol, RaceCountersAddUpOnTheMultiplayerBoard) {
  EXPECT_TRUE(Board(BoardKind::Multiplayer).empty());
  Modules::winNow = 3;
  Modules::loseNow = 1;
  ASSERT_TRUE(PostAs("racer", 100, "Racer"));
  // A post that succeeds clears the counters. Without that the next post, made as "idle", would
  // carry Racer's 3 wins and put NeverRaced on the board.
  EXPECT_EQ(Modules::winNow, 0);
  EXPECT_EQ(Modules::loseNow, 0);
  ASSERT_TRUE(PostAs("idle", 5000, "NeverRaced"));
  Modules::winNow = 2;
  Modules::failNow = 1;
  ASSERT_TRUE(PostAs("racer", 100, "Racer"));
  Modules::winNow = 1;
  ASSERT_TRUE(PostAs("other", 100, "Other"));
  EXPECT_EQ(Names(Board(BoardKind::Multiplayer)), (std::vector<std::string>{"Racer=5", "Other=1"}));
}

TEST_P(Protocol, MalformedAndHostileRequestsAreRefusedAndLeaveTheDataIntact) {
  ASSERT_TRUE(PostAs("keep", 700, "Keeper", "VN"));
  const std::string post = server_->Host() + "/PostScoreKx.php";
  // A form the server accepts. Each case below changes one thing in it, so a refusal can only come
  // from that change. The order of the fields matters: later lines reach idUser as index 1 and
  // score as index 4.
  auto good = [] {
    return bw::FormFields{{"table", "useBrindlewick"}, {"idUser", "attacker"}, {"name", "Eve"},
                          {"avatar", "Null"},         {"score", "999999"},    {"country", "VN"},
                          {"win", "0"},               {"lose", "0"},          {"fail", "0"}};
  };
  // Changes the value of a field already in the form; a name that is not there leaves the form as
  // it was.
  auto with = [&](const std::string& field, const std::string& value) {
    auto f = good();
    for (auto& [k, v] : f) {
      if (k == field) v = value;
    }
    return f;
  };
  auto without = [&](const std::string& field) {
    auto f = good();
    std::erase_if(f, [&](const auto& kv) { return kv.first == field; });
    return f;
  };
  struct Case {
    const char* what;
    bw::FormFields fields;
  };
  // Both scores, 999999 and 5, are valid alone; it is the repeated field that must be refused.
  auto twice = good();
  twice.emplace_back("score", "5");
  const std::vector<Case> refused = {
      {"another table", with("table", "players; DROP TABLE players")},
      {"no table", without("table")},
      {"no score", without("score")},
      {"no player", with("idUser", "")},
      {"player with a separator", with("idUser", "a;b")},
      {"fractional score", with("score", "12.5")},
      {"negative score", with("score", "-1")},
      {"exponent", with("score", "1e9")},
      {"score with a space", with("score", "12 ")},
      {"huge score", with("score", "99999999999999999999")},
      {"SQL in a number", with("win", "1 OR 1=1")},
      {"too many races", with("lose", "100000")},
      {"a field twice", twice},
  };
  for (const auto& c : refused) {
    long status = 0;
    EXPECT_EQ(Raw(post, c.fields, &status), "Error") << c.what;
    EXPECT_EQ(status, 400) << c.what;
  }
  const std::string world = server_->Host() + "/GetScoreKx.php";
  const std::string country = server_->Host() + "/GetScoreCountryKx.php";
  long status = 0;
  Raw(world, {{"table", "other"}, {"limit", "30"}}, &status);
  EXPECT_EQ(status, 400);
  Raw(world, {{"table", "useBrindlewick"}, {"limit", "-5"}}, &status);
  EXPECT_EQ(status, 400);
  Raw(country, {{"table", "useBrindlewick"}, {"limit", "30"}, {"country", "VN' OR '1'='1"}}, &status);
  EXPECT_EQ(status, 400);
  // An accepted form would have added a row of its own, so Keeper standing alone shows that none
  // of the refused requests was stored.
  EXPECT_EQ(Names(Board(BoardKind::World)), (std::vector<std::string>{"Keeper=700"}));

  // Texts are accepted but cannot add rows or fields to anyone's answer, nor run as SQL.
  auto hostile = with("name", "Mal;lory\nInjected;Null;99999999\r");
  // An id of its own gives each accepted post a separate row instead of updating the one before.
  hostile[1].second = "hostile";
  EXPECT_EQ(Raw(post, hostile), "Done");
  auto sql = with("name", "x'); DELETE FROM players; --");
  sql[1].second = "sql";
  // The small scores, 1 here and 2 for the picture, fix the places of these rows below Keeper's
  // 700.
  sql[4].second = "1";
  EXPECT_EQ(Raw(post, sql), "Done");
  auto picture = with("avatar", "file:///etc/passwd");
  picture[1].second = "picture";
  picture[4].second = "2";
  EXPECT_EQ(Raw(post, picture), "Done");
  auto rows = Board(BoardKind::World);
  // Semicolons and line breaks, which separate fields and rows in an answer, are gone from the
  // names, while the quote and the bracket stay as plain text.
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"MalloryInjectedNull99999999=999999", "Keeper=700",
                                                   "Eve=2", "x') DELETE FROM players --=1"}));
  // Row 2 is Eve's, with 2 points; the file URL she sent as her avatar has been replaced by
  // "Null".
  EXPECT_EQ(rows[2].avatar, "Null");
  // A board asks for at most a hundred rows, whatever the limit says.
  for (int i = 0; i < 105; ++i) ASSERT_TRUE(PostAs("bulk" + std::to_string(i), static_cast<float>(i)));
  // The store now holds 109 players, four from above and 105 from the loop. A limit of 1000 is cut
  // to 100 rather than refused, unlike the -5 earlier.
  EXPECT_EQ(online::ParseBoard(Raw(world, {{"table", "useBrindlewick"}, {"limit", "1000"}}))->size(), 100u);
}

TEST_P(Protocol, ANameThatIsNotUtf8IsRepairedBeforeItIsStored) {
  const std::string post = server_->Host() + "/PostScoreKx.php";
  const std::string world = server_->Host() + "/GetScoreKx.php";
  // Raw bytes: a lone 0xFF, a sequence cut short and a surrogate.
  const bw::FormFields fields{{"table", "useBrindlewick"}, {"idUser", "broken-name"}, {"name", "\xFF" "Bo\xC3 \xED\xA0\x80"},
                              {"avatar", "Null"},          {"score", "10"},           {"country", "F\xC3"},
                              {"win", "0"},                {"lose", "0"},             {"fail", "0"}};
  ASSERT_EQ(Raw(post, fields), "Done");
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  const std::string answer = Raw(world, {{"table", "useBrindlewick"}, {"limit", "30"}});
  EXPECT_TRUE(bw::IsValidUtf8(answer)) << answer;
  // The lone 0xFF and the cut-short 0xC3 become one replacement each, and the three bytes of the
  // surrogate become one each, which makes five in all.
  EXPECT_EQ(answer, r + "Bo" + r + " " + r + r + r + ";Null;10");
  const std::string country = server_->Host() + "/GetScoreCountryKx.php";
  // The country was repaired on the way in as well, so asking for the repaired text finds the same
  // single row.
  EXPECT_EQ(Raw(country, {{"table", "useBrindlewick"}, {"limit", "30"}, {"country", "F" + r}}), answer);
}

TEST_P(Protocol, MissionsAndChallengesServeTheDaysRecordToTheirTableOnly) {
  const std::string missions = server_->Host() + "/GetMissions.php";
  const std::string challenge = server_->Host() + "/GetChallenge.php";
  std::string mission = Raw(missions, {{"table", "MissionsQuon"}});
  // A fresh store already has a mission to serve. Five separators mean one record of six fields;
  // the challenge below has four, so five fields.
  EXPECT_EQ(std::count(mission.begin(), mission.end(), ';'), 5) << mission;
  std::string word = Raw(challenge, {{"table", "ChallengeQuon"}});
  EXPECT_EQ(std::count(word.begin(), word.end(), ';'), 4) << word;
  long status = 0;
  Raw(missions, {{"table", "ChallengeQuon"}}, &status);
  EXPECT_EQ(status, 400);
  // Written straight to the running server's store, so the next request must show the new record
  // and not one kept from the request above.
  server_->Store().ReplaceOffers(bws::OfferKind::Missions, {"1;A;0;5;0;10"});
  EXPECT_EQ(Raw(missions, {{"table", "MissionsQuon"}}), "1;A;0;5;0;10");
  server_->Store().ReplaceOffers(bws::OfferKind::Missions, {});
  // An empty list is answered with the text "null", not with an empty body.
  EXPECT_EQ(Raw(missions, {{"table", "MissionsQuon"}}), "null");
  RestartServer();  // an emptied list is not filled again with the defaults
  EXPECT_EQ(Raw(missions, {{"table", "MissionsQuon"}}), "null");
}

INSTANTIATE_TEST_SUITE_P(Backends, Protocol, ::testing::Values("sqlite", "redis", "redis-cluster"),
                         BackendName);

}  // namespace

namespace {

// Two server processes over one store in Redis: what one stores, the other serves at once.
class SharedRedis : public ::testing::TestWithParam<std::string> {};

TEST_P(SharedRedis, StatelessServersShareOneStore) {
  if (!bwtest::RedisAvailable()) GTEST_SKIP() << "redis-server is not installed; shared store not tested";
  auto prefs = bw::MakeMemoryPrefStore();
  bw::SetPrefs(prefs.get());
  Modules::ResetToDefaults();
  bw::FixedDevice device{"shared-device", bw::SystemLanguage::English};
  bw::SetCurrentDevice(&device);
  bwtest::LiveServer a(GetParam());
  // Declared after `a`, so it is destroyed first, while the server whose store it shares is still
  // there.
  auto b = bwtest::LiveServer::SharingStoreWith(a);
  {
    // The inner block ends the client, and with it its connections, before either server is
    // destroyed.
    bw::CurlWebClient web;
    bw::SetWeb(&web);
    // One client serves both servers, so UseForGame() has to point the game at the wanted one
    // before each request.
    auto boardOf = [&](const bwtest::LiveServer& s) {
      s.UseForGame();
      auto r = online::FetchBoard(BoardKind::World);
      EXPECT_TRUE(bwtest::AwaitWeb(web, [&] { return r->IsDone(); }));
      auto rows = online::ParseBoard(online::AnswerText(*r)).value_or(std::vector<online::BoardRow>{});
      return rows.empty() ? std::string("none") : rows[0].name + "=" + rows[0].score;
    };
    // The device id stays the same, so all posts belong to one player and each higher score
    // replaces the last on a board of one row.
    auto postTo = [&](const bwtest::LiveServer& s, float best) {
      s.UseForGame();
      Modules::totalScore = best;
      Modules::fbName = "Sam";
      auto p = online::PostScore();
      EXPECT_TRUE(bwtest::AwaitWeb(web, [&] { return p->IsDone(); }));
      return p->Finish();
    };
    // Reading the empty board first gives `b` the chance to cache it, so the next read from `b`
    // also checks that a post through `a` replaces it.
    EXPECT_EQ(boardOf(*b), "none");
    ASSERT_TRUE(postTo(a, 300));
    EXPECT_EQ(boardOf(*b), "Sam=300");
    EXPECT_EQ(boardOf(a), "Sam=300");
    ASSERT_TRUE(postTo(*b, 900));
    EXPECT_EQ(boardOf(a), "Sam=900") << "a board cached by one process must not outlive another's post";

    // Without the connection that tells of other processes' posts, a board still follows them.
    EXPECT_EQ(boardOf(a), "Sam=900");  // cached now
    for (int port : bwtest::RedisMasterPorts(GetParam())) {
      // Redis answers with the number of connections it closed. ":0" would mean that no subscriber
      // was there to lose, and the checks below would then prove nothing.
      EXPECT_NE(bwtest::RedisCommand(port, {"CLIENT", "KILL", "TYPE", "pubsub"}), ":0");
    }
    ASSERT_TRUE(postTo(*b, 1200));
    EXPECT_EQ(boardOf(a), "Sam=1200") << "a lost notice connection must not leave a cached board in place";
    // A second round, because the read just before may have cached the board again after the
    // connection was cut.
    ASSERT_TRUE(postTo(*b, 1500));
    EXPECT_EQ(boardOf(a), "Sam=1500");
    bw::SetWeb(nullptr);
  }
  bw::SetCurrentDevice(nullptr);
  bw::SetPrefs(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedRedis, ::testing::Values("redis", "redis-cluster"),
                         BackendName);

}  // namespace
