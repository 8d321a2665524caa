// The workers' verdicts on the boards, once per backend: a verified score is marked on the
// operator's rows and makes the verified board, a rejected one leaves the score boards (the
// player falls back to a verified score, or is off until the next post), the game's boards
// stay the same on the wire, and the world board can list verified scores only.
#include <httplib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/brindlewick/ReplayUpload.h"
#include "app/verify/ReplayPack.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/web/CurlWebClient.h"
#include "engine/web/WebClient.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/online/LeaderboardClient.h"
#include "game/online/LeaderboardProtocol.h"
#include "server/lib/ReplayQueue.h"
#include "server/lib/ReplayRoutes.h"
#include "tests/server/LiveServer.h"
#include "tests/server/RedisProcess.h"

namespace {

using online::BoardKind;

class VerifiedBoards : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() != "sqlite" && !bwtest::RedisAvailable()) {
      GTEST_SKIP() << "redis-server is not installed (scripts/setup-deps.sh adds it); Redis backend not tested";
    }
    prefs_ = bw::MakeMemoryPrefStore();
    bw::SetPrefs(prefs_.get());
    Modules::ResetToDefaults();
    bw::SetCurrentDevice(&device_);
    web_ = std::make_unique<bw::CurlWebClient>();
    bw::SetWeb(web_.get());
    server_ = std::make_unique<bwtest::LiveServer>(GetParam());
    server_->UseForGame();
    worker_ = server_->OpenReplays("worker");
    worker_->AddBuild("aaaa");
  }
  void TearDown() override {
    bw::SetWeb(nullptr);
    web_.reset();
    worker_.reset();
    server_.reset();
    bw::SetCurrentDevice(nullptr);
    bw::SetPrefs(nullptr);
  }

  void PostAs(const std::string& device, float best, const std::string& name) {
    device_.SetIdentifier(device);
    Modules::totalScore = best;
    Modules::fbName = name;
    SaveLoadData::SaveData("CodeCountry", std::string("FR"), true);
    auto post = online::PostScore();
    ASSERT_TRUE(bwtest::AwaitWeb(*web_, [&] { return post->IsDone(); }));
    ASSERT_TRUE(post->Finish());
  }

  // A replay of `device`'s `score` queued, taken by the worker and judged.
  void Judge(const std::string& device, long long score, bool verified) {
    auto server = server_->OpenReplays("server");
    server->Add(online::PlayerKey(device), score, "aaaa", "packed");
    auto taken = worker_->Take("aaaa", 10);
    ASSERT_EQ(taken.size(), 1u);
    worker_->Judge(taken[0], {verified, verified ? "" : "diverged at frame 12"});
  }

  // The game's board, as "name=score" in order.
  std::vector<std::string> Game(BoardKind kind) {
    auto request = online::FetchBoard(kind);
    EXPECT_TRUE(bwtest::AwaitWeb(*web_, [&] { return request->IsDone(); }));
    std::vector<std::string> out;
    for (const auto& r : online::ParseBoard(online::AnswerText(*request)).value_or(std::vector<online::BoardRow>{}))
      out.push_back(r.name + "=" + r.score);
    return out;
  }

  // The operator's board, as "name=score" with a "*" for a verified mark.
  std::vector<std::string> Operator(const std::string& board) {
    httplib::Client client(server_->Host());
    auto res = client.Get("/operator?board=" + board + "&country=FR");
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 200);
    std::vector<std::string> out;
    const std::regex row(R"(<td class="name">([^<]*)</td><td>[^<]*</td><td>([0-9]+)</td><td class="(un)?verified">)");
    for (std::sregex_iterator it(res->body.begin(), res->body.end(), row), end; it != end; ++it)
      out.push_back((*it)[1].str() + "=" + (*it)[2].str() + ((*it)[3].matched ? "" : "*"));
    return out;
  }

  using Rows = std::vector<std::string>;
  std::unique_ptr<bw::PrefStore> prefs_;
  bw::FixedDevice device_{"device", bw::SystemLanguage::English};
  std::unique_ptr<bw::CurlWebClient> web_;
  std::unique_ptr<bwtest::LiveServer> server_;
  std::unique_ptr<bws::ReplayQueue> worker_;
};

