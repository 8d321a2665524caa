#include "server/lib/RedisBoards.h"

#include <hiredis/hiredis.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>

#include "server/lib/RedisShards.h"

namespace bws {
namespace {

// ARGV: prefix, board key, "rank" or "score", then for "rank" the first and last ranks, for
// "score" the highest score and how many rows. Flat member, score, name, avatar quadruples.
const char* const kBoardScript = R"lua(
local p = ARGV[1]
local ids
if ARGV[3] == 'rank' then
  ids = redis.call('ZREVRANGE', ARGV[2], ARGV[4], ARGV[5], 'WITHSCORES')
else
  ids = redis.call('ZREVRANGEBYSCORE', ARGV[2], ARGV[4], '-inf', 'WITHSCORES', 'LIMIT', 0, ARGV[5])
end
local out = {}
for i = 1, #ids, 2 do
  local h = redis.call('HMGET', p .. ':player:' .. ids[i], 'name', 'avatar')
  out[#out + 1] = ids[i]
  out[#out + 1] = ids[i + 1]
  out[#out + 1] = h[1] or 'Null'
  out[#out + 1] = h[2] or 'Null'
end
return out
)lua";

double ScoreOf(const redisReply* r) {
  std::string text = ReplyText(r);
  return std::strtod(text.c_str(), nullptr);
}

std::string ScoreText(double score) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", score);
  return buf;
}

std::vector<RankedRow> RowsOf(const redisReply* r) {
  std::vector<RankedRow> rows;
  for (std::size_t i = 0; i + 3 < Elements(r); i += 4) {
    RankedRow row;
    row.member = ReplyText(Element(r, i));
    row.score = ScoreOf(Element(r, i + 1));
    row.name = ReplyText(Element(r, i + 2));
    row.avatar = ReplyText(Element(r, i + 3));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

struct RedisBoards::Impl {
  std::vector<RedisLink*> links;
  std::string prefix;
  RedisScript script{kBoardScript};

  // One command on every instance at once; the answers in the instances' order. An error
  // answer throws once every connection is back in the pool.
  std::vector<RedisReply> OnEach(const std::function<std::vector<std::string>(std::size_t)>& args) {
    std::vector<RedisContext> connections;
    std::vector<std::vector<std::string>> sent;
    for (std::size_t i = 0; i < links.size(); ++i) {
      connections.push_back(links[i]->Take());
      sent.push_back(args(i));
      Append(connections.back().get(), sent.back());
    }
    std::vector<RedisReply> replies;
    for (auto& c : connections) replies.push_back(ReadReply(c.get()));
    for (std::size_t i = 0; i < links.size(); ++i) {
      // Redis restarted and forgot the script: once more with its text.
      const redisReply* r = replies[i].get();
      if (r->type == REDIS_REPLY_ERROR && std::string_view(r->str, r->len).rfind("NOSCRIPT", 0) == 0) {
        sent[i][0] = "EVAL";
        sent[i][1] = script.body;
        replies[i] = Send(connections[i].get(), sent[i]);
      }
      links[i]->GiveBack(std::move(connections[i]));
    }
    for (const auto& r : replies) ThrowOnError(r);
    return replies;
  }

  std::vector<std::string> ScriptArgs(const std::string& key, const char* mode, const std::string& a,
                                      const std::string& b) const {
    return {"EVALSHA", script.sha, "0", prefix, key, mode, a, b};
  }

  // Rows [first, first + count) of each instance.
  std::vector<std::vector<RankedRow>> ByRank(const std::string& key, long long first, long long count) {
    auto replies = OnEach([&](std::size_t) {
      return ScriptArgs(key, "rank", std::to_string(first), std::to_string(first + count - 1));
    });
    std::vector<std::vector<RankedRow>> out;
    for (const auto& r : replies) out.push_back(RowsOf(r.get()));
    return out;
  }

  // How many entries score at least `score` (or above it when `above`), over all instances.
  long long CountFrom(const std::string& key, double score, bool above) {
    const std::string from = (above ? "(" : "") + ScoreText(score);
    long long total = 0;
    for (const auto& r : OnEach([&](std::size_t) { return std::vector<std::string>{"ZCOUNT", key, from, "+inf"}; })) {
      long long n = 0;
      if (IsInteger(r.get(), &n)) total += n;
    }
    return total;
  }

  // A page below the top few: the score of the page's first entry is found by halving the
  // range of scores (they are whole numbers), then every instance gives its entries from
  // that score down, as many as the page may need.
  std::vector<RankedRow> Deep(const std::string& key, long long offset, long long limit) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const auto& r : OnEach([&](std::size_t) { return std::vector<std::string>{"ZRANGE", key, "0", "0", "WITHSCORES"}; })) {
      if (Elements(r.get()) == 2) low = std::min(low, ScoreOf(Element(r.get(), 1)));
    }
    for (const auto& r : OnEach([&](std::size_t) { return std::vector<std::string>{"ZRANGE", key, "-1", "-1", "WITHSCORES"}; })) {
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
    auto replies = OnEach(
        [&](std::size_t) { return ScriptArgs(key, "score", ScoreText(good), std::to_string(skip + limit)); });
    std::vector<std::vector<RankedRow>> rows;
    for (const auto& r : replies) rows.push_back(RowsOf(r.get()));
    return MergeRanked(std::move(rows), static_cast<std::size_t>(skip), static_cast<std::size_t>(limit));
  }
};

RedisBoards::RedisBoards(std::vector<RedisLink*> links, std::string prefix) : impl_(std::make_unique<Impl>()) {
  impl_->links = std::move(links);
  impl_->prefix = std::move(prefix);
  for (RedisLink* link : impl_->links) link->Load(impl_->script);
}

RedisBoards::~RedisBoards() = default;

std::string RedisBoards::Key(const BoardQuery& q) const {
  switch (q.kind) {
    case BoardKind::World: return impl_->prefix + ":board:world";
    case BoardKind::Country: return impl_->prefix + ":board:country:" + q.country;
    case BoardKind::Multiplayer: return impl_->prefix + ":board:races";
  }
  return impl_->prefix + ":board:world";
}

void RedisBoards::Watch() {
  impl_->OnEach([&](std::size_t) { return std::vector<std::string>{"SET", impl_->prefix + ":watched", "1"}; });
}

std::vector<BoardRow> RedisBoards::Read(const BoardQuery& q) {
  const long long offset = std::max(q.offset, 0);
  const long long limit = q.limit;
  if (limit < 1) return {};
  const std::string key = Key(q);
  std::vector<RankedRow> ranked;
  if (impl_->links.size() == 1) {
    ranked = std::move(impl_->ByRank(key, offset, limit).front());
  } else if (offset + limit <= kMergeFromTop) {
    ranked = MergeRanked(impl_->ByRank(key, 0, offset + limit), static_cast<std::size_t>(offset),
                         static_cast<std::size_t>(limit));
  } else {
    ranked = impl_->Deep(key, offset, limit);
  }
  std::vector<BoardRow> rows;
  rows.reserve(ranked.size());
  for (auto& r : ranked) {
    BoardRow row;
    row.name = std::move(r.name);
    row.avatar = std::move(r.avatar);
    row.value = static_cast<std::int64_t>(q.kind == BoardKind::Multiplayer ? std::floor(r.score / kRaceScale) : r.score);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace bws
