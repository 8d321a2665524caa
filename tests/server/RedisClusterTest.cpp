// The cluster client on its own: key slots, the buckets' tags, reading redirections, merging
// the buckets' pages, and routing against stand-in nodes that redirect as a cluster would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "server/lib/RedisBoards.h"
#include "server/lib/RedisCluster.h"
#include "server/lib/RedisSlots.h"
#include "tests/server/RedisFakeNode.h"

namespace {

using bws::RankedRow;
using bws::RedisRedirect;
using namespace std::chrono_literals;

// A slot is the CRC16 of the hashed text modulo 16384. The hashed text is what lies between the
// first '{' and the next '}' if that is not empty, otherwise the whole key. Some rows check each
// other: "foo{{bar}}zap" must land where the whole key "{bar" does (4015), and "foo{bar}{zap}"
// where "bar" does (5061).
TEST(RedisSlots, KeysHashAsRedisClusterHashesThem) {
  EXPECT_EQ(bws::Crc16("123456789"), 0x31C3);  // the CRC16 check value
  struct Case {
    const char* key;
    int slot;
  } cases[] = {
      {"somekey", 11058},
      {"foo", 12182},
      {"bar", 5061},
      {"", 0},
      {"foo{hash_tag}", 2515},  // the tag alone
      {"{user1000}.following", 3443},
      {"{user1000}.followers", 3443},
      {"foo{}{bar}", 8363},     // an empty tag: the whole key
      {"foo{{bar}}zap", 4015},  // the tag is "{bar"
      {"foo{bar}{zap}", 5061},  // only the first tag
      {"{bar", 4015},           // no closing brace: the whole key
      {"Ngọc", 6634},
  };
  for (const auto& c : cases) EXPECT_EQ(bws::KeySlot(c.key), c.slot) << c.key;
}

// Stored players are found by their bucket and its tag, and the seeding tools compute both:
// they must never change.
TEST(RedisSlots, BucketsAndTheirTagsAreFixed) {
  // The expected buckets are written out as literals instead of being computed, so a changed hash
  // fails here even if the rest of the program still agrees with itself. The empty id and a
  // non-ASCII one have fixed buckets too.
  struct Case {
    const char* id;
    int bucket;
  } ids[] = {{"", 38}, {"a", 29}, {"b", 28}, {"p1", 19}, {"p2", 34}, {"p1000000", 56}, {"device-a", 9}, {"Ngọc", 46}};
  for (const auto& c : ids) EXPECT_EQ(bws::BucketOf(c.id), c.bucket) << c.id;
  EXPECT_EQ(bws::BucketTag(0), "b0-22");
  EXPECT_EQ(bws::BucketTag(17), "b17-60");
  EXPECT_EQ(bws::BucketTag(59), "b59-42");
  EXPECT_EQ(bws::BucketKeys("bw", 17), "bw:{b17-60}");

  // Gathers the slot of every bucket. A set drops duplicates, so the size check after the loop
  // proves that no two buckets share a slot.
  std::set<int> slots;
  for (int b = 0; b < bws::kBuckets; ++b) {
    const int slot = bws::BucketSlot(b);
    // The key is hashed by its tag alone, so neither the prefix nor what follows the braces moves
    // it. All keys of a bucket therefore share one slot, which multi-key commands and scripts need
    // in a cluster.
    EXPECT_EQ(bws::KeySlot(bws::BucketKeys("bw", b) + ":player:someone"), slot);
    // In the middle half of the bucket's share of the slots.
    const int low = b * bws::kSlotCount / bws::kBuckets, high = (b + 1) * bws::kSlotCount / bws::kBuckets;
    // With 60 buckets, for example, bucket 17 has the share 4642 to 4914, which is 273 slots wide.
    // A quarter of that is 68, so its slot must lie from 4710 to 4846.
    EXPECT_GE(slot, low + (high - low) / 4) << b;
    EXPECT_LT(slot, high - (high - low) / 4) << b;
    slots.insert(slot);
  }
  EXPECT_EQ(slots.size(), static_cast<std::size_t>(bws::kBuckets));
}

// The ranges `redis-cli --cluster create` gives each of `masters` masters.
std::vector<std::pair<int, int>> CreatedRanges(int masters) {
  std::vector<std::pair<int, int>> out;
  // Kept as a fraction and rounded at each range's end, so the error does not add up. Three
  // masters get 5461.33 slots each: lround(5460.33) ends the first range at 5460, lround(10921.67)
  // the second at 10922, and the third runs from 10923 to 16383.
  const double each = static_cast<double>(bws::kSlotCount) / masters;
  double cursor = 0;
  int first = 0;
  for (int i = 0; i < masters; ++i) {
    int last = static_cast<int>(std::lround(cursor + each - 1));
    // The last range is stretched to the final slot, so rounding cannot leave a slot without a
    // master.
    if (i == masters - 1) last = bws::kSlotCount - 1;
    out.emplace_back(first, last);
    first = last + 1;
    cursor += each;
  }
  return out;
}

// The rounded borders between masters fall within about a slot of a border between two buckets'
// shares. Tags that keep to the middle half of their share stay clear of them, so no bucket slips
// to the neighbour. The division must come out even, so a new count in this list has to divide
// kBuckets.
TEST(RedisSlots, MastersWithEqualRangesHoldEqualSharesOfTheBuckets) {
  for (int masters : {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30}) {
    for (const auto& [first, last] : CreatedRanges(masters)) {
      int held = 0;
      for (int b = 0; b < bws::kBuckets; ++b) held += bws::BucketSlot(b) >= first && bws::BucketSlot(b) <= last;
      EXPECT_EQ(held, bws::kBuckets / masters) << masters << " masters, slots " << first << "-" << last;
    }
  }
}

// One bad entry refuses the whole list: a missing port, port 0 or one above 65535, an empty entry
// between or after commas, or an address given twice. The IPv6 host is written in brackets, which
// keeps its colons apart from the port's.
TEST(RedisCluster, AddressListsAreReadWholeOrRefused) {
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
      {"127.0.0.1:6379,127.0.0.1:6379", 0},
      {"127.0.0.1:70000", 0},
  };
  for (const auto& c : cases) {
    auto parsed = bws::ParseRedisAddresses(c.text);
    // A refused list comes back as an empty optional and is counted as 0, to match the table.
    EXPECT_EQ(parsed ? parsed->size() : 0, c.count) << c.text;
  }
}

