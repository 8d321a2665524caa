#include "server/lib/RedisScoreStore.h"

#include <hiredis/hiredis.h>

#include "server/lib/BoardCache.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace bws {
namespace {

// ARGV: prefix, id, name, avatar, country, score, win, lose, fail.
const char* const kPostScript = R"lua(
local p, id, country = ARGV[1], ARGV[2], ARGV[5]
local key = p .. ':player:' .. id
local old = redis.call('HMGET', key, 'best', 'country')
local best = ARGV[6]
if old[1] and tonumber(old[1]) >= tonumber(best) then best = old[1] end
if old[2] and old[2] ~= country then
  redis.call('ZREM', p .. ':board:country:' .. old[2], id)
end
redis.call('HSET', key, 'name', ARGV[3], 'avatar', ARGV[4], 'country', country, 'best', best)
local win = redis.call('HINCRBY', key, 'win', ARGV[7])
local lose = redis.call('HINCRBY', key, 'lose', ARGV[8])
local fail = redis.call('HINCRBY', key, 'fail', ARGV[9])
redis.call('ZADD', p .. ':board:world', best, id)
redis.call('ZADD', p .. ':board:country:' .. country, best, id)
redis.call('SADD', p .. ':countries', country)
if win + lose + fail > 0 then redis.call('ZADD', p .. ':board:races', win, id) end
redis.call('INCR', p .. ':version')
return 1
)lua";

// ARGV: prefix, board key, offset, limit. Flat name, avatar, value triples.
const char* const kBoardScript = R"lua(
local p = ARGV[1]
local first = tonumber(ARGV[3])
local ids = redis.call('ZREVRANGE', ARGV[2], first, first + tonumber(ARGV[4]) - 1, 'WITHSCORES')
local out = {}
for i = 1, #ids, 2 do
  local h = redis.call('HMGET', p .. ':player:' .. ids[i], 'name', 'avatar')
  out[#out + 1] = h[1] or 'Null'
  out[#out + 1] = h[2] or 'Null'
  out[#out + 1] = ids[i + 1]
end
return out
)lua";

// KEYS[1]: the list. ARGV: the records.
const char* const kReplaceScript = R"lua(
redis.call('DEL', KEYS[1])
for i = 1, #ARGV do redis.call('RPUSH', KEYS[1], ARGV[i]) end
return #ARGV
)lua";

struct ReplyDeleter {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

struct ContextDeleter {
  void operator()(redisContext* c) const { redisFree(c); }
};
using Context = std::unique_ptr<redisContext, ContextDeleter>;

std::string ReplyText(const redisReply* r) {
  if (!r) return {};
  if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) return std::string(r->str, r->len);
  if (r->type == REDIS_REPLY_INTEGER) return std::to_string(r->integer);
  return {};
}

}  // namespace

struct RedisScoreStore::Impl {
  std::string host;
  int port;
  std::string prefix;
  std::mutex mutex;
  std::vector<Context> idle;
  BoardCache cache;

  Context Connect() {
    timeval timeout{2, 0};
    Context c(redisConnectWithTimeout(host.c_str(), port, timeout));
    if (!c || c->err) {
      throw std::runtime_error("cannot reach Redis at " + host + ":" + std::to_string(port) + ": " +
                               (c ? c->errstr : "out of memory"));
    }
    redisSetTimeout(c.get(), timeval{5, 0});
    return c;
  }

  // Runs one command on a pooled connection. A connection that failed is dropped.
  Reply Command(const std::vector<std::string>& args) {
    Context c;
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        c = std::move(idle.back());
        idle.pop_back();
      }
    }
    if (!c) c = Connect();
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    for (const auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    Reply r(static_cast<redisReply*>(
        redisCommandArgv(c.get(), static_cast<int>(args.size()), argv.data(), lens.data())));
    if (!r) throw std::runtime_error(std::string("Redis: ") + c->errstr);
    {
      std::lock_guard lock(mutex);
      idle.push_back(std::move(c));
    }
    if (r->type == REDIS_REPLY_ERROR) throw std::runtime_error("Redis: " + std::string(r->str, r->len));
    return r;
  }

  std::string BoardKey(const BoardQuery& q) const {
    switch (q.kind) {
      case BoardKind::World: return prefix + ":board:world";
      case BoardKind::Country: return prefix + ":board:country:" + q.country;
      case BoardKind::Multiplayer: return prefix + ":board:races";
    }
    return prefix + ":board:world";
  }
  std::string OffersKey(OfferKind kind) const {
    return prefix + (kind == OfferKind::Missions ? ":offers:missions" : ":offers:challenge");
  }
};

