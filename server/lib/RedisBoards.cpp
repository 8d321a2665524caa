#include "server/lib/RedisBoards.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>

#include "server/lib/RedisSlots.h"

namespace bws {

bool RanksBefore(const RankedRow& a, const RankedRow& b) {
  if (a.score != b.score) return a.score > b.score;
  return a.member > b.member;
}

std::vector<RankedRow> MergeRanked(std::vector<std::vector<RankedRow>> perBucket, std::size_t skip, std::size_t limit) {
  std::vector<RankedRow> all;
  for (auto& rows : perBucket) std::move(rows.begin(), rows.end(), std::back_inserter(all));
  const std::size_t wanted = std::min(all.size(), skip + std::min(limit, all.size()));
  if (skip >= wanted) return {};
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(wanted), all.end(), RanksBefore);
  all.resize(wanted);
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(skip));
  return all;
}

std::string BucketKeys(const std::string& prefix, int bucket) { return prefix + ":{" + BucketTag(bucket) + "}"; }

namespace {

double ScoreOf(const redisReply* r) {
  std::string text = ReplyText(r);
  return std::strtod(text.c_str(), nullptr);
}

std::string ScoreText(double score) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", score);
  return buf;
}

// A WITHSCORES answer: member, score, member, score...
std::vector<RankedRow> RowsOf(const redisReply* r) {
  std::vector<RankedRow> rows;
  for (std::size_t i = 0; i + 1 < Elements(r); i += 2) {
    RankedRow row;
    row.member = ReplyText(Element(r, i));
    row.score = ScoreOf(Element(r, i + 1));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

struct RedisBoards::Impl {
  RedisCluster* cluster = nullptr;
  std::string prefix;
  std::chrono::milliseconds retryFor{};
  std::vector<std::string> bucketKeys;  // BucketKeys of each bucket

  // One command a bucket, all at once; the answers by bucket. Error answers throw.
  std::vector<RedisReply> OnEach(const std::function<std::vector<std::string>(int)>& args,
                                 const std::vector<int>& buckets) {
    std::vector<RedisCall> calls;
    calls.reserve(buckets.size());
    for (int b : buckets) calls.push_back(RedisCall{BucketSlot(b), args(b), nullptr});
    auto replies = cluster->Run(std::move(calls), retryFor);
    for (const auto& r : replies) ThrowOnError(r);
    return replies;
  }
  std::vector<RedisReply> OnEach(const std::function<std::vector<std::string>(int)>& args) {
    return OnEach(args, AllBuckets());
  }
  static std::vector<int> AllBuckets() {
    std::vector<int> all(kBuckets);
    for (int b = 0; b < kBuckets; ++b) all[static_cast<std::size_t>(b)] = b;
    return all;
  }

  // The best `need` entries of the board over all buckets (fewer when the board is shorter).
  // Each bucket first gives a few more than its share; a bucket whose last row given still
  // ranks inside the best `need` so far gives the rest of its first `need`. Rows of a player
  // a concurrent post moved between the two reads show once.
  std::vector<std::vector<RankedRow>> Top(const std::function<std::string(int)>& key, long long need) {
    const long long first = std::min<long long>(need, (2 * need + kBuckets - 1) / kBuckets + 3);
    auto replies = OnEach([&](int b) {
      return std::vector<std::string>{"ZREVRANGE", key(b), "0", std::to_string(first - 1), "WITHSCORES"};
    });
    std::vector<std::vector<RankedRow>> rows(kBuckets);
    std::vector<RankedRow> seen;
    for (int b = 0; b < kBuckets; ++b) {
      rows[static_cast<std::size_t>(b)] = RowsOf(replies[static_cast<std::size_t>(b)].get());
      for (const auto& r : rows[static_cast<std::size_t>(b)]) seen.push_back(r);
    }
    std::vector<int> more;
    if (first < need) {
      const bool enough = static_cast<long long>(seen.size()) >= need;
      if (enough) {
        std::nth_element(seen.begin(), seen.begin() + (need - 1), seen.end(), RanksBefore);
      }
      for (int b = 0; b < kBuckets; ++b) {
        const auto& mine = rows[static_cast<std::size_t>(b)];
        if (static_cast<long long>(mine.size()) < first) continue;  // the whole bucket is in
        if (!enough || RanksBefore(mine.back(), seen[static_cast<std::size_t>(need - 1)])) more.push_back(b);
      }
    }
    if (!more.empty()) {
      auto rest = OnEach(
          [&](int b) {
            return std::vector<std::string>{"ZREVRANGE", key(b), std::to_string(first), std::to_string(need - 1),
                                            "WITHSCORES"};
          },
          more);
      for (std::size_t i = 0; i < more.size(); ++i) {
        auto& mine = rows[static_cast<std::size_t>(more[i])];
        std::set<std::string> had;
        for (const auto& r : mine) had.insert(r.member);
        for (auto& r : RowsOf(rest[i].get())) {
          if (!had.count(r.member)) mine.push_back(std::move(r));
        }
      }
    }
    return rows;
  }

  // How many entries score at least `score` (or above it when `above`), over all buckets.
  long long CountFrom(const std::function<std::string(int)>& key, double score, bool above) {
    const std::string from = (above ? "(" : "") + ScoreText(score);
    long long total = 0;
    for (const auto& r : OnEach([&](int b) { return std::vector<std::string>{"ZCOUNT", key(b), from, "+inf"}; })) {
      long long n = 0;
      if (IsInteger(r.get(), &n)) total += n;
    }
    return total;
  }

  // A page below the top few: the score of the page's first entry is found by halving the
  // range of scores (they are whole numbers), then every bucket gives its entries from that
  // score down, as many as the page may need.
  std::vector<RankedRow> Deep(const std::function<std::string(int)>& key, long long offset, long long limit) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const auto& r : OnEach([&](int b) {
           return std::vector<std::string>{"ZRANGE", key(b), "0", "0", "WITHSCORES"};
         })) {
      if (Elements(r.get()) == 2) low = std::min(low, ScoreOf(Element(r.get(), 1)));
    }
    for (const auto& r : OnEach([&](int b) {
           return std::vector<std::string>{"ZRANGE", key(b), "-1", "-1", "WITHSCORES"};
         })) {
      if (Elements(r.get()) == 2) high = std::max(high, ScoreOf(Element(r.get(), 1)));
    }
    if (low > high || CountFrom(key, low, false) <= offset) return {};
    // The highest score s with more than `offset` entries at s or above: `low` has them all,
    // nothing lies above `high`.
    double good = low, bad = high + 1;
    while (bad - good > 1) {
      double mid = std::floor(good + (bad - good) / 2);
      (CountFrom(key, mid, false) > offset ? good : bad) = mid;
    }
    const long long before = CountFrom(key, good, true);  // entries ranked above the page's score
    const long long skip = offset - before;
    auto replies = OnEach([&](int b) {
      return std::vector<std::string>{
          "ZREVRANGEBYSCORE",          key(b), ScoreText(good), "-inf", "WITHSCORES", "LIMIT", "0",
          std::to_string(skip + limit)};
    });
    std::vector<std::vector<RankedRow>> rows;
    for (const auto& r : replies) rows.push_back(RowsOf(r.get()));
    return MergeRanked(std::move(rows), static_cast<std::size_t>(skip), static_cast<std::size_t>(limit));
  }

  // The names and pictures of a page's players, from their hashes.
  void Describe(std::vector<RankedRow>& rows) {
    if (rows.empty()) return;
    std::vector<RedisCall> calls;
    for (const auto& r : rows) {
      const int b = BucketOf(r.member);
      calls.push_back(
          RedisCall{BucketSlot(b),
                    {"HMGET", bucketKeys[static_cast<std::size_t>(b)] + ":player:" + r.member, "name", "avatar",
                     "verified"},
                    nullptr});
    }
    auto replies = cluster->Run(std::move(calls), retryFor);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ThrowOnError(replies[i]);
      const redisReply* r = replies[i].get();
      auto field = [&](std::size_t f) {
        return Elements(r) == 3 && !IsNil(Element(r, f)) ? ReplyText(Element(r, f)) : std::string("Null");
      };
      rows[i].name = field(0);
      rows[i].avatar = field(1);
      const std::string verified = field(2);
      rows[i].verified = verified != "Null" ? std::strtod(verified.c_str(), nullptr) : -1;
    }
  }
};