TEST(RedisCluster, ErrorAnswersTellWhereToGoOrToWait) {
  using Kind = RedisRedirect::Kind;
  // The node that gave the answer. Its host stands in when a redirection names a port but no host.
  const bws::ListenAddress from{"10.0.0.5", 7000};
  struct Case {
    const char* error;
    Kind kind;
    int slot;
    const char* host;
    int port;
  } cases[] = {
      {"MOVED 3999 127.0.0.1:6381", Kind::Moved, 3999, "127.0.0.1", 6381},
      {"ASK 16383 127.0.0.1:6382", Kind::Ask, 16383, "127.0.0.1", 6382},
      {"MOVED 12 2001:db8::1:7001", Kind::Moved, 12, "2001:db8::1", 7001},  // IPv6 without brackets
      {"MOVED 12 :7001", Kind::Moved, 12, "10.0.0.5", 7001},                // unknown host: the answering one
      {"MOVED 16384 127.0.0.1:6381", Kind::None, -1, "", 0},
      {"MOVED 12", Kind::None, -1, "", 0},
      {"MOVED x 127.0.0.1:6381", Kind::None, -1, "", 0},
      {"ASK 12 127.0.0.1:99999", Kind::None, -1, "", 0},
      {"TRYAGAIN Multiple keys request during rehashing of slot", Kind::TryAgain, -1, "", 0},
      {"CLUSTERDOWN The cluster is down", Kind::Down, -1, "", 0},
      {"LOADING Redis is loading the dataset in memory", Kind::Down, -1, "", 0},
      {"READONLY You can't write against a read only replica.", Kind::Down, -1, "", 0},
      {"MASTERDOWN Link with MASTER is down", Kind::Down, -1, "", 0},
      {"UNBLOCKED force unblock from blocking operation", Kind::Down, -1, "", 0},
      {"NOSCRIPT No matching script.", Kind::NoScript, -1, "", 0},
      {"ERR wrong number of arguments", Kind::None, -1, "", 0},
      {"WRONGTYPE Operation against a key holding the wrong kind of value", Kind::None, -1, "", 0},
  };
  // A redirection with a bad slot or port reads as Kind::None, just like an ordinary error. The
  // highest slot, 16383, is accepted and 16384 is not. In an address without brackets the last
  // colon splits off the port, so "2001:db8::1:7001" gives the host 2001:db8::1 and port 7001.
  for (const auto& c : cases) {
    const RedisRedirect r = bws::ReadRedirect(c.error, from);
    EXPECT_EQ(r.kind, c.kind) << c.error;
    // Slot and address are compared for MOVED and ASK alone; the -1, "" and 0 in the other rows
    // are fillers that nothing checks.
    if (c.kind == Kind::Moved || c.kind == Kind::Ask) {
      EXPECT_EQ(r.slot, c.slot) << c.error;
      EXPECT_EQ(r.to.host, c.host) << c.error;
      EXPECT_EQ(r.to.port, c.port) << c.error;
    }
  }
}

