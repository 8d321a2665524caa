// The Redis store on one instance and on a cluster: every page of every board, merged from
// the buckets, against a plain model of the posts; and the layouts of keys it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/lib/RedisBoards.h"
#include "server/lib/RedisCluster.h"
#include "server/lib/RedisScoreStore.h"
#include "tests/server/RedisProcess.h"

namespace {

using bws::BoardKind;
using bws::BoardQuery;

// A fresh prefix for each store of each test.
std::string Prefix() {
  static int n = 0;
  return "store-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

void PostAll(bws::ScoreStore& store, const std::vector<bws::ScorePost>& posts) {
  std::latch done(static_cast<std::ptrdiff_t>(posts.size()));
  std::atomic<int> failed{0};
  for (const auto& p : posts) {
    store.PostAsync(p, [&](std::exception_ptr e) {
      if (e) failed.fetch_add(1);
      done.count_down();
    });
  }
  done.wait();
  EXPECT_EQ(failed.load(), 0);
}

std::vector<std::string> Texts(const std::vector<bws::BoardRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name + ";" + r.avatar + ";" + std::to_string(r.value));
  return out;
}

// What the posts make of the players, ranked as the store ranks them: the higher value
// first, equal values by the greater id.
struct Model {
  struct Player {
    bws::ScorePost last;
    std::int64_t best = 0, wins = 0;
    bool raced = false;
  };
  std::map<std::string, Player> players;

  void Post(const bws::ScorePost& p) {
    Player& pl = players[p.id];
    pl.best = std::max(pl.best, p.score);
    pl.last = p;
    pl.wins += p.win;
    pl.raced = pl.raced || p.win + p.lose + p.fail > 0;
  }

  std::vector<std::string> Page(const BoardQuery& q) const {
    std::vector<std::pair<std::int64_t, const std::pair<const std::string, Player>*>> ranked;
    for (const auto& entry : players) {
      const Player& pl = entry.second;
      if (q.kind == BoardKind::Country && pl.last.country != q.country) continue;
      if (q.kind == BoardKind::Multiplayer && !pl.raced) continue;
      ranked.push_back({q.kind == BoardKind::Multiplayer ? pl.wins : pl.best, &entry});
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second->first > b.second->first;
    });
    std::vector<std::string> out;
    for (std::size_t i = static_cast<std::size_t>(q.offset); i < ranked.size() && out.size() < static_cast<std::size_t>(q.limit); ++i) {
      const auto& pl = ranked[i].second->second;
      out.push_back(pl.last.name + ";" + pl.last.avatar + ";" + std::to_string(ranked[i].first));
    }
    return out;
  }
};

class RedisStore : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!bwtest::RedisAvailable()) GTEST_SKIP() << "redis-server is not installed; the Redis store is not tested";
  }
};

// Scores are drawn from a small range so that pages start and end inside runs of equal values,
// and pages reach from the top (merged) to deep down (found by the search on the score).
TEST_P(RedisStore, EveryPageOfEveryBoardMatchesTheModel) {
  auto store = bwtest::MakeRedisStoreForTest(GetParam(), Prefix());
  std::mt19937 rng(7);
  const char* countries[] = {"VN", "FR", "US", "JP"};
  Model model;
  for (int round = 0; round < 2; ++round) {
    std::vector<bws::ScorePost> posts;
    for (int i = 0; i < 1500; ++i) {
      const bool raced = rng() % 3 == 0;
      posts.push_back(bws::ScorePost{"player-" + std::to_string(i), "Name" + std::to_string(i) + "." + std::to_string(round),
                                     round == 1 && i % 7 == 0 ? "http://pic/" + std::to_string(i) : "Null",
                                     countries[rng() % 4], static_cast<std::int64_t>(rng() % 200),
                                     raced ? static_cast<std::int64_t>(rng() % 4) : 0, raced ? 1 : 0, 0});
      model.Post(posts.back());
    }
    PostAll(*store, posts);
  }

  EXPECT_EQ(store->PlayerCount(), 1500);
  EXPECT_EQ(store->Countries(), (std::vector<std::string>{"FR", "JP", "US", "VN"}));
  const int top = bws::RedisBoards::kMergeFromTop;
  struct Page {
    int offset, limit;
  } pages[] = {{0, 30}, {0, 1}, {17, 30}, {top - 30, 30}, {top - 29, 30}, {1100, 30}, {1234, 1}, {1490, 30},
               {1500, 30}, {3000, 10}, {0, 1600}};
  for (BoardKind kind : {BoardKind::World, BoardKind::Country, BoardKind::Multiplayer}) {
    for (const auto& page : pages) {
      BoardQuery q{kind, "FR", page.offset, page.limit};
      auto want = model.Page(q);
      EXPECT_EQ(Texts(store->Board(q)), want)
          << "board " << static_cast<int>(kind) << " offset " << page.offset << " limit " << page.limit;
      if (page.offset == 0 && page.limit == 30) {
        EXPECT_EQ(want.size(), 30u);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RedisStore, ::testing::Values("redis", "redis-cluster"),
                         [](const auto& info) { return info.param == "redis" ? std::string("redis") : "redis_cluster"; });

// A store laid out otherwise would be read wrong: the server must not start over it.
TEST(RedisStoreLayout, AnotherLayoutOfKeysIsRefused) {
  if (!bwtest::RedisAvailable()) GTEST_SKIP() << "redis-server is not installed";
  const int port = bwtest::SharedRedis().Port();
  struct Case {
    const char* what;
    std::vector<std::string> command;  // with "P" for the prefix
    const char* message;
  } cases[] = {
      {"another number of buckets", {"SET", "P:layout", "buckets 16"}, "laid out as \"buckets 16\""},
      {"players without buckets", {"ZADD", "P:board:world", "5", "someone"}, "layout without buckets"},
  };
  for (const auto& c : cases) {
    const std::string prefix = Prefix();
    std::vector<std::string> command = c.command;
    command[1].replace(0, 1, prefix);
    bwtest::RedisCommand(port, command);
    try {
      bwtest::MakeRedisStoreForTest("redis", prefix);
      ADD_FAILURE() << c.what << " was taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
  EXPECT_THROW(bwtest::MakeRedisStoreForTest("redis", "with{brace}"), std::runtime_error);
  // A new store writes its layout, and opens again.
  const std::string prefix = Prefix();
  bwtest::MakeRedisStoreForTest("redis", prefix);
  EXPECT_EQ(bwtest::RedisCommand(port, {"GET", prefix + ":layout"}), "$10");
  EXPECT_NO_THROW(bwtest::MakeRedisStoreForTest("redis", prefix));
}

// The client's slots are the cluster's own.
TEST(RedisStoreLayout, TheBucketsSlotsAreTheClustersOwn) {
  if (!bwtest::RedisAvailable()) GTEST_SKIP() << "redis-server is not installed";
  auto& cluster = bwtest::SharedRedisCluster();
  const int port = cluster.MasterPorts().front();
  for (int b = 0; b < bws::kBuckets; ++b) {
    const std::string key = bws::BucketKeys("bw", b) + ":player:p" + std::to_string(b);
    EXPECT_EQ(bwtest::RedisCommand(port, {"CLUSTER", "KEYSLOT", key}), ":" + std::to_string(bws::BucketSlot(b))) << key;
  }
  for (const char* key : {"somekey", "bw:layout", "bw:offers:missions", "{}x", "a{b}c"}) {
    EXPECT_EQ(bwtest::RedisCommand(port, {"CLUSTER", "KEYSLOT", key}), ":" + std::to_string(bws::KeySlot(key))) << key;
  }
}

}  // namespace
