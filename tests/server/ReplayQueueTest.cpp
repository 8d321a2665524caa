// The queue of uploaded replays in both stores, and the verify worker's program over it:
// workers share the queue, a dead worker's replays go to another, a replay of another
// build waits for its own workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "app/brindlewick/Replay.h"
#include "app/brindlewick/ReplayUpload.h"
#include "app/brindlewick/RunServices.h"
#include "app/verify/BotRecording.h"
#include "app/verify/ReplayPack.h"
#include "engine/base/Log.h"
#include "engine/device/Device.h"
#include "engine/services/Services.h"
#include "engine/prefs/PrefStore.h"
#include "engine/web/CurlWebClient.h"
#include "engine/web/WebClient.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "game/online/LeaderboardClient.h"
#include "game/online/LeaderboardProtocol.h"
#include "server/lib/LeaderboardServer.h"
#include "server/lib/ReplayRoutes.h"
#include "server/lib/SqliteScoreStore.h"
#include "tests/server/LiveServer.h"
#include "server/lib/ReplayQueue.h"
#include "tests/server/RedisProcess.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

// Drives the replay queue through its own calls over SQLite, one Redis instance and a cluster,
// then runs the worker program against queues filled the same way. In the parameterised tests
// separate queue objects opened on one Store play the server and its workers: the server adds, a
// worker registers a build, takes and judges, and verdicts are read back by device and score or
// followed with a cursor. The Redis processes are shared by the whole test program, so a counter
// gives each caller a new key prefix, "t1:", "t2:" and so on. The worker tests are compiled only
// with BW_TEST_VERIFY and share one recorded run and its score.
std::string Unique() {
  static int n = 0;
  return "t" + std::to_string(++n) + ":";
}

// Two workers' views of one store, the second taking back what the first left for `claimMs`.
struct Store {
  bwtest::TempDir dir;
  // Drawn when the Store is built. GoogleTest builds a new fixture for each test, so queues opened
  // within a test share the prefix while other tests on the same Redis use another.
  std::string backend, prefix = Unique();
  // `claimMs` is this worker's own patience: how old another worker's claim must be before this
  // one may take it over. With 60'000 fresh claims are left alone, with 0 they can be taken at
  // once. A backend that is neither "sqlite" nor "redis-cluster" falls through to the single
  // instance.
  std::unique_ptr<bws::ReplayQueue> Open(const std::string& worker, std::int64_t claimMs) {
    if (backend == "sqlite") return bws::OpenSqliteReplayQueue((dir / "server.db").string(), worker, claimMs);
    if (backend == "redis-cluster")
      return bws::OpenRedisClusterReplayQueue(bwtest::SharedRedisCluster().Seeds(), worker, claimMs, prefix);
    return bws::OpenRedisReplayQueue(bwtest::SharedRedis().Address(), worker, claimMs, prefix);
  }
};

class ReplayQueueTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The sqlite cases run even without redis-server installed. GTEST_SKIP returns from here, so a
  // skipped test never opens a store with an empty backend.
  void SetUp() override {
    if (GetParam() != "sqlite" && !bwtest::RedisAvailable()) GTEST_SKIP() << "redis-server is not installed";
    store_.backend = GetParam();
  }
  Store store_;
};

// A set loses order and repeats, so the tests also check the size of what was taken where a replay
// handed out twice would matter.
std::set<std::string> Devices(const std::vector<bws::QueuedReplay>& rs) {
  std::set<std::string> out;
  for (const auto& r : rs) out.insert(r.device);
  return out;
}

