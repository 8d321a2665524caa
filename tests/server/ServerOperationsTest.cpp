// What an operator relies on: /healthz up and down with the posts waiting, the access log
// (its lines, and nothing a player sent in them), failed logins slowed down without holding
// up anything else, and the program's --version, --log-level and --no-access-log.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/LeaderboardServer.h"
#include "server/lib/ScoreStore.h"
#include "server/lib/Spin.h"
#include "server/lib/SqliteScoreStore.h"
#include "tests/server/LiveServer.h"
#include "tests/server/RedisProcess.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The id, name, score and country here are the strings the access log test searches for, so a
// change to one of them must also be made in that test's list, or its search proves nothing.
const char* const kPost =
    "table=useBrindlewick&idUser=device-7f3a9c-secret&name=Ann&avatar=Null&score=4321&country=FR&win=2&lose=0&fail=0";

// A store that holds every post until told, or that cannot be reached at all.
class FakeStore final : public bws::ScoreStore {
 public:
  // Makes PlayerCount throw, which /healthz reports as 503 with the exception's text in brackets.
  bool down = false;

  // Keeps only the callback and drops the score itself. The request stays unanswered, and counted
  // as waiting, until ReleasePosts runs the callback.
  void PostAsync(bws::ScorePost, PostDone done) override {
    std::lock_guard lock(mutex_);
    held_.push_back(std::move(done));
  }
  // Takes the whole list under the lock but runs the callbacks after letting go of it: the mutex
  // is not recursive, so a callback that led back into PostAsync on this thread would otherwise
  // deadlock.
  void ReleasePosts() {
    std::vector<PostDone> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(held_);
    }
    for (auto& done : held) done(nullptr);
  }
  std::vector<bws::BoardRow> Board(const bws::BoardQuery&) override { return {}; }
  std::optional<std::vector<bws::BoardRow>> QuickBoard(const bws::BoardQuery&) override { return std::nullopt; }
  std::int64_t PlayerCount() override {
    if (down) throw std::runtime_error("connection refused");
    return 0;
  }
  void Judged(const std::string&, std::int64_t, bool) override {}
  std::vector<std::string> Countries() override { return {}; }
  std::vector<std::string> Offers(bws::OfferKind) override { return {}; }
  void ReplaceOffers(bws::OfferKind, const std::vector<std::string>&) override {}

 private:
  // Guards held_, which the server's threads fill while the test's thread empties it.
  std::mutex mutex_;
  std::vector<PostDone> held_;
};

// A server over `store` on a free loopback port, serving until the end of the test.
class RunningServer {
 public:
  // Overwrites the caller's host, port and both thread counts. Other options, such as the access
  // log descriptor, the operator token and the login waits, pass through as given.
  RunningServer(bws::ScoreStore& store, bws::ServerOptions options) {
    options.host = "127.0.0.1";
    // Port 0 lets the kernel choose a free port, and Bind returns the one it chose.
    options.port = 0;
    options.threads = 2;
    options.workers = 2;
    server_ = std::make_unique<bws::LeaderboardServer>(store, options);
    port_ = server_->Bind();
    // Run keeps its thread until Stop is called, so it gets one of its own. The constructor
    // returns only once the server says it is running, so a test can send requests straight away.
    thread_ = std::thread([this] { server_->Run(); });
    while (!server_->IsRunning()) std::this_thread::yield();
  }
  ~RunningServer() { Stop(); }
  // The order matters: the thread is still inside Run on this object, so it must be joined before
  // the server is destroyed. A second call, such as the destructor's after a test has stopped the
  // server itself, finds a null pointer and returns.
  void Stop() {
    if (!server_) return;
    server_->Stop();
    thread_.join();
    server_.reset();
  }
  int Port() const { return port_; }
  std::string Host() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Valid only until Stop, which leaves the pointer null.
  bws::LeaderboardServer& Server() { return *server_; }

 private:
  std::unique_ptr<bws::LeaderboardServer> server_;
  std::thread thread_;
  int port_ = 0;
};

httplib::Result PostForm(httplib::Client& client, const std::string& path, const std::string& body) {
  return client.Post(path, body, "application/x-www-form-urlencoded");
}

