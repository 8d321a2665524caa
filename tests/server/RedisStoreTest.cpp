// The Redis store on one instance and on a cluster: every page of every board, merged from
// the buckets, against a plain model of the posts; and the layouts of keys it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/lib/RedisBoards.h"
#include "server/lib/RedisCluster.h"
#include "server/lib/RedisScoreStore.h"
#include "tests/server/RedisBoardModel.h"
#include "tests/server/RedisProcess.h"

namespace {

using bws::BoardKind;
using bws::BoardQuery;

// A fresh prefix for each store of each test.
std::string Prefix() {
  static int n = 0;
  return "store-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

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
  bwtest::BoardModel model;
  for (int round = 0; round < 2; ++round) {
    std::vector<bws::ScorePost> posts;
    for (int i = 0; i < 1500; ++i) {
      const bool raced = rng() % 3 == 0;
      posts.push_back(bws::ScorePost{
          "player-" + std::to_string(i), "Name" + std::to_string(i) + "." + std::to_string(round),
          round == 1 && i % 7 == 0 ? "http://pic/" + std::to_string(i) : "Null", countries[rng() % 4],
          static_cast<std::int64_t>(rng() % 200), raced ? static_cast<std::int64_t>(rng() % 4) : 0, raced ? 1 : 0, 0});
      model.Post(posts.back());
    }
    bwtest::PostAllStored(*store, posts);
  }

  EXPECT_EQ(store->PlayerCount(), 1500);
  EXPECT_EQ(store->Countries(), (std::vector<std::string>{"FR", "JP", "US", "VN"}));
  const int top = bws::RedisBoards::kMergeFromTop;
  struct Page {
    int offset, limit;
  } pages[] = {{0, 30},   {0, 1},     {17, 30},   {top - 30, 30}, {top - 29, 30}, {1100, 30},
               {1234, 1}, {1490, 30}, {1500, 30}, {3000, 10},     {0, 1600}};
  for (BoardKind kind : {BoardKind::World, BoardKind::Country, BoardKind::Multiplayer}) {
    for (const auto& page : pages) {
      BoardQuery q{kind, "FR", page.offset, page.limit};
      auto want = model.Page(q);
      EXPECT_EQ(bwtest::BoardTexts(store->Board(q)), want)
          << "board " << static_cast<int>(kind) << " offset " << page.offset << " limit " << page.limit;
      if (page.offset == 0 && page.limit == 30) {
        EXPECT_EQ(want.size(), 30u);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RedisStore, ::testing::Values("redis", "redis-cluster"), [](const auto& info) {
  return info.param == "redis" ? std::string("redis") : "redis_cluster";
});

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
