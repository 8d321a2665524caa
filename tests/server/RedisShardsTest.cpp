// Players spread over several Redis instances: where a player goes, how the instances'
// pages merge, and a store over three instances answering every board like a store over one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <latch>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/lib/RedisBoards.h"
#include "server/lib/RedisShards.h"
#include "tests/server/RedisProcess.h"

namespace {

using bws::BoardKind;
using bws::BoardQuery;
using bws::RankedRow;

TEST(RedisShards, AddressListsAreReadWholeOrRefused) {
  struct Case {
    const char* text;
    std::size_t count;  // 0: refused
  } cases[] = {
      {"127.0.0.1:6379", 1},
      {"127.0.0.1:6379,127.0.0.1:6380,[::1]:6379", 3},
      {"", 0},
      {"127.0.0.1", 0},
      {"127.0.0.1:0", 0},
      {"127.0.0.1:6379,", 0},
      {"127.0.0.1:6379,,127.0.0.1:6380", 0},
      {"127.0.0.1:6379,127.0.0.1:6379", 0},  // one instance twice would hold two shares
      {"127.0.0.1:70000", 0},
  };
  for (const auto& c : cases) {
    auto parsed = bws::ParseRedisAddresses(c.text);
    EXPECT_EQ(parsed ? parsed->size() : 0, c.count) << c.text;
  }
}

// Stored players are found by this placement, and the seeding tools compute it too: it
// must never change.
TEST(RedisShards, PlacementIsFixed) {
  struct Case {
    const char* id;
    std::size_t count;
    std::size_t shard;
  } cases[] = {
      {"", 7, 0}, {"a", 7, 0}, {"b", 7, 2}, {"p1", 5, 4}, {"p2", 5, 4}, {"p3", 5, 1}, {"p1000000", 5, 1},
      {"device-a", 3, 0}, {"device-b", 3, 2}, {"c0ffee", 4, 2}, {"Ngọc", 6, 4}, {"any", 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(bws::ShardOf(c.id, c.count), c.shard) << c.id;
}

TEST(RedisShards, PagesMergeByScoreThenTheGreaterMember) {
  auto row = [](std::string member, double score) { return RankedRow{std::move(member), score, "", ""}; };
  std::vector<std::vector<RankedRow>> shards = {
      {row("c", 90), row("a", 50), row("d", 10)},
      {row("b", 90), row("e", 50)},
      {},
  };
  auto members = [](const std::vector<RankedRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += r.member;
    return out;
  };
  struct Case {
    std::size_t skip, limit;
    const char* want;
  } cases[] = {{0, 10, "cbead"}, {1, 2, "be"}, {4, 10, "d"}, {5, 10, ""}, {9, 1, ""}, {0, 0, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(members(bws::MergeRanked(shards, c.skip, c.limit)), c.want) << c.skip << "+" << c.limit;
  }
}

class ShardedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bwtest::RedisAvailable()) GTEST_SKIP() << "redis-server is not installed; sharded store not tested";
  }
  // A fresh prefix for each store of each test.
  static std::string Prefix() {
    static int n = 0;
    return "shards-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
  }
  static void PostAll(bws::ScoreStore& store, const std::vector<bws::ScorePost>& posts) {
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
};

std::vector<std::string> Texts(const std::vector<bws::BoardRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name + ";" + r.avatar + ";" + std::to_string(r.value));
  return out;
}

// The same posts into one instance and into three: every page of every board, from the top
// and from deep down (found by the search on the score), comes back the same. Scores are
// drawn from a small range so that pages start and end inside runs of equal values.
TEST_F(ShardedStore, EveryPageMatchesTheSameStoreOnOneInstance) {
  auto one = bwtest::MakeRedisStoreForTest(bwtest::SharedRedisList(1), Prefix());
  auto three = bwtest::MakeRedisStoreForTest(bwtest::SharedRedisList(3), Prefix());
  std::mt19937 rng(7);
  const char* countries[] = {"VN", "FR", "US", "JP"};
  std::vector<bws::ScorePost> posts;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 1500; ++i) {
      const std::string id = "player-" + std::to_string(i);
      const bool raced = rng() % 3 == 0;
      posts.push_back(bws::ScorePost{id, "Name" + std::to_string(i) + "." + std::to_string(round), "Null",
                                     countries[rng() % 4], static_cast<std::int64_t>(rng() % 200),
                                     raced ? static_cast<std::int64_t>(rng() % 4) : 0, raced ? 1 : 0, 0});
    }
  }
  PostAll(*one, posts);
  PostAll(*three, posts);

  EXPECT_EQ(three->PlayerCount(), 1500);
  EXPECT_EQ(three->Countries(), one->Countries());
  const int top = bws::RedisBoards::kMergeFromTop;
  struct Page {
    int offset, limit;
  } pages[] = {{0, 30}, {0, 1}, {17, 30}, {top - 30, 30}, {top - 29, 30}, {1100, 30}, {1234, 1}, {1490, 30},
               {1500, 30}, {3000, 10}, {0, 1600}};
  for (BoardKind kind : {BoardKind::World, BoardKind::Country, BoardKind::Multiplayer}) {
    for (const auto& page : pages) {
      BoardQuery q{kind, "FR", page.offset, page.limit};
      auto want = Texts(one->Board(q));
      EXPECT_EQ(Texts(three->Board(q)), want)
          << "board " << static_cast<int>(kind) << " offset " << page.offset << " limit " << page.limit;
      if (page.offset == 0 && page.limit == 30) {
        EXPECT_EQ(want.size(), 30u);
      }
    }
  }
}

// A process given the instances in another order, or another list, would look for players
// where they are not: it must not start.
TEST_F(ShardedStore, AnInstanceRefusesAnotherPlaceInTheList) {
  const std::string prefix = Prefix();
  const std::string a = bwtest::SharedRedis(0).Address(), b = bwtest::SharedRedis(1).Address(),
                    c = bwtest::SharedRedis(2).Address();
  PostAll(*bwtest::MakeRedisStoreForTest(a + "," + b, prefix), {bws::ScorePost{"x", "X", "Null", "VN", 5, 0, 0, 0}});
  for (const std::string& list : {b + "," + a, a, a + "," + b + "," + c}) {
    try {
      bwtest::MakeRedisStoreForTest(list, prefix);
      ADD_FAILURE() << list << " was taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("same --redis list in the same order"), std::string::npos) << e.what();
    }
  }
  auto again = bwtest::MakeRedisStoreForTest(a + "," + b, prefix);
  EXPECT_EQ(again->PlayerCount(), 1);

  // Players stored on one instance before places were kept are that instance's whole share.
  const std::string old = Prefix();
  PostAll(*bwtest::MakeRedisStoreForTest(a, old), {bws::ScorePost{"y", "Y", "Null", "VN", 5, 0, 0, 0}});
  bwtest::RedisCommand(bwtest::SharedRedis(0).Port(), {"DEL", old + ":place"});
  EXPECT_THROW(bwtest::MakeRedisStoreForTest(a + "," + b, old), std::runtime_error);
  EXPECT_EQ(bwtest::MakeRedisStoreForTest(a, old)->PlayerCount(), 1);
}

}  // namespace