// The merged order here is c, b, e, a, d: on equal scores the greater member comes first, as in
// Redis's reversed sorted-set ranges. Each bucket's rows are already in that order when they go
// in.
TEST(RedisBoards, PagesMergeByScoreThenTheGreaterMember) {
  auto row = [](std::string member, double score) { return RankedRow{std::move(member), score, "", ""}; };
  std::vector<std::vector<RankedRow>> buckets = {
      {row("c", 90), row("a", 50), row("d", 10)},
      {row("b", 90), row("e", 50)},
      {},
  };
  auto members = [](const std::vector<RankedRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += r.member;
    return out;
  };
  // Skip and limit count in the merged order and not within a bucket: skip 1, limit 2 passes over
  // c and gives "be". A skip at or past the end gives an empty page, and so does limit 0.
  struct Case {
    std::size_t skip, limit;
    const char* want;
  } cases[] = {{0, 10, "cbead"}, {1, 2, "be"}, {4, 10, "d"}, {5, 10, ""}, {9, 1, ""}, {0, 0, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(members(bws::MergeRanked(buckets, c.skip, c.limit)), c.want) << c.skip << "+" << c.limit;
  }
}

// Two stand-in nodes, A and B, that serve halves of the slots as the map they hand out says.
// GET answers with the name of the node that served it, unless a test makes a node redirect.
class Routing : public ::testing::Test {
 protected:
  // Read by the nodes' serving threads and changed by the test's thread, so both sides take the
  // mutex. Changes that belong together, such as a new split and the MOVED that announces it, go
  // under one lock, so no answer shows half of them.
  struct Shared {
    std::mutex mutex;
    int split = 8192;                      // A serves [0, split), B the rest
    // The value is sent as it stands, so it must already be encoded. It is looked up for GET only.
    std::map<std::string, std::string> a;  // per key: what A answers instead of its name
    int tryAgain = 0;                      // TRYAGAINs A gives before it serves
    bool shards = true;                    // whether CLUSTER SHARDS is known (Redis 7)
  };

  void SetUp() override {
    a_ = std::make_unique<bwtest::RedisFakeNode>([this](const auto& c, int) { return Answer("A", c); });
    b_ = std::make_unique<bwtest::RedisFakeNode>([this](const auto& c, int) { return Answer("B", c); });
  }

  std::string Map() {  // with the mutex held
    // CLUSTER SHARDS gives a flat array of alternating names and values. Slot ranges include both
    // ends, so with split 8192 A has 0 to 8191 and B has 8192 to 16383.
    auto shard = [](int first, int last, int port) {
      using namespace bwtest::resp;
      std::string node = Array({Bulk("id"), Bulk(std::string(40, 'a')), Bulk("port"), Integer(port), Bulk("ip"),
                                Bulk("127.0.0.1"), Bulk("endpoint"), Bulk("127.0.0.1"), Bulk("role"), Bulk("master"),
                                Bulk("replication-offset"), Integer(0), Bulk("health"), Bulk("online")});
      return Array({Bulk("slots"), Array({Integer(first), Integer(last)}), Bulk("nodes"), Array({node})});
    };
    std::vector<std::string> shards;
    // With split 0 A's port is not read at all. That lets a test destroy A and still have B hand
    // out a map; with any other split this line would go through a null pointer.
    if (shared_.split > 0) shards.push_back(shard(0, shared_.split - 1, a_->Port()));
    if (shared_.split < bws::kSlotCount) shards.push_back(shard(shared_.split, bws::kSlotCount - 1, b_->Port()));
    return bwtest::resp::Array(shards);
  }

  std::string SlotsMap() {  // the same as CLUSTER SLOTS gives it
    using namespace bwtest::resp;
    auto range = [](int first, int last, int port) {
      return Array(
          {Integer(first), Integer(last), Array({Bulk("127.0.0.1"), Integer(port), Bulk(std::string(40, 'a'))})});
    };
    std::vector<std::string> ranges;
    if (shared_.split > 0) ranges.push_back(range(0, shared_.split - 1, a_->Port()));
    if (shared_.split < bws::kSlotCount) ranges.push_back(range(shared_.split, bws::kSlotCount - 1, b_->Port()));
    return Array(ranges);
  }

  std::string Answer(const std::string& node, const std::vector<std::string>& c) {
    using namespace bwtest::resp;
    // Held for the whole answer, which is why Map and SlotsMap must not lock: std::mutex is not
    // recursive and a second lock would hang the node.
    std::lock_guard lock(shared_.mutex);
    if (c.size() == 2 && c[0] == "CLUSTER" && c[1] == "SHARDS") {
      return shared_.shards ? Map() : Error("ERR unknown subcommand 'shards'. Try CLUSTER HELP.");
    }
    if (c.size() == 2 && c[0] == "CLUSTER" && c[1] == "SLOTS") return SlotsMap();
    if (c[0] == "ASKING") return Ok();
    if (c[0] == "GET" && node == "A") {
      // Checked before the per-key answers, so while the count lasts every GET on A gets TRYAGAIN.
      if (shared_.tryAgain > 0) {
        --shared_.tryAgain;
        return Error("TRYAGAIN Multiple keys request during rehashing of slot");
      }
      auto it = shared_.a.find(c[1]);
      if (it != shared_.a.end()) return it->second;
    }
    // No node checks whether the slot is its own. A wrongly routed GET is therefore answered with
    // the wrong name instead of a redirection, and that name is what the tests look at.
    return Bulk(node);
  }

  std::unique_ptr<bws::RedisCluster> Connect() { return bws::RedisCluster::FromSeeds({a_->Address(), b_->Address()}); }

  // Runs GET `key` on its slot's node; the answer's text.
  static std::string Get(bws::RedisCluster& cluster, const std::string& key) {
    std::vector<bws::RedisCall> calls{bws::RedisCall{bws::KeySlot(key), {"GET", key}, nullptr}};
    auto replies = cluster.Run(std::move(calls), 2000ms);
    // An error answer is returned as its text, so a test can compare it the same way as a node's
    // name.
    return bws::IsError(replies[0].get()) ? bws::ErrorText(replies[0].get()) : bws::ReplyText(replies[0].get());
  }

  Shared shared_;
  // Declared after shared_ and so destroyed before it: the nodes' destructors join their threads,
  // and no handler can touch a mutex that is gone.
  std::unique_ptr<bwtest::RedisFakeNode> a_, b_;
};

// "foo" is in slot 12182, "bar" in 5061.
TEST_F(Routing, CallsGoToTheNodeOfTheirSlotInOnePipelineANode) {
  auto cluster = Connect();
  EXPECT_EQ(Get(*cluster, "bar"), "A");
  EXPECT_EQ(Get(*cluster, "foo"), "B");
  std::vector<bws::RedisCall> calls;
  for (int i = 0; i < 6; ++i) {
    const std::string key = i % 2 ? "foo" : "bar";
    calls.push_back(bws::RedisCall{bws::KeySlot(key), {"GET", key}, nullptr});
  }
  auto replies = cluster->Run(std::move(calls), 2000ms);
  // The calls alternate between the nodes, yet the replies must come back in the order of the
  // calls: A, B, A, B, A, B.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bws::ReplyText(replies[static_cast<std::size_t>(i)].get()), i % 2 ? "B" : "A");
  EXPECT_EQ(cluster->Masters().size(), 2u);
}

TEST_F(Routing, AMovedSlotIsFollowedRememberedAndTheMapLearntAgain) {
  auto cluster = Connect();
  // Noted after connecting, since learning the first map may count as well; the test then asks
  // only for growth.
  const int refreshes = static_cast<int>(cluster->counts().refreshed.load());
  {
    std::lock_guard lock(shared_.mutex);
    shared_.split = 5000;  // slot 5061 ("bar") is B's now
    shared_.a["bar"] = bwtest::resp::Error("MOVED 5061 127.0.0.1:" + std::to_string(b_->Port()));
  }
  EXPECT_EQ(Get(*cluster, "bar"), "B");
  EXPECT_EQ(cluster->counts().moved.load(), 1);
  EXPECT_GT(cluster->counts().refreshed.load(), refreshes);
  EXPECT_EQ(Get(*cluster, "bar"), "B");
  // The single GET on A is the one it answered with MOVED. A second would mean that the client had
  // gone by its old map.
  EXPECT_EQ(a_->Count("GET"), 1) << "after MOVED the slot's calls go straight to the new node";
  // The map learnt again moved the neighbouring slots too, which never answered MOVED.
  EXPECT_EQ(cluster->NodeFor(5001)->Address().port, b_->Port());
  EXPECT_EQ(cluster->NodeFor(4999)->Address().port, a_->Port());
}

// ASK concerns one call while a slot is being moved. The split stays at 8192, so slot 5061 is
// still A's in the map, and the client must go on sending there.
TEST_F(Routing, AnAskIsFollowedOnceAfterAskingAndTheMapStays) {
  auto cluster = Connect();
  {
    std::lock_guard lock(shared_.mutex);
    shared_.a["bar"] = bwtest::resp::Error("ASK 5061 127.0.0.1:" + std::to_string(b_->Port()));
  }
  EXPECT_EQ(Get(*cluster, "bar"), "B");
  EXPECT_EQ(cluster->counts().asked.load(), 1);
  auto log = b_->Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].command, std::vector<std::string>{"ASKING"});
  EXPECT_EQ(log.back().command, (std::vector<std::string>{"GET", "bar"}));
  EXPECT_EQ(log[log.size() - 2].connection, log.back().connection)
      << "ASKING holds for the next command on its connection";
  EXPECT_EQ(cluster->NodeFor(5061)->Address().port, a_->Port());
  {
    std::lock_guard lock(shared_.mutex);
    shared_.a.clear();
  }
  // With the redirection gone A serves the key itself. Its two GETs are the one it answered with
  // ASK and this one, which shows that the client came back to A.
  EXPECT_EQ(Get(*cluster, "bar"), "A");
  EXPECT_EQ(a_->Count("GET"), 2);
}