TEST_P(VerifiedBoards, AVerifiedScoreIsMarkedAndARejectedOneLeavesTheBoards) {
  PostAs("ann", 500, "Ann");
  PostAs("bob", 400, "Bob");
  PostAs("cid", 300, "Cid");
  // Read, and so cached, before the verdicts: the verdicts must move the caches on.
  EXPECT_EQ(Game(BoardKind::World), (Rows{"Ann=500", "Bob=400", "Cid=300"}));
  EXPECT_EQ(Operator("world"), (Rows{"Ann=500", "Bob=400", "Cid=300"}));
  EXPECT_EQ(Operator("verified"), Rows{});

  Judge("ann", 500, true);
  Judge("bob", 400, false);
  bws::VerdictFollower follower(*worker_, server_->Store());
  EXPECT_EQ(follower.Step(), 2u);
  EXPECT_EQ(follower.Step(), 0u);
  for (BoardKind kind : {BoardKind::World, BoardKind::Country})
    EXPECT_EQ(Game(kind), (Rows{"Ann=500", "Cid=300"})) << static_cast<int>(kind);
  EXPECT_EQ(Operator("world"), (Rows{"Ann=500*", "Cid=300"}));
  EXPECT_EQ(Operator("country"), (Rows{"Ann=500*", "Cid=300"}));
  EXPECT_EQ(Operator("verified"), Rows{"Ann=500*"});
  EXPECT_EQ(Game(BoardKind::Multiplayer), Rows{}) << "the races board is not a score board";

  // Another process following from the first verdict changes nothing more.
  bws::VerdictFollower again(*worker_, server_->Store());
  EXPECT_EQ(again.Step(), 2u);
  EXPECT_EQ(Operator("world"), (Rows{"Ann=500*", "Cid=300"}));

  // A rejected best falls back to the verified one; an unverified best above it shows unmarked.
  PostAs("ann", 900, "Ann");
  EXPECT_EQ(Operator("world"), (Rows{"Ann=900", "Cid=300"}));
  EXPECT_EQ(Operator("verified"), Rows{"Ann=500*"});
  Judge("ann", 900, false);
  follower.Step();
  EXPECT_EQ(Game(BoardKind::World), (Rows{"Ann=500", "Cid=300"}));
  // The rejected player's next post puts them back.
  PostAs("bob", 350, "Bob");
  EXPECT_EQ(Game(BoardKind::World), (Rows{"Ann=500", "Bob=350", "Cid=300"}));
  // A verdict on a score that is no longer the best: verified, it only joins the verified board.
  Judge("cid", 300, true);
  PostAs("cid", 450, "Cid");
  follower.Step();
  EXPECT_EQ(Operator("world"), (Rows{"Ann=500*", "Cid=450", "Bob=350"}));
  EXPECT_EQ(Operator("verified"), (Rows{"Ann=500*", "Cid=300*"}));
}

// The operator's option: the game's world board is the verified board. A restarted server
// takes every verdict in again from the queue.
TEST_P(VerifiedBoards, TheWorldBoardCanListVerifiedScoresOnly) {
  PostAs("ann", 500, "Ann");
  PostAs("bob", 400, "Bob");
  PostAs("cid", 300, "Cid");
  Judge("cid", 300, true);
  Judge("bob", 400, true);
  Judge("ann", 500, false);
  bws::VerdictFollower(*worker_, server_->Store()).Step();
  PostAs("dee", 999, "Dee");  // never judged

  server_->Restart(true);
  if (GetParam() == "sqlite") {
    // The players' table kept the rejection; the verified scores come back from the verdicts.
    EXPECT_EQ(Game(BoardKind::World), Rows{});
  }
  bws::VerdictFollower(*worker_, server_->Store()).Step();
  EXPECT_EQ(Game(BoardKind::World), (Rows{"Bob=400", "Cid=300"}));
  EXPECT_EQ(Game(BoardKind::Country), (Rows{"Dee=999", "Bob=400", "Cid=300"})) << "only the world board is filtered";
}