// A post sent on a connection of its own and not read, for answers the store holds back.
int SendPost(int port) {
  // A plain socket is used because a client call would block until the answer, which the store
  // does not give before ReleasePosts. The caller owns the returned descriptor and closes it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string body = kPost;
  const std::string request = "POST /PostScoreKx.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
                              "application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  // MSG_NOSIGNAL turns a connection closed by the other end into a failed send, where SIGPIPE
  // would end the whole test program.
  EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  return fd;
}

// Returns the body and stores the status. If no answer comes, the test is marked failed, the body
// is empty and the status keeps the value it had before.
std::string Health(httplib::Client& client, int* status) {
  auto res = client.Get("/healthz");
  EXPECT_TRUE(res);
  if (!res) return {};
  *status = res->status;
  return res->body;
}

// Drives `check` until it holds or a generous bound of real time on loopback passes.
template <class Check>
bool Eventually(Check check) {
  // 500 rounds of 10 ms give about 5 s, plus the time the checks take. The check after the loop
  // covers a change during the last sleep.
  for (int i = 0; i < 500; ++i) {
    if (check()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return check();
}

TEST(Healthz, ReportsTheStoreAndThePostsItHasNotAnsweredYet) {
  FakeStore store;
  RunningServer server(store, {});
  httplib::Client client(server.Host());
  int status = 0;
  EXPECT_EQ(Health(client, &status), "status: ok\nqueued posts: 0\n");
  EXPECT_EQ(status, 200);

  const int a = SendPost(server.Port()), b = SendPost(server.Port());
  // A finished send only means that the bytes were handed to the kernel, so the test waits until
  // the server has read both posts and passed them on.
  ASSERT_TRUE(Eventually([&] { return server.Server().PostsWaiting() == 2; }));
  EXPECT_EQ(Health(client, &status), "status: ok\nqueued posts: 2\n");

  store.down = true;
  // The two posts still count as waiting while the store is down, since being unreachable answers
  // none of them.
  EXPECT_EQ(Health(client, &status), "status: unavailable (connection refused)\nqueued posts: 2\n");
  EXPECT_EQ(status, 503);

  store.down = false;
  store.ReleasePosts();
  // There is no polling here: the test relies on the count having dropped by the time this request
  // is answered.
  EXPECT_EQ(Health(client, &status), "status: ok\nqueued posts: 0\n");
  EXPECT_EQ(status, 200);
  ::close(a);
  ::close(b);
}

TEST(Healthz, ASqliteStoreWhoseCommitsFailIsDownUntilOneSucceeds) {
  bwtest::TempDir dir;
  const std::string path = (dir / "scores.db").string();
  // The 50 ms is how long a commit waits for the file's lock, kept short so that the post meant to
  // fail is answered soon.
  bws::SqliteScoreStore store(path, 50ms);
  RunningServer server(store, {});
  httplib::Client client(server.Host());
  int status = 0;
  Health(client, &status);
  EXPECT_EQ(status, 200);

  // Another program holds the file's write lock longer than a commit waits for it.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once. A plain BEGIN would take none before its first write,
  // and the post below would go through.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto failed = PostForm(client, "/PostScoreKx.php", kPost);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  const std::string down = Health(client, &status);
  EXPECT_EQ(status, 503);
  EXPECT_NE(down.find("status: unavailable (the last commit failed"), std::string::npos) << down;
  // SQLite's own message, "database is locked", must reach the health answer, so that an operator
  // sees the cause.
  EXPECT_NE(down.find("locked"), std::string::npos) << down;

  // Ending the transaction frees the lock. The next post then commits, and that success is what
  // brings /healthz back to 200.
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  auto stored = PostForm(client, "/PostScoreKx.php", kPost);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->body, "Done");
  EXPECT_EQ(Health(client, &status), "status: ok\nqueued posts: 0\n");
  EXPECT_EQ(status, 200);
}

// Posts from several connections at once, with the machine taken as having cores to spare
// (the store's own threads take them at once) and as busy (the SQLite store's event threads
// write their round's posts, or leave them to whoever is writing; Redis senders are woken
// once a round): every post answered "Done" and on the board, on both stores.
TEST(BusyMachine, EveryPostIsStoredAndAnsweredEitherWay) {
  // The forced setting outlives the test, so a destructor puts it back, even when an ASSERT
  // returns early.
  struct BackToTheMachine {
    ~BackToTheMachine() { bws::ForceCoresToSpare(std::nullopt); }
  } afterwards;
  for (const std::string backend : {"sqlite", "redis"}) {
    if (backend == "redis" && !bwtest::RedisAvailable()) continue;
    for (const bool spare : {true, false}) {
      const std::string what = backend + (spare ? ", spare" : ", busy");
      // Set before the server is built, so its threads start under the chosen condition.
      bws::ForceCoresToSpare(spare);
      bwtest::LiveServer server(backend);
      std::vector<std::thread> clients;
      std::atomic<int> done{0};
      for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
          httplib::Client client(server.Host());
          for (int i = 0; i < 40; ++i) {
            // Client c uses ids c*100 to c*100+19, so no two clients share a player, and each id
            // comes up twice: client 3 posts p305 at i = 5 and again at i = 25. That makes 4 * 40
            // = 160 posts from 4 * 20 = 80 players.
            const std::string body = "table=useBrindlewick&idUser=p" + std::to_string(c * 100 + i % 20) +
                                     "&name=N&avatar=Null&score=" + std::to_string(i) +
                                     "&country=FR&win=1&lose=0&fail=0";
            auto res = PostForm(client, "/PostScoreKx.php", body);
            if (res && res->body == "Done") ++done;
          }
        });
      }
      for (auto& t : clients) t.join();
      EXPECT_EQ(done.load(), 160) << what;
      EXPECT_EQ(server.Store().PlayerCount(), 80) << what;
      // All players are expected to tie at 2, from two posts with one win each, so it does not
      // matter which of them the single row shows.
      const auto races = server.Store().Board(bws::BoardQuery{bws::BoardKind::Multiplayer, "", 0, 1});
      ASSERT_EQ(races.size(), 1u) << what;
      EXPECT_EQ(races[0].value, 2) << what << ": each player raced in two posts";
    }
  }
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AccessLog, OneLineARequestWithTimeRouteStatusAndDurationAndNothingThePlayerSent) {
  bwtest::TempDir dir;
  bws::SqliteScoreStore store((dir / "scores.db").string());
  const std::string logPath = (dir / "access.log").string();
  const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ASSERT_GE(fd, 0);
  bws::ServerOptions options;
  options.accessLogFd = fd;
  {
    // The inner block stops the server before the descriptor is closed and the file is read, so no
    // line is still to be written by then.
    RunningServer server(store, options);
    httplib::Client client(server.Host());
    ASSERT_TRUE(PostForm(client, "/PostScoreKx.php", kPost));
    ASSERT_TRUE(PostForm(client, "/GetScoreKx.php", "table=useBrindlewick&limit=30"));
    // A refused post that still carries the id: the 400 line must not show it either.
    ASSERT_TRUE(PostForm(client, "/PostScoreKx.php", "table=useBrindlewick&idUser=device-7f3a9c-secret"));
    // Here the path itself is the player's text, so the log is expected to write "-" in place of a
    // route it does not know.
    ASSERT_TRUE(client.Get("/device-7f3a9c-secret"));
    ASSERT_TRUE(client.Get("/healthz"));
    // Another connection, so another event thread may write some of the lines.
    httplib::Client second(server.Host());
    ASSERT_TRUE(PostForm(second, "/GetScoreCountryKx.php", "table=useBrindlewick&limit=30&country=FR"));
  }
  ::close(fd);
  const std::string log = ReadFile(logPath);
  const std::regex line(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) (\S+) (\S+) (\d{3}) (\d+\.\d{3})ms)");
  // A multiset, because lines from different threads may come in any order and a repeated line
  // must still count. Time and duration differ from run to run, so only their form is checked, by
  // the pattern.
  std::multiset<std::string> seen;
  std::istringstream lines(log);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    seen.insert(m[2].str() + " " + m[3].str() + " " + m[4].str());
  }
  EXPECT_EQ(seen, (std::multiset<std::string>{"POST /PostScoreKx.php 200", "POST /GetScoreKx.php 200",
                                              "POST /PostScoreKx.php 400", "GET - 404", "GET /healthz 200",
                                              "POST /GetScoreCountryKx.php 200"}))
      << log;
  for (const char* sent : {"device-7f3a9c", "Ann", "4321", "FR"}) {
    EXPECT_EQ(log.find(sent), std::string::npos) << "the log holds \"" << sent << "\":\n" << log;
  }
}

