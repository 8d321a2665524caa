// The store on a real cluster while it changes under a post load: a third of the slots moved
// to another master, and a master killed and replaced by its replica. No acknowledged post
// may be lost, and every board must come out as the posts made it. The posts come from the
// store's callers' own threads, and again through the server, whose event threads send them
// on connections of their own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/LeaderboardServer.h"
#include "server/lib/RedisScoreStore.h"
#include "server/lib/RedisSlots.h"
#include "tests/server/RedisBoardModel.h"
#include "tests/server/RedisProcess.h"
#include "tests/support/RunCommand.h"

namespace {

using Clock = std::chrono::steady_clock;
using bws::BoardKind;
using bws::BoardQuery;
using namespace std::chrono_literals;

// Polls `done` until it holds or `within` passes.
bool WaitFor(const std::function<bool()>& done, Clock::duration within) {
  const auto deadline = Clock::now() + within;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// One keep-alive connection to the server, posting as the game does.
class FormPoster {
 public:
  explicit FormPoster(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("cannot connect");
  }
  ~FormPoster() { ::close(fd_); }
  FormPoster(const FormPoster&) = delete;
  FormPoster& operator=(const FormPoster&) = delete;

  // True when the server answered "Done".
  bool Post(const bws::ScorePost& p) {
    const std::string form = "table=useBrindlewick&idUser=" + p.id + "&name=" + p.name + "&avatar=" + p.avatar +
                             "&score=" + std::to_string(p.score) + "&country=" + p.country +
                             "&win=" + std::to_string(p.win) + "&lose=" + std::to_string(p.lose) +
                             "&fail=" + std::to_string(p.fail);
    const std::string request = "POST /PostScoreKx.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(form.size()) + "\r\n\r\n" + form;
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
    std::string in;
    for (;;) {
      const std::size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::size_t at = in.find("Content-Length: ");
        const std::size_t length = at != std::string::npos && at < end ? std::stoul(in.substr(at + 16)) : 0;
        if (in.size() >= end + 4 + length) return in.substr(end + 4, length) == "Done";
      }
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      in.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
};

// Clients that post one post at a time each, as the game does: a client's next post goes out
// once the last one was answered. Every answer is kept. With a port the posts go to the
// server there, over a connection a client.
class PostLoad {
 public:
  struct Answer {
    bws::ScorePost post;
    bool stored = false;
    Clock::time_point sent, answered;
  };
  using Make = std::function<bws::ScorePost(int client, int n)>;

  PostLoad(bws::ScoreStore& store, int clients, Make make, int serverPort = 0) {
    for (int c = 0; c < clients; ++c) {
      threads_.emplace_back([this, &store, c, make, serverPort] {
        std::unique_ptr<FormPoster> wire;
        if (serverPort > 0) wire = std::make_unique<FormPoster>(serverPort);
        for (int n = 0; !stop_.load(); ++n) {
          Answer a{make(c, n), false, Clock::now(), {}};
          if (wire) {
            a.stored = wire->Post(a.post);
          } else {
            std::promise<bool> done;
            store.PostAsync(a.post, [&done](std::exception_ptr e) { done.set_value(!e); });
            a.stored = done.get_future().get();
          }
          a.answered = Clock::now();
          std::lock_guard lock(mutex_);
          stored_ += a.stored;
          answers_.push_back(std::move(a));
        }
      });
    }
  }
  ~PostLoad() { Stop(); }

  void Stop() {
    stop_.store(true);
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
  }
  long Stored() {
    std::lock_guard lock(mutex_);
    return stored_;
  }
  std::vector<Answer> Answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  long stored_ = 0;
  std::vector<Answer> answers_;
  std::vector<std::thread> threads_;
};

// The server over a store, on a free port, while it lives.
class ServerOn {
 public:
  explicit ServerOn(bws::ScoreStore& store) : server_(store, Options()) {
    port_ = server_.Bind();
    thread_ = std::thread([this] { server_.Run(); });
  }
  ~ServerOn() {
    server_.Stop();
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  static bws::ServerOptions Options() {
    bws::ServerOptions o;
    o.port = 0;
    o.threads = 2;
    return o;
  }
  bws::LeaderboardServer server_;
  int port_ = 0;
  std::thread thread_;
};

// Parameter: the posts go through the server.
class ClusterUnderLoad : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!bwtest::RedisAvailable()) GTEST_SKIP() << "redis-server is not installed; the cluster is not tested";
  }

  // The load the test's parameter asks for, with the server (if any) it goes through.
  struct Load {
    Load(bws::ScoreStore& store, bool viaServer, int clients, PostLoad::Make make)
        : server(viaServer ? std::make_unique<ServerOn>(store) : nullptr),
          posts(store, clients, std::move(make), server ? server->Port() : 0) {}
    std::unique_ptr<ServerOn> server;
    PostLoad posts;
  };

  // Players with bests in a small range (so pages cut through ties), some racing, in four
  // countries; "SE" is left alone by the loads below.
  static std::vector<bws::ScorePost> Seed(int players) {
    static const char* countries[] = {"FR", "DE", "JP", "SE"};
    std::vector<bws::ScorePost> posts;
    for (int i = 0; i < players; ++i) {
      posts.push_back(bws::ScorePost{"seed-" + std::to_string(i), "S" + std::to_string(i), "Null", countries[i % 4],
                                     (i * 7919) % 500, i % 5 == 0 ? i % 3 : 0, i % 5 == 0 ? 1 : 0, 0});
    }
    return posts;
  }

  // Each client's own forty players, posted in turn with ever higher scores; they move between
  // three countries every round, and win a race now and then when `races`.
  static PostLoad::Make Rising(bool races) {
    return [races](int client, int n) {
      static const char* countries[] = {"FR", "DE", "JP"};
      const int player = n % 40;
      const std::string id = "load-" + std::to_string(client) + "-" + std::to_string(player);
      return bws::ScorePost{id,       "L" + std::to_string(client) + "." + std::to_string(n),
                            "Null",   countries[(n / 40) % 3],
                            1000 + n, races && n % 3 == 0 ? 1 : 0,
                            0,        0};
    };
  }

  static std::vector<BoardQuery> Queries() {
    std::vector<BoardQuery> out;
    for (BoardKind kind : {BoardKind::World, BoardKind::Multiplayer}) out.push_back(BoardQuery{kind, "", 0, 100000});
    for (const char* c : {"FR", "DE", "JP", "SE"}) out.push_back(BoardQuery{BoardKind::Country, c, 0, 100000});
    out.push_back(BoardQuery{BoardKind::World, "", 0, 30});
    out.push_back(BoardQuery{BoardKind::World, "", 1200, 30});  // found by the search on the score
    return out;
  }

  static std::vector<std::vector<std::string>> Boards(bws::ScoreStore& store) {
    std::vector<std::vector<std::string>> out;
    for (const auto& q : Queries()) out.push_back(bwtest::BoardTexts(store.Board(q)));
    return out;
  }
  static std::vector<std::vector<std::string>> Boards(const bwtest::BoardModel& model) {
    std::vector<std::vector<std::string>> out;
    for (const auto& q : Queries()) out.push_back(model.Page(q));
    return out;
  }

  // Every answer was "stored", and the model takes them all in.
  static void TakeIn(bwtest::BoardModel& model, const std::vector<PostLoad::Answer>& answers) {
    long failed = 0;
    for (const auto& a : answers) {
      if (a.stored) model.Post(a.post);
      failed += !a.stored;
    }
    EXPECT_EQ(failed, 0) << "of " << answers.size() << " posts";
  }
};

TEST_P(ClusterUnderLoad, AReshardOfAThirdOfTheSlotsLosesNoPostAndChangesNoBoard) {
  bwtest::RedisClusterProcess cluster(3, 2000);
  auto store = bwtest::MakeRedisStoreOn(cluster, "reshard");
  bwtest::BoardModel model;
  const auto seed = Seed(3000);
  bwtest::PostAllStored(*store, seed);
  for (const auto& p : seed) model.Post(p);
  const auto before = Boards(*store);
  EXPECT_EQ(before, Boards(model));

  const std::vector<int> masters = cluster.MasterPorts();
  const int target = masters[1];
  std::set<int> bucketsMoving;
  for (int b = 0; b < bws::kBuckets; ++b) {
    if (cluster.MasterOf(bws::BucketSlot(b)) != target) bucketsMoving.insert(b);
  }
  Load running(*store, GetParam(), 8, Rising(true));
  PostLoad& load = running.posts;
  ASSERT_TRUE(WaitFor([&] { return load.Stored() >= 200; }, 30s));
  std::string out;
  const int status = bwtest::RunCommand("redis-cli --cluster reshard " + cluster.Nodes().front()->Address() +
                                            " --cluster-from all --cluster-to " + cluster.IdOf(target) +
                                            " --cluster-slots 5461 --cluster-yes 2>&1",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  // Posts go on past the move, from clients whose map is out of date.
  const long atEnd = load.Stored();
  ASSERT_TRUE(WaitFor([&] { return load.Stored() >= atEnd + 200; }, 30s));
  load.Stop();

  int moved = 0;
  for (int b : bucketsMoving) moved += cluster.MasterOf(bws::BucketSlot(b)) == target;
  EXPECT_EQ(moved, bws::kBuckets / 3) << "a third of the slots held a third of the buckets";
  EXPECT_GT(store->ClusterCounts().moved, 0);
  TakeIn(model, load.Answers());
  const auto after = Boards(*store);
  EXPECT_EQ(after, Boards(model));
  EXPECT_EQ(after[5], before[5]) << "the board no post touched";
  // A process that starts now reads the same.
  EXPECT_EQ(Boards(*bwtest::MakeRedisStoreOn(cluster, "reshard")), after);
}

TEST_P(ClusterUnderLoad, AKilledMastersReplicaTakesOverAndNoAcknowledgedPostIsLost) {
  bwtest::RedisClusterProcess cluster(3, 1000);
  auto store = bwtest::MakeRedisStoreOn(cluster, "failover");
  bwtest::BoardModel model;
  const auto seed = Seed(1200);
  bwtest::PostAllStored(*store, seed);
  for (const auto& p : seed) model.Post(p);

  const int victim = cluster.MasterOf(bws::BucketSlot(0));
  std::set<int> lost;  // the buckets on the victim
  for (int b = 0; b < bws::kBuckets; ++b) {
    if (cluster.MasterOf(bws::BucketSlot(b)) == victim) lost.insert(b);
  }
  // Posts without races: a post whose answer was lost with its master is sent again, and a
  // best or a name taken twice is the same, where races would count twice.
  Load running(*store, GetParam(), 8, Rising(false));
  PostLoad& load = running.posts;
  ASSERT_TRUE(WaitFor([&] { return load.Stored() >= 300; }, 30s));

  const auto killed = Clock::now();
  cluster.NodeOn(victim).Kill();
  ASSERT_TRUE(WaitFor(
      [&] {
        try {
          return cluster.MasterOf(bws::BucketSlot(0)) != victim;
        } catch (const std::runtime_error&) {
          return false;  // no master for the slot yet
        }
      },
      20s));
  // As a supervisor would once the replica took over: the node comes back empty and follows
  // the new master, so that master's posts have a replica to wait for again.
  cluster.NodeOn(victim).Start();
  auto firstAnswerOnLost = [&]() -> std::optional<Clock::time_point> {
    std::optional<Clock::time_point> first;
    for (const auto& a : load.Answers()) {
      if (a.stored && a.sent > killed && lost.count(bws::BucketOf(a.post.id)) && (!first || a.answered < *first)) {
        first = a.answered;
      }
    }
    return first;
  };
  ASSERT_TRUE(WaitFor([&] { return firstAnswerOnLost().has_value(); }, 20s));
  const auto outage = *firstAnswerOnLost() - killed;
  EXPECT_LT(outage, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(outage).count() << " ms";
  RecordProperty("outage_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(outage).count()));
  cluster.AwaitHealthy(30s);
  const long atEnd = load.Stored();
  ASSERT_TRUE(WaitFor([&] { return load.Stored() >= atEnd + 200; }, 30s));
  load.Stop();

  TakeIn(model, load.Answers());
  EXPECT_EQ(Boards(*store), Boards(model));
}

INSTANTIATE_TEST_SUITE_P(Posts, ClusterUnderLoad, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ThroughTheServer" : "FromTheCallers"; });

}  // namespace