TEST_P(ReplayQueueTest, WorkersShareTheQueueAndFinishWhatADeadOneTook) {
  auto server = store_.Open("server", 60'000);
  for (int i = 0; i < 5; ++i) server->Add("dev" + std::to_string(i), 100 + i, "aaaa", "packed" + std::to_string(i));
  auto a = store_.Open("a", 60'000), b = store_.Open("b", 60'000);
  a->AddBuild("aaaa");
  // Both ask for three of the five: a gets three, b the two that remain.
  const auto takenA = a->Take("aaaa", 3), takenB = b->Take("aaaa", 3);
  ASSERT_EQ(takenA.size(), 3u);
  ASSERT_EQ(takenB.size(), 2u);
  std::set<std::string> all = Devices(takenA);
  // insert().second is false when a already holds the device, so a replay handed to both workers
  // is reported by its name.
  for (const auto& d : Devices(takenB)) EXPECT_TRUE(all.insert(d).second) << d << " went to both workers";
  // Checks the order as well as the fields: the first replay taken is the first one added, dev0
  // with score 100.
  EXPECT_EQ(takenA[0].score, 100);
  EXPECT_EQ(takenA[0].packed, "packed0");
  EXPECT_EQ(takenA[0].content, "aaaa");
  // b judges its two; a dies with its three.
  for (const auto& r : takenB) b->Judge(r, {true, ""});
  // Destroying the queue object must not give its claims back: the next Take, by a worker with a
  // claim time of a minute, has to come back empty.
  a.reset();
  EXPECT_TRUE(b->Take("aaaa", 10).empty()) << "taken a moment ago: not yet another's";
  // A claim time of 0 makes a's claims count as abandoned immediately, so the test need not wait
  // out a minute.
  auto c = store_.Open("c", 0);
  const auto left = c->Take("aaaa", 10);
  EXPECT_EQ(Devices(left), Devices(takenA));
  for (const auto& r : left) c->Judge(r, {false, "diverged at frame 7"});
  // With a claim time of 0 a replay that was taken but not judged could be handed out again, so an
  // empty answer shows that judging took all three off the queue.
  EXPECT_TRUE(c->Take("aaaa", 10).empty());
  bws::ReplayVerdict v;
  ASSERT_TRUE(c->Verdict(takenB[0].device, takenB[0].score, &v));
  EXPECT_TRUE(v.verified);
  ASSERT_TRUE(c->Verdict(left[0].device, left[0].score, &v));
  EXPECT_FALSE(v.verified);
  EXPECT_EQ(v.reason, "diverged at frame 7");
  // A verdict belongs to device and score together: one point more on the same device has none.
  // The null pointer asks only whether a verdict exists.
  EXPECT_FALSE(c->Verdict(left[0].device, left[0].score + 1, nullptr));
}

TEST_P(ReplayQueueTest, ABuildTakesItsOwnReplaysAndThoseNoBuildCanJudge) {
  auto server = store_.Open("server", 60'000);
  auto mine = store_.Open("mine", 60'000);
  mine->AddBuild("aaaa");
  // Registering is enough to make a build known; no worker has taken anything for it yet. That
  // alone keeps d2 out of the Take for "aaaa" below.
  mine->AddBuild("bbbb");  // another build with workers of its own
  server->Add("d1", 1, "aaaa", "x");
  server->Add("d2", 2, "bbbb", "x");
  server->Add("d3", 3, "cccc", "x");  // no build has workers: rejected by whoever takes it
  server->Add("d4", 4, "", "x");      // names no build: malformed
  EXPECT_TRUE(mine->KnownBuild("bbbb"));
  EXPECT_FALSE(mine->KnownBuild("cccc"));
  EXPECT_EQ(Devices(mine->Take("aaaa", 10)), (std::set<std::string>{"d1", "d3", "d4"}));
  // Seen from "aaaa", what waits is the replay left for another build, here d2. The count drops to
  // 0 once a worker of "bbbb" has judged it.
  EXPECT_EQ(mine->Waiting("aaaa"), 1u);
  auto other = store_.Open("other", 60'000);
  const auto theirs = other->Take("bbbb", 10);
  ASSERT_EQ(Devices(theirs), std::set<std::string>{"d2"});
  other->Judge(theirs[0], {true, ""});
  EXPECT_EQ(mine->Waiting("aaaa"), 0u);
}

// The verdicts in the order they were given, for the servers that follow them.
TEST_P(ReplayQueueTest, VerdictsAreFollowedInTheirOrderFromAnyCursor) {
  auto server = store_.Open("server", 60'000);
  auto worker = store_.Open("w", 60'000);
  worker->AddBuild("aaaa");
  for (int i = 0; i < 5; ++i) server->Add("dev" + std::to_string(i), 10 + i, "aaaa", "x");
  auto taken = worker->Take("aaaa", 10);
  ASSERT_EQ(taken.size(), 5u);
  // Judged in the reverse of the order they were added, scores 14 down to 10, so a list sorted by
  // arrival in the queue would fail the comparison below.
  std::reverse(taken.begin(), taken.end());
  // Even scores pass: 14, 12 and 10 are verified, 13 and 11 rejected.
  for (const auto& r : taken) worker->Judge(r, {r.score % 2 == 0, r.score % 2 == 0 ? "" : "score not reached"});
  // An empty cursor starts at the first verdict, and JudgedSince moves it forward in place. The
  // first call returns three, the second only the remaining two although it has room for ten.
  std::string cursor;
  auto first = server->JudgedSince(cursor, 3);
  auto rest = server->JudgedSince(cursor, 10);
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(rest.size(), 2u);
  first.insert(first.end(), rest.begin(), rest.end());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].device, taken[i].device);
    EXPECT_EQ(first[i].score, taken[i].score);
    EXPECT_EQ(first[i].verified, taken[i].score % 2 == 0);
  }
  EXPECT_TRUE(server->JudgedSince(cursor, 10).empty());
  // The cursor keeps its place after an empty answer, so the next verdict comes back alone,
  // without the five before it.
  server->Add("late", 99, "aaaa", "x");
  worker->Judge(worker->Take("aaaa", 1).at(0), {true, ""});
  const auto late = server->JudgedSince(cursor, 10);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].device, "late");
}

INSTANTIATE_TEST_SUITE_P(Stores, ReplayQueueTest, ::testing::Values("sqlite", "redis", "redis-cluster"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           // GoogleTest allows only letters, digits and underscores in a test
                           // name, so "redis-cluster" becomes "redis_cluster".
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

#ifdef BW_TEST_VERIFY
// The worker's program on a run of the built-in player.
class VerifyWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new bwtest::TempDir;
    // Made here, judged by the worker's own program: the same simulation in both.
    bw::SetLogSink([](std::string_view) {});
    services_ = new RunServices((*dir_ / "data"), "127.0.0.1", 1);
    // The program-wide services point at this set only while the run is recorded and are emptied
    // again right after.
    bw::ProgramServices() = services_->set;
    AllLanguages::EnsureLoaded();
    Modules::ApplySettings();
    const std::string file = (*dir_ / "run.rec").string();
    WriteRecording(file, bwreplay::RecordBotRun(services_->set, 3, 20));
    bw::ProgramServices() = {};
    std::ifstream in(file);
    text_ = new std::string(std::istreambuf_iterator<char>(in), {});
    std::smatch m;
    // The score is read from the recording's own result line, so the tests claim exactly what the
    // run reached. The match refers into *text_, which outlives it.
    ASSERT_TRUE(std::regex_search(*text_, m, std::regex("result \\{\"score\": ([0-9]+)")));
    score_ = std::stoll(m[1]);
  }
  static void TearDownTestSuite() {
    // Goes before the folder, since its data lives inside it.
    delete services_;
    delete text_;
    delete dir_;
  }
  // Returns the exit code, a space, then standard output and error together, as in "0 {...". A
  // caller that finds its text at position 0 has therefore checked the exit code too.
  static std::string Worker(const std::string& args) {
    std::string out;
    const int rc = bwtest::RunCommand("\"" BW_TEST_VERIFY "\" " + args + " 2>&1", &out);
    return std::to_string(rc) + " " + out;
  }
  static bwtest::TempDir* dir_;
  static RunServices* services_;
  static std::string* text_;
  static long long score_;
};
bwtest::TempDir* VerifyWorkerTest::dir_ = nullptr;
RunServices* VerifyWorkerTest::services_ = nullptr;
std::string* VerifyWorkerTest::text_ = nullptr;
long long VerifyWorkerTest::score_ = 0;

TEST_F(VerifyWorkerTest, OnceJudgesWhatIsQueuedAndPrintsTheCounts) {
  const std::string db = (*dir_ / "server.db").string();
  auto server = bws::OpenSqliteReplayQueue(db, "server");
  const std::string packed = bwreplay::Pack(*text_);
  // The same run under another build's content id, changed before packing so that the file is
  // whole and only its build differs.
  const std::string other =
      bwreplay::Pack(std::regex_replace(*text_, std::regex("\ncontent [0-9a-f]+"), "\ncontent 0123456789abcdef"));
  const std::string content = bwreplay::ContentOf(*text_);
  server->Add("good", score_, content, packed);
  server->Add("liar", score_ + 1000, content, packed);
  server->Add("zipped-junk", score_, content, "not zlib at all");
  server->Add("old-build", score_, "0123456789abcdef", other);
  // Naming the build as known makes its replay wait instead of being rejected as one nobody can
  // judge. So "good" is verified, "liar" and "zipped-junk" are rejected and "old-build" waits: 1,
  // 2 and 1.
  const std::string out = Worker("--db " + db + " --once --known-build 0123456789abcdef");
  EXPECT_NE(out.find("{\"verified\": 1, \"rejected\": 2, \"waiting\": 1}"), std::string::npos) << out;
  EXPECT_NE(out.find("rejected liar " + std::to_string(score_ + 1000) + ": score not reached"), std::string::npos)
      << out;
  bws::ReplayVerdict v;
  ASSERT_TRUE(server->Verdict("good", score_, &v));
  EXPECT_TRUE(v.verified);
  ASSERT_TRUE(server->Verdict("zipped-junk", score_, &v));
  EXPECT_EQ(v.reason, "malformed file: not a whole zlib stream");
  EXPECT_FALSE(server->Verdict("old-build", score_, nullptr));
  EXPECT_EQ(Worker("--version").rfind("0 brindlewick-verify ", 0), 0u);
  EXPECT_NE(Worker("--version").find(content), std::string::npos);
}

TEST_F(VerifyWorkerTest, AWorkerOnRedisFinishesWhatAKilledOneTook) {
  if (!bwtest::RedisAvailable()) GTEST_SKIP() << "redis-server is not installed";
  const std::string prefix = Unique();
  const std::string address = bwtest::SharedRedis().Address();
  auto server = bws::OpenRedisReplayQueue(address, "server", 60'000, prefix);
  server->Add("good", score_, bwreplay::ContentOf(*text_), bwreplay::Pack(*text_));
  {
    // A worker that took the replay and died before judging it.
    auto dead = bws::OpenRedisReplayQueue(address, "dead", 60'000, prefix);
    dead->AddBuild(bwreplay::ContentOf(*text_));
    ASSERT_EQ(dead->Take(bwreplay::ContentOf(*text_), 10).size(), 1u);
  }
  // Still its own for the first minute.
  EXPECT_EQ(Worker("--redis " + address + " --once --prefix " + prefix).find("0 {\"verified\": 0, \"rejected\": 0"),
            0u);
  // The same command with a claim time of 0 may take over the dead worker's claim at once.
  const std::string out = Worker("--redis " + address + " --once --claim-ms 0 --prefix " + prefix);
  EXPECT_NE(out.find("{\"verified\": 1, \"rejected\": 0, \"waiting\": 0}"), std::string::npos) << out;
  bws::ReplayVerdict v;
  ASSERT_TRUE(server->Verdict("good", score_, &v));
  EXPECT_TRUE(v.verified);
}

// A server on a Redis Cluster takes the game's replay; a worker on the cluster judges it and
// the server's boards mark the score verified.
TEST_F(VerifyWorkerTest, AServerAndAWorkerOnARedisCluster) {
  if (!bwtest::RedisAvailable()) GTEST_SKIP() << "redis-server is not installed";
  auto prefs = bw::MakeMemoryPrefStore();
  bw::SetPrefs(prefs.get());
  Modules::ResetToDefaults();
  bw::FixedDevice device{"cluster-device", bw::SystemLanguage::English};
  bw::SetCurrentDevice(&device);
  bwtest::LiveServer server("redis-cluster");
  server.ServeReplays();
  server.UseForGame();
  bw::CurlWebClient web;
  bw::SetWeb(&web);
  // A float holds whole numbers exactly only up to 16,777,216; a recorded score above that could
  // be posted rounded and no longer match the replay's.
  Modules::totalScore = static_cast<float>(score_);
  Modules::fbName = "Clustered";
  auto post = online::PostScore();
  ASSERT_TRUE(bwtest::AwaitWeb(web, [&] { return post->IsDone(); }));
  ASSERT_TRUE(post->Finish());
  ReplayKeeper keeper;
  keeper.RunEnded(score_, 0, *text_);
  auto upload = keeper.ScorePosted(score_, true);
  ASSERT_NE(upload, nullptr);
  ASSERT_TRUE(bwtest::AwaitWeb(web, [&] { return upload->IsDone(); }));
  EXPECT_EQ(upload->Text(), "Done");

  // The worker's keys start where the server's store puts them.
  auto queue = server.OpenReplays("test");
  const std::string out = Worker("--redis-cluster " + bwtest::SharedRedisCluster().Seeds() + " --once --prefix " +
                                 server.RedisPrefix() + ":");
  EXPECT_NE(out.find("{\"verified\": 1, \"rejected\": 0, \"waiting\": 0}"), std::string::npos) << out;
  bws::ReplayVerdict v;
  ASSERT_TRUE(queue->Verdict(online::PlayerKey("cluster-device"), score_, &v));
  EXPECT_TRUE(v.verified);
  // The server follows the verdict into its verified board.
  std::vector<bws::BoardRow> rows;
  // The server picks up verdicts in its own time, so the board may still be empty after the worker
  // has exited. The loop ends at the first row, or after 500 tries, when the size check below
  // fails.
  for (int i = 0; i < 500 && rows.empty(); ++i) {
    rows = server.Store().Board(bws::BoardQuery{bws::BoardKind::Verified, "", 0, 10});
    if (rows.empty()) web.Wait(10);
  }
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Clustered");
  EXPECT_TRUE(rows[0].verified);
  // These globals point at locals of this test and must be cleared before those are destroyed.
  bw::SetWeb(nullptr);
  bw::SetCurrentDevice(nullptr);
  bw::SetPrefs(nullptr);
}

// The game's own client posts a best and then its replay; the server queues it only for
// that device and that score, once; a worker on the server's live file verifies it.
TEST_F(VerifyWorkerTest, TheGameSendsItsBestRunAfterTheScorePost) {
  bwtest::TempDir dir;
  const std::string db = (dir / "server.db").string();
  bws::SqliteScoreStore store(db);
  auto queue = bws::OpenSqliteReplayQueue(db, "server");
  bws::ServerOptions options;
  // Port 0 lets the system choose a free port. Bind returns the one chosen, so it has to run
  // before the address is put together.
  options.port = 0;
  options.threads = 1;
  options.workers = 1;
  // A plain pointer: the queue is declared before the server and so outlives it.
  options.replays = queue.get();
  bws::LeaderboardServer server(store, options);
  const int port = server.Bind();
  std::thread serving([&] { server.Run(); });
  const std::string host = "http://127.0.0.1:" + std::to_string(port) + "/";

  auto prefs = bw::MakeMemoryPrefStore();
  bw::SetPrefs(prefs.get());
  Modules::ResetToDefaults();
  Modules::linkPost = host + "PostScoreKx.php";
  bw::FixedDevice device{"verify-test-device", bw::SystemLanguage::English};
  bw::SetCurrentDevice(&device);
  bw::CurlWebClient web;
  bw::SetWeb(&web);
  // Waits for the request and returns its status and text, such as "200 Done". A null request,
  // when nothing was sent, gives "(not sent)". It uses EXPECT because ASSERT cannot return from a
  // lambda that yields a string.
  auto answer = [&](std::shared_ptr<bw::WebRequest> r) {
    if (!r) return std::string("(not sent)");
    EXPECT_TRUE(bwtest::AwaitWeb(web, [&] { return r->IsDone(); }));
    return std::to_string(r->Status()) + " " + r->Text();
  };
  // Before any post, and for a score other than the one posted: refused.
  EXPECT_EQ(answer(PostReplay(*text_, score_)), "409 Error");
  Modules::totalScore = static_cast<float>(score_);
  Modules::fbName = "Honest";
  auto post = online::PostScore();
  ASSERT_TRUE(bwtest::AwaitWeb(web, [&] { return post->IsDone(); }));
  ASSERT_TRUE(post->Finish());
  EXPECT_EQ(answer(PostReplay(*text_, score_ + 1)), "409 Error");
  const std::string address = host + "PostReplay.php";
  const std::string id = online::PlayerKey("verify-test-device");
  const std::string score = std::to_string(score_);
  // Where given, id and score are those of the post just accepted, so these must be refused as
  // malformed with 400, not as unmatched with 409. None may use up the post's one replay, which is
  // still accepted below.
  struct Bad {
    const char* name;
    bw::FormFields fields;
  } bad[] = {
      {"not base64", {{"idUser", id}, {"score", score}, {"replay", "!!!!"}}},
      {"not zlib", {{"idUser", id}, {"score", score}, {"replay", bwreplay::EncodeBase64("plain text")}}},
      {"over the cap",
       {{"idUser", id}, {"score", score}, {"replay", bwreplay::EncodeBase64(std::string(47 * 1024, 'x'))}}},
      {"no score", {{"idUser", id}, {"replay", bwreplay::EncodeBase64(bwreplay::Pack(*text_))}}},
      {"twice the id", {{"idUser", id}, {"idUser", id}, {"score", score}, {"replay", "AAAA"}}},
  };
  for (const Bad& b : bad) EXPECT_EQ(answer(web.PostForm(address, b.fields)), "400 Error") << b.name;

  // The game keeps the best run's replay and sends it once the post is "Done".
  ReplayKeeper keeper;
  keeper.RunEnded(score_, 0, *text_);
  // A lower score must not displace the run already held.
  keeper.RunEnded(score_ - 10, 0, "a lesser run");
  // A failed post sends nothing but keeps the run, so the successful call after it still has one
  // to send.
  EXPECT_EQ(keeper.ScorePosted(score_, false), nullptr) << "not after a failed post";
  EXPECT_EQ(answer(keeper.ScorePosted(score_, true)), "200 Done");
  EXPECT_FALSE(keeper.Holding());
  EXPECT_EQ(answer(PostReplay(*text_, score_)), "409 Error") << "one replay a post";

  // A second player posts more than the run it sends reached.
  device.SetIdentifier("forger-device");
  Modules::totalScore = static_cast<float>(score_ + 777);
  Modules::fbName = "Forger";
  post = online::PostScore();
  ASSERT_TRUE(bwtest::AwaitWeb(web, [&] { return post->IsDone(); }));
  ASSERT_TRUE(post->Finish());
  // The server accepts this because the score matches the forger's post; it does not replay the
  // run. Only the worker finds that the run falls 777 short.
  EXPECT_EQ(answer(PostReplay(*text_, score_ + 777)), "200 Done");

  const std::string out = Worker("--db " + db + " --once");
  EXPECT_NE(out.find("{\"verified\": 1, \"rejected\": 1, \"waiting\": 0}"), std::string::npos) << out;
  bws::ReplayVerdict v;
  ASSERT_TRUE(queue->Verdict(id, score_, &v));
  EXPECT_TRUE(v.verified);
  ASSERT_TRUE(queue->Verdict(online::PlayerKey("forger-device"), score_ + 777, &v));
  EXPECT_EQ(v.reason, "score not reached");

  bw::SetWeb(nullptr);
  bw::SetCurrentDevice(nullptr);
  bw::SetPrefs(nullptr);
  // Stop makes Run return so that the thread can be joined; destroying a thread that is still
  // joinable would end the program.
  server.Stop();
  serving.join();
}
#endif

}  // namespace