TEST(LoginSlowDown, FailedTriesWaitLongerEachTimeOverEveryConnectionOfTheAddress) {
  FakeStore store;
  bws::ServerOptions options;
  options.operatorToken = "right-token";
  // The wait doubles from 40 ms with each failure in a row and stops growing at 160 ms, which
  // gives 40, 80, 160, 160.
  options.loginFirstWait = 40ms;
  options.loginMaxWait = 160ms;
  RunningServer server(store, options);
  httplib::Client client(server.Host());
  auto timedLogin = [&](httplib::Client& c, const std::string& token, int* status) {
    const auto start = Clock::now();
    auto res = c.Post("/operator/login", httplib::Params{{"token", token}});
    EXPECT_TRUE(res);
    *status = res ? res->status : 0;
    return Clock::now() - start;
  };

  testing::internal::CaptureStderr();
  int status = 0;
  // Lower bounds only: an answer is never sent before its time, however slow the machine.
  for (const auto least : {40ms, 80ms, 160ms, 160ms}) {
    EXPECT_GE(timedLogin(client, "guess", &status), least);
    EXPECT_EQ(status, 403);
  }
  timedLogin(client, "right-token", &status);
  EXPECT_EQ(status, 303);
  // This failure also leaves the count at one, which the sum for the three connections further
  // down starts from.
  EXPECT_GE(timedLogin(client, "guess", &status), 40ms) << "a right token starts the count over";
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("warn: operator login failed from 127.0.0.1 (1 in a row); its answer is held 0.04 s"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(4 in a row); its answer is held 0.16 s"), std::string::npos) << log;
  // Neither the right token nor a wrong guess may show up in the log.
  EXPECT_EQ(log.find("right-token"), std::string::npos) << log;
  EXPECT_EQ(log.find("guess"), std::string::npos) << log;

  // Three connections at once wait their turns one after another: 80 + 160 + 160 ms.
  const auto start = Clock::now();
  std::vector<std::future<Clock::time_point>> tries;
  for (int i = 0; i < 3; ++i) {
    // Each try has its own client and so its own connection, which shows that the count belongs to
    // the address. They are the second, third and fourth failures in a row, hence 80 + 160 + 160 =
    // 400 ms until the last answer.
    tries.push_back(std::async(std::launch::async, [&] {
      httplib::Client own(server.Host());
      int s = 0;
      timedLogin(own, "guess", &s);
      return Clock::now();
    }));
  }
  Clock::time_point last = start;
  for (auto& t : tries) last = std::max(last, t.get());
  EXPECT_GE(last - start, 400ms);
}

TEST(LoginSlowDown, AHeldAnswerHoldsUpNoOtherRequest) {
  FakeStore store;
  bws::ServerOptions options;
  options.operatorToken = "right-token";
  // Long enough that the other requests finish well within the wait, so the held try must still be
  // open when it is looked at.
  options.loginFirstWait = 5s;
  options.loginMaxWait = 5s;
  options.threads = 1;  // one event thread: were it held, everything would be
  RunningServer server(store, options);
  auto held = std::async(std::launch::async, [&] {
    httplib::Client c(server.Host());
    return c.Post("/operator/login", httplib::Params{{"token", "guess"}});
  });
  httplib::Client other(server.Host());
  ASSERT_TRUE(Eventually([&] {
    auto res = other.Get("/operator/login");  // no such GET route: answered 404 at once
    return res && res->status == 404;
  }));
  int status = 0;
  Health(other, &status);
  EXPECT_EQ(status, 200);
  // A wait of zero only asks for the state of the future, and timeout means that no answer has
  // come yet.
  EXPECT_EQ(held.wait_for(0s), std::future_status::timeout) << "the failed try was answered before its time";
  // The server stops with the answer still held: it is dropped, and nothing is left behind.
  server.Stop();
  auto res = held.get();
  // A broken connection is the expected end. A 403 would mean that stopping the server had sent
  // the held answer early.
  EXPECT_FALSE(res && res->status == 403);
}

#ifdef BW_TEST_SERVER
// A loopback port free a moment ago (the program takes it a moment later).
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // The port stays zero from the braces above, so bind lets the kernel pick one and getsockname
  // tells which.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The program, started with `args` and its output kept in files, stopped by SIGTERM.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) {
    out_ = (dir_ / "stdout").string();
    err_ = (dir_ / "stderr").string();
    pid_ = ::fork();
    // The child points its stdout and stderr at the files and becomes the server. If execv fails,
    // _exit leaves with 127 without running the exit handlers or flushing the buffers copied from
    // the test program.
    if (pid_ == 0) {
      ::dup2(::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      ::dup2(::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      std::vector<char*> argv{const_cast<char*>(BW_TEST_SERVER)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(BW_TEST_SERVER, argv.data());
      ::_exit(127);
    }
  }
  ~Program() { Stop(); }
  // Returns the exit code, or -1 if a signal ended the program. Later calls return the stored
  // result. The guard also keeps a pid of -1 away from kill, which would take it as every process
  // it may signal.
  int Stop() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  // Complete only after Stop, as the program may still be writing before that.
  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

 private:
  // Outlives the process: the destructor's body runs Stop before any member is destroyed.
  bwtest::TempDir dir_;
  std::string out_, err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

TEST(ServerProgram, TellsItsVersion) {
  std::string out;
  EXPECT_EQ(bwtest::RunCommand(std::string("\"") + BW_TEST_SERVER + "\" --version", &out), 0);
  EXPECT_EQ(out, std::string("brindlewick-server ") + BW_TEST_VERSION + "\n");
}

TEST(ServerProgram, WritesTheAccessLogToStdoutUnlessToldNotToAndLogsFromItsLevelUp) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    bool accessLines, infoLines;
  };
  const Case cases[] = {
      {"by default", {}, true, true},
      {"--no-access-log", {"--no-access-log"}, false, true},
      {"--log-level warn", {"--log-level", "warn"}, true, false},
  };
  for (const Case& c : cases) {
    bwtest::TempDir dir;
    const int port = FreePort();
    std::vector<std::string> args{"--listen", "127.0.0.1:" + std::to_string(port), "--db", (dir / "scores.db").string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Program program(args);
    httplib::Client client("http://127.0.0.1:" + std::to_string(port));
    std::string answer;
    // The program needs a moment to start listening. Until then the connection is refused, the
    // result is empty and the post is tried again, so the first answer received is the one
    // checked.
    ASSERT_TRUE(Eventually([&] {
      auto res = PostForm(client, "/PostScoreKx.php", kPost);
      if (res) answer = res->body;
      return static_cast<bool>(res);
    })) << c.what << "\n" << program.Err();
    EXPECT_EQ(answer, "Done") << c.what;
    // Stopping comes before the files are read, so the output is whole, and it also checks that
    // SIGTERM ends the program with code 0.
    EXPECT_EQ(program.Stop(), 0) << c.what << "\n" << program.Err();
    const std::string out = program.Out(), err = program.Err();
    EXPECT_EQ(out.find("POST /PostScoreKx.php 200") != std::string::npos, c.accessLines) << c.what << ":\n" << out;
    // Stdout must be wholly empty here, so log lines of other kinds may not go there either.
    if (!c.accessLines) {
      EXPECT_EQ(out, "") << c.what;
    }
    EXPECT_EQ(err.find(" info: brindlewick-server ") != std::string::npos, c.infoLines) << c.what << ":\n" << err;
    // Both searches must fail. The unsigned sum wraps in the same way on both sides, to npos - 1,
    // and a match at position p in one of the texts would give p - 1 instead.
    EXPECT_EQ(out.find("device-7f3a9c") + err.find("device-7f3a9c"), 2 * std::string::npos) << c.what;
  }
}

TEST(ServerProgram, RefusesALogLevelItDoesNotKnow) {
  std::string out;
  // The message is looked for in stdout and stderr together, and a bad option must end the program
  // with code 2.
  EXPECT_EQ(bwtest::RunCommand(std::string("\"") + BW_TEST_SERVER + "\" --log-level loud 2>&1", &out), 2);
  EXPECT_NE(out.find("--log-level wants debug, info, warn, error or off"), std::string::npos) << out;
}
#endif

}  // namespace