TEST_F(Routing, TryAgainIsWaitedOutUntilTheDeadline) {
  auto cluster = Connect();
  {
    std::lock_guard lock(shared_.mutex);
    shared_.tryAgain = 3;
  }
  EXPECT_EQ(Get(*cluster, "bar"), "A");
  // Three TRYAGAINs mean three waits, and the fourth GET is served.
  EXPECT_EQ(cluster->counts().waited.load(), 3);
  {
    std::lock_guard lock(shared_.mutex);
    // Far more than can be used up in 100 ms, so the deadline has to end the call. Run then throws
    // instead of returning the last TRYAGAIN.
    shared_.tryAgain = 1'000'000;
  }
  std::vector<bws::RedisCall> calls{bws::RedisCall{bws::KeySlot("bar"), {"GET", "bar"}, nullptr}};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(cluster->Run(std::move(calls), 100ms), std::runtime_error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(Routing, OtherErrorAnswersComeBackAsTheyAre) {
  auto cluster = Connect();
  {
    std::lock_guard lock(shared_.mutex);
    shared_.a["bar"] = bwtest::resp::Error("WRONGTYPE Operation against a key holding the wrong kind of value");
  }
  EXPECT_EQ(Get(*cluster, "bar"), "WRONGTYPE Operation against a key holding the wrong kind of value");
}

// The settings are changed before Connect because the client learns its map there. A refuses
// CLUSTER SHARDS, and so does B, which leaves CLUSTER SLOTS as the source of the map.
TEST_F(Routing, TheOlderSlotsCommandServesWithoutShards) {
  {
    std::lock_guard lock(shared_.mutex);
    shared_.shards = false;
    shared_.split = 100;
  }
  auto cluster = Connect();
  EXPECT_EQ(cluster->NodeFor(99)->Address().port, a_->Port());
  EXPECT_EQ(cluster->NodeFor(100)->Address().port, b_->Port());
  EXPECT_EQ(Get(*cluster, "bar"), "B");
}

TEST_F(Routing, ALostNodesSlotsAreFoundOnTheNodeThatTookThemOver) {
  auto cluster = Connect();
  EXPECT_EQ(Get(*cluster, "bar"), "A");
  {
    std::lock_guard lock(shared_.mutex);
    shared_.split = 0;  // B serves everything
  }
  // The split must already be 0 here, since a map that still gave A slots would need its port. No
  // node sends MOVED in this test: the failed connection alone has to make the client learn the
  // map from B.
  a_.reset();  // connections refused from now on
  EXPECT_EQ(Get(*cluster, "bar"), "B");
  EXPECT_EQ(cluster->Masters().size(), 1u);
}

TEST(RedisCluster, NoSeedThatAnswersRefusesToStart) {
  std::unique_ptr<bwtest::RedisFakeNode> gone =
      std::make_unique<bwtest::RedisFakeNode>([](const auto&, int) { return bwtest::resp::Ok(); });
  const bws::ListenAddress address = gone->Address();
  // Building a node and destroying it yields a port that was free a moment ago and has no listener
  // now.
  gone.reset();
  EXPECT_THROW(bws::RedisCluster::FromSeeds({address}), std::runtime_error);
  // A node that is not in cluster mode.
  bwtest::RedisFakeNode plain(
      [](const auto&, int) { return bwtest::resp::Error("ERR This instance has cluster support disabled"); });
  // Caught by hand instead of with EXPECT_THROW, because the message is checked too: it must carry
  // the node's own words.
  try {
    bws::RedisCluster::FromSeeds({plain.Address()});
    ADD_FAILURE() << "a node without cluster support was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cluster support disabled"), std::string::npos) << e.what();
  }
}

}  // namespace