RedisBoards::RedisBoards(RedisCluster& cluster, std::string prefix, std::chrono::milliseconds retryFor)
    : impl_(std::make_unique<Impl>()) {
  impl_->cluster = &cluster;
  impl_->prefix = std::move(prefix);
  impl_->retryFor = retryFor;
  for (int b = 0; b < kBuckets; ++b) impl_->bucketKeys.push_back(BucketKeys(impl_->prefix, b));
}

RedisBoards::~RedisBoards() = default;

std::string RedisBoards::Key(const BoardQuery& q, int bucket) const {
  const std::string& base = impl_->bucketKeys[static_cast<std::size_t>(bucket)];
  switch (q.kind) {
    case BoardKind::World:
      return base + ":world";
    case BoardKind::Country:
      return base + ":country:" + q.country;
    case BoardKind::Multiplayer:
      return base + ":races";
    case BoardKind::Verified:
      return base + ":verified";
  }
  return base + ":world";
}

void RedisBoards::Watch() {
  impl_->OnEach([&](int b) {
    return std::vector<std::string>{"SET", impl_->bucketKeys[static_cast<std::size_t>(b)] + ":watched", "1"};
  });
}

std::vector<BoardRow> RedisBoards::Read(const BoardQuery& q) {
  const long long offset = std::max(q.offset, 0);
  const long long limit = q.limit;
  if (limit < 1) return {};
  auto key = [&](int b) { return Key(q, b); };
  std::vector<RankedRow> ranked;
  if (offset + limit <= kMergeFromTop) {
    ranked =
        MergeRanked(impl_->Top(key, offset + limit), static_cast<std::size_t>(offset), static_cast<std::size_t>(limit));
  } else {
    ranked = impl_->Deep(key, offset, limit);
  }
  impl_->Describe(ranked);
  std::vector<BoardRow> rows;
  rows.reserve(ranked.size());
  for (auto& r : ranked) {
    BoardRow row;
    row.name = std::move(r.name);
    row.avatar = std::move(r.avatar);
    row.value =
        static_cast<std::int64_t>(q.kind == BoardKind::Multiplayer ? std::floor(r.score / kRaceScale) : r.score);
    row.verified = q.kind != BoardKind::Multiplayer && r.verified >= 0 && r.verified == r.score;
    row.id = std::move(r.member);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace bws