RedisScoreStore::RedisScoreStore(std::string host, int port, std::string prefix)
    : impl_(std::make_unique<Impl>()) {
  impl_->host = std::move(host);
  impl_->port = port;
  impl_->prefix = std::move(prefix);
  // The first process to start fills the offers; an operator who empties a list keeps it empty.
  Reply seeded = impl_->Command({"SET", impl_->prefix + ":offers-seeded", "1", "NX"});
  if (seeded->type == REDIS_REPLY_STATUS) {
    for (OfferKind kind : {OfferKind::Missions, OfferKind::Challenge}) ReplaceOffers(kind, DefaultOffers(kind));
  }
}

RedisScoreStore::~RedisScoreStore() = default;

void RedisScoreStore::Post(const ScorePost& post) {
  impl_->Command({"EVAL", kPostScript, "0", impl_->prefix, post.id, post.name, post.avatar, post.country,
                  std::to_string(post.score), std::to_string(post.win), std::to_string(post.lose),
                  std::to_string(post.fail)});
}

std::vector<BoardRow> RedisScoreStore::Board(const BoardQuery& query) {
  // Every post of every process moves the shared version on; one GET tells whether a
  // board read before is still the current one.
  Reply v = impl_->Command({"GET", impl_->prefix + ":version"});
  const std::uint64_t version = v->type == REDIS_REPLY_STRING ? std::stoull(ReplyText(v.get())) : 0;
  if (auto cached = impl_->cache.Find(query, version)) return *cached;
  Reply r = impl_->Command({"EVAL", kBoardScript, "0", impl_->prefix, impl_->BoardKey(query),
                            std::to_string(query.offset), std::to_string(query.limit)});
  std::vector<BoardRow> rows;
  if (r->type != REDIS_REPLY_ARRAY) return rows;
  for (std::size_t i = 0; i + 2 < r->elements; i += 3) {
    BoardRow row;
    row.name = ReplyText(r->element[i]);
    row.avatar = ReplyText(r->element[i + 1]);
    row.value = std::stoll(ReplyText(r->element[i + 2]));
    rows.push_back(std::move(row));
  }
  impl_->cache.Keep(query, version, rows);
  return rows;
}

std::int64_t RedisScoreStore::PlayerCount() {
  Reply r = impl_->Command({"ZCARD", impl_->prefix + ":board:world"});
  return r->type == REDIS_REPLY_INTEGER ? r->integer : 0;
}

std::vector<std::string> RedisScoreStore::Countries() {
  Reply r = impl_->Command({"SMEMBERS", impl_->prefix + ":countries"});
  std::vector<std::string> out;
  if (r->type != REDIS_REPLY_ARRAY) return out;
  for (std::size_t i = 0; i < r->elements; ++i) {
    std::string c = ReplyText(r->element[i]);
    Reply n = impl_->Command({"ZCARD", impl_->prefix + ":board:country:" + c});
    if (n->type == REDIS_REPLY_INTEGER && n->integer > 0) out.push_back(c);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> RedisScoreStore::Offers(OfferKind kind) {
  Reply r = impl_->Command({"LRANGE", impl_->OffersKey(kind), "0", "-1"});
  std::vector<std::string> out;
  if (r->type != REDIS_REPLY_ARRAY) return out;
  for (std::size_t i = 0; i < r->elements; ++i) out.push_back(ReplyText(r->element[i]));
  return out;
}

void RedisScoreStore::ReplaceOffers(OfferKind kind, const std::vector<std::string>& records) {
  std::vector<std::string> args{"EVAL", kReplaceScript, "1", impl_->OffersKey(kind)};
  args.insert(args.end(), records.begin(), records.end());
  impl_->Command(args);
}

}  // namespace bws