// A listed row's verified run for a ghost race: GetGhostReplay.php answers the row's kept
// replay, and the game's ghost source turns it into a recording file.
TEST_P(VerifiedBoards, AVerifiedRowsReplayIsHandedOutForAGhostRace) {
  server_->ServeReplays(std::chrono::hours(1));  // the test follows the verdicts itself
  server_->UseForGame();
  PostAs("ann", 500, "Ann");
  PostAs("bob", 400, "Bob");
  auto server = server_->OpenReplays("server");
  const std::string annText = "a recording of Ann's run";
  server->Add(online::PlayerKey("ann"), 500, "aaaa", bwreplay::Pack(annText));
  server->Add(online::PlayerKey("bob"), 400, "aaaa", bwreplay::Pack("Bob's"));
  for (const auto& r : worker_->Take("aaaa", 10)) worker_->Judge(r, {r.score == 500, r.score == 500 ? "" : "diverged at frame 3"});
  bws::VerdictFollower(*worker_, server_->Store()).Step();
  PostAs("cid", 300, "Cid");  // listed, never judged

  httplib::Client client(server_->Host());
  struct Case {
    const char* name;
    httplib::Params form;
    int status;
    std::string body;
  } cases[] = {
      {"the world's first row, verified", {{"board", "world"}, {"rank", "1"}}, 200,
       bwreplay::EncodeBase64(bwreplay::Pack(annText))},
      {"the country's first row", {{"board", "country"}, {"country", "FR"}, {"rank", "1"}}, 200,
       bwreplay::EncodeBase64(bwreplay::Pack(annText))},
      {"a row never verified", {{"board", "world"}, {"rank", "2"}}, 404, "Error"},
      {"past the board's end", {{"board", "world"}, {"rank", "9"}}, 404, "Error"},
      {"another country", {{"board", "country"}, {"country", "DE"}, {"rank", "1"}}, 404, "Error"},
      {"the races board", {{"board", "multiplayer"}, {"rank", "1"}}, 400, "Error"},
      {"rank 0", {{"board", "world"}, {"rank", "0"}}, 400, "Error"},
      {"no rank", {{"board", "world"}}, 400, "Error"},
  };
  for (const Case& c : cases) {
    auto res = client.Post("/GetGhostReplay.php", c.form);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name;
    EXPECT_EQ(res->body, c.body) << c.name;
  }

  // The game's source fetches the first row's run into a file.
  ServerGhostSource source(server_->DbPath() + ".ghosts");
  std::optional<GhostFetch> got;
  GhostRow row;
  row.rank = 1;
  source.Fetch(row, [&](const GhostFetch& f) { got = f; });
  ASSERT_TRUE(bwtest::AwaitWeb(*web_, [&] {
    source.Poll();
    return got.has_value();
  }));
  ASSERT_TRUE(got->ok()) << got->error;
  std::ifstream in(got->recordingFile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), annText);
  // Asked again for the same row (the race after the page's fetch): at once, no request.
  std::optional<GhostFetch> again;
  source.Fetch(row, [&](const GhostFetch& f) { again = f; });
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->recordingFile, got->recordingFile);
  row.rank = 2;
  got.reset();
  source.Fetch(row, [&](const GhostFetch& f) { got = f; });
  ASSERT_TRUE(bwtest::AwaitWeb(*web_, [&] {
    source.Poll();
    return got.has_value();
  }));
  EXPECT_FALSE(got->ok());
}

INSTANTIATE_TEST_SUITE_P(Backends, VerifiedBoards, ::testing::Values("sqlite", "redis", "redis-cluster"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
