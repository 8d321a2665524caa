#include "server/lib/RedisScoreStore.h"

#include <hiredis/hiredis.h>
#include <poll.h>

#include "server/lib/BoardCache.h"
#include "server/lib/PostQueue.h"
#include "server/lib/ThreadName.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace bws {
namespace {

// Many posts in one call. ARGV: prefix, then id, name, avatar, country, score, win, lose,
// fail for each post. One read and one write of the player's hash a post (the race counters
// are added here rather than by HINCRBY, one call each), and only the boards a post changes:
// an unimproved best in the same country leaves the world and country sets alone, and no
// races leave the races set alone. One version step and one notice for the whole batch.
//
// On the races set a player's score is races won times 2^32 plus a tie-breaker that falls
// with each race post (so equal wins rank the earlier one first): a million players share a
// few win counts, and a sorted set compares the members' ids on every tie.
const char* const kPostScript = R"lua(
local p = ARGV[1]
local races = 0
for i = 2, #ARGV, 8 do
  if tonumber(ARGV[i + 5]) + tonumber(ARGV[i + 6]) + tonumber(ARGV[i + 7]) > 0 then races = races + 1 end
end
local order = 0
if races > 0 then order = redis.call('INCRBY', p .. ':race-posts', races) - races end
for i = 2, #ARGV, 8 do
  local id, country = ARGV[i], ARGV[i + 3]
  local key = p .. ':player:' .. id
  local old = redis.call('HMGET', key, 'best', 'country', 'win', 'lose', 'fail')
  local best = ARGV[i + 4]
  local improved = true
  if old[1] and tonumber(old[1]) >= tonumber(best) then
    best = old[1]
    improved = false
  end
  local moved = old[2] ~= country
  if old[2] and moved then
    redis.call('ZREM', p .. ':board:country:' .. old[2], id)
  end
  local dw, dl, df = tonumber(ARGV[i + 5]), tonumber(ARGV[i + 6]), tonumber(ARGV[i + 7])
  local win = (tonumber(old[3]) or 0) + dw
  redis.call('HSET', key, 'name', ARGV[i + 1], 'avatar', ARGV[i + 2], 'country', country, 'best', best,
             'win', win, 'lose', (tonumber(old[4]) or 0) + dl, 'fail', (tonumber(old[5]) or 0) + df)
  if improved or moved then
    redis.call('ZADD', p .. ':board:world', best, id)
    redis.call('ZADD', p .. ':board:country:' .. country, best, id)
  end
  if moved then redis.call('SADD', p .. ':countries', country) end
  if dw + dl + df > 0 then
    order = order + 1
    local score = win * 4294967296 + (4294967295 - order % 4294967296)
    redis.call('ZADD', p .. ':board:races', string.format('%.0f', score), id)
  end
end
redis.call('INCR', p .. ':version')
redis.call('PUBLISH', p .. ':posted', '1')
return 1
)lua";

// ARGV: prefix, board key, offset, limit, "races" for the races set (whose scores carry a
// tie-breaker below 2^32). Flat name, avatar, value triples.
const char* const kBoardScript = R"lua(
local p = ARGV[1]
local first = tonumber(ARGV[3])
local ids = redis.call('ZREVRANGE', ARGV[2], first, first + tonumber(ARGV[4]) - 1, 'WITHSCORES')
local out = {}
for i = 1, #ids, 2 do
  local h = redis.call('HMGET', p .. ':player:' .. ids[i], 'name', 'avatar')
  out[#out + 1] = h[1] or 'Null'
  out[#out + 1] = h[2] or 'Null'
  if ARGV[5] == 'races' then
    out[#out + 1] = string.format('%.0f', math.floor(tonumber(ids[i + 1]) / 4294967296))
  else
    out[#out + 1] = ids[i + 1]
  end
end
return out
)lua";

// KEYS[1]: the list. ARGV: the records.
const char* const kReplaceScript = R"lua(
redis.call('DEL', KEYS[1])
for i = 1, #ARGV do redis.call('RPUSH', KEYS[1], ARGV[i]) end
return #ARGV
)lua";

// Posts that wait while a batch is in flight go out together in the next one.
constexpr std::size_t kMaxBatch = 256;
// Batches in flight at once: two keep Redis busy while one waits on the network; more only
// make the batches smaller, and each batch costs Redis its own replies and notice.
constexpr int kPostSenders = 2;
// A board kept from notices alone is read again after this long anyway, in case a notice
// went missing in a way the connection did not show.
constexpr auto kMaxBoardAge = std::chrono::seconds(1);
// How often a lost notice connection is tried again (boards check the version meanwhile).
constexpr auto kResubscribeEvery = std::chrono::seconds(1);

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

bool IsNoScript(const redisReply* r) {
  return r && r->type == REDIS_REPLY_ERROR && std::string_view(r->str, r->len).rfind("NOSCRIPT", 0) == 0;
}

}  // namespace

struct RedisScoreStore::Impl {
  std::string host;
  int port;
  std::string prefix;
  std::string postSha, boardSha;
  std::mutex mutex;
  std::vector<Context> idle;
  BoardCache cache;

  // Moves on with every post this process acknowledges and every notice of a post by
  // any process (its own included); boards are cached against it.
  std::atomic<std::uint64_t> epoch{1};

  // The notice connection, subscribed to `prefix:posted`. Request threads look at its
  // socket without a round trip: a process answers a post only once the post's notice is on
  // every subscriber's socket (see SendLoop), so a board read after another process
  // acknowledged a post finds the notice waiting and reads the board again.
  std::mutex noticeMutex;
  Context notices;                 // guarded by noticeMutex
  std::vector<Context> retired;    // dead notice connections, kept so a stale fd is never reused
  std::atomic<int> noticeFd{-1};   // -1: no notices; boards check the shared version instead
  std::atomic<bool> draining{false};
  std::chrono::steady_clock::time_point lastSubscribe{};  // guarded by noticeMutex

  PostQueue posts;
  std::vector<std::thread> senders;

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

  static Reply Send(redisContext* c, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    argv.reserve(args.size());
    lens.reserve(args.size());
    for (const auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    Reply r(static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data())));
    if (!r) throw std::runtime_error(std::string("Redis: ") + c->errstr);
    return r;
  }

  // EVALSHA, and the script's text once more when Redis has forgotten it (a restart).
  static Reply Script(redisContext* c, const std::string& sha, const char* body, std::vector<std::string> args) {
    args.insert(args.begin(), {"EVALSHA", sha, "0"});
    Reply r = Send(c, args);
    if (IsNoScript(r.get())) {
      args[0] = "EVAL";
      args[1] = body;
      r = Send(c, args);
    }
    return r;
  }

  static void ThrowOnError(const Reply& r) {
    if (r->type == REDIS_REPLY_ERROR) throw std::runtime_error("Redis: " + std::string(r->str, r->len));
  }

  // An idle connection, or a new one.
  Context TakeConnection() {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        Context c = std::move(idle.back());
        idle.pop_back();
        return c;
      }
    }
    return Connect();
  }
  void GiveBack(Context c) {
    std::lock_guard lock(mutex);
    idle.push_back(std::move(c));
  }

  // Runs `f` on a pooled connection. A connection that failed is dropped.
  template <class F>
  Reply Pooled(F&& f) {
    Context c = TakeConnection();
    Reply r = f(c.get());
    GiveBack(std::move(c));
    ThrowOnError(r);
    return r;
  }
  Reply Command(const std::vector<std::string>& args) {
    return Pooled([&](redisContext* c) { return Send(c, args); });
  }
  Reply RunScript(const std::string& sha, const char* body, std::vector<std::string> args) {
    return Pooled([&](redisContext* c) { return Script(c, sha, body, std::move(args)); });
  }

  std::string Load(const char* body) {
    return ReplyText(Command({"SCRIPT", "LOAD", body}).get());
  }

  // --- posts -------------------------------------------------------------------------

  void SendLoop() {
    NameThisThread("bw-redis-send");
    std::vector<PendingPost> batch;
    while (posts.Take(batch, kMaxBatch)) {
      std::exception_ptr error;
      try {
        SendBatch(batch);
      } catch (...) {
        error = std::current_exception();
      }
      PostQueue::Finish(batch, error);
    }
  }

  // Stores one batch on a pooled connection; a connection that broke is dropped.
  void SendBatch(const std::vector<PendingPost>& batch) {
    std::vector<std::string> args;
    args.reserve(1 + 8 * batch.size());
    args.push_back(prefix);
    for (const PendingPost& pending : batch) {
      const ScorePost& s = pending.post;
      args.insert(args.end(), {s.id, s.name, s.avatar, s.country, std::to_string(s.score),
                               std::to_string(s.win), std::to_string(s.lose), std::to_string(s.fail)});
    }
    Context c = TakeConnection();
    try {
      Reply r = Script(c.get(), postSha, kPostScript, std::move(args));
      ThrowOnError(r);
      // Redis answers a command only in a later turn than the one that ran the script, and
      // by the end of that turn it has written the script's notice to every subscriber. So
      // once this answer is back, every process's notice socket holds the notice, and a
      // board read there after our "Done" finds it.
      ThrowOnError(Send(c.get(), {"PING"}));
    } catch (...) {
      if (!c->err) GiveBack(std::move(c));
      throw;
    }
    GiveBack(std::move(c));
    // Before any answer goes out, so this process never serves a board older than it.
    epoch.fetch_add(1);
  }

  // --- board freshness ---------------------------------------------------------------

  // Called with noticeMutex held.
  void Subscribe() {
    lastSubscribe = std::chrono::steady_clock::now();
    try {
      Context c = Connect();
      Reply r = Send(c.get(), {"SUBSCRIBE", prefix + ":posted"});
      if (r->type != REDIS_REPLY_ARRAY) return;
      notices = std::move(c);
      // Whatever was posted while no notices came is unknown: start over.
      epoch.fetch_add(1);
      noticeFd.store(notices->fd);
    } catch (const std::exception&) {
      // Boards check the shared version until a later try succeeds.
    }
  }

  // Called with noticeMutex held: counts the notices that have arrived.
  void Drain() {
    if (!notices) return;
    std::uint64_t seen = 0;
    bool broken = false;
    while (true) {
      pollfd p{notices->fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
      if (redisBufferRead(notices.get()) != REDIS_OK) {
        broken = true;
        break;
      }
      void* reply = nullptr;
      while (redisGetReplyFromReader(notices.get(), &reply) == REDIS_OK && reply) {
        freeReplyObject(reply);
        reply = nullptr;
        ++seen;
      }
      if (notices->err) {
        broken = true;
        break;
      }
    }
    if (seen) epoch.fetch_add(1);
    if (broken) {
      noticeFd.store(-1);
      retired.push_back(std::move(notices));
      epoch.fetch_add(1);
    }
  }

  // The version a board read now may be cached against, or nothing when notices are down.
  // Without `mayWait` it never tries to subscribe again (a network round trip).
  std::optional<std::uint64_t> LocalVersion(bool mayWait) {
    int fd = noticeFd.load();
    if (fd < 0) {
      if (!mayWait) return std::nullopt;
      std::unique_lock lock(noticeMutex, std::try_to_lock);
      if (lock && !notices && std::chrono::steady_clock::now() - lastSubscribe >= kResubscribeEvery) Subscribe();
      fd = noticeFd.load();
      if (fd < 0) return std::nullopt;
    }
    // In this order: a notice that another thread has taken off the socket but not yet
    // counted shows as `draining`.
    pollfd p{fd, POLLIN, 0};
    bool waiting = poll(&p, 1, 0) != 0;
    if (waiting || draining.load()) {
      std::lock_guard lock(noticeMutex);
      draining.store(true);
      Drain();
      draining.store(false);
      if (noticeFd.load() < 0) return std::nullopt;
    }
    return epoch.load();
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
  impl_->postSha = impl_->Load(kPostScript);
  impl_->boardSha = impl_->Load(kBoardScript);
  {
    std::lock_guard lock(impl_->noticeMutex);
    impl_->Subscribe();
  }
  // The first process to start fills the offers; an operator who empties a list keeps it empty.
  Reply seeded = impl_->Command({"SET", impl_->prefix + ":offers-seeded", "1", "NX"});
  if (seeded->type == REDIS_REPLY_STATUS) {
    for (OfferKind kind : {OfferKind::Missions, OfferKind::Challenge}) ReplaceOffers(kind, DefaultOffers(kind));
  }
  // Last, so a constructor that throws leaves no thread behind.
  for (int i = 0; i < kPostSenders; ++i) impl_->senders.emplace_back([this] { impl_->SendLoop(); });
}

RedisScoreStore::~RedisScoreStore() {
  impl_->posts.Stop();
  for (auto& t : impl_->senders) t.join();
}

void RedisScoreStore::PostAsync(ScorePost post, PostDone done) {
  impl_->posts.Submit(std::move(post), std::move(done));
}

namespace {
// Notices keep the cache fresh; the age bound is folded into the version.
std::uint64_t CacheVersion(std::uint64_t local) {
  const auto tick =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()) /
      kMaxBoardAge;
  return (local << 24) ^ static_cast<std::uint64_t>(tick & 0xFFFFFF);
}
}  // namespace

std::optional<std::vector<BoardRow>> RedisScoreStore::QuickBoard(const BoardQuery& query) {
  auto local = impl_->LocalVersion(false);
  if (!local) return std::nullopt;
  return impl_->cache.Find(query, CacheVersion(*local));
}

std::vector<BoardRow> RedisScoreStore::Board(const BoardQuery& query) {
  std::uint64_t version;
  if (auto local = impl_->LocalVersion(true)) {
    version = CacheVersion(*local);
  } else {
    // No notices: every post of every process moves the shared version on, and one GET
    // tells whether a board read before is still the current one.
    Reply v = impl_->Command({"GET", impl_->prefix + ":version"});
    version = (v->type == REDIS_REPLY_STRING ? std::stoull(ReplyText(v.get())) : 0) | (std::uint64_t{1} << 63);
  }
  if (auto cached = impl_->cache.Find(query, version)) return *cached;
  Reply r = impl_->RunScript(impl_->boardSha, kBoardScript,
                             {impl_->prefix, impl_->BoardKey(query), std::to_string(query.offset),
                              std::to_string(query.limit), query.kind == BoardKind::Multiplayer ? "races" : ""});
  std::vector<BoardRow> rows;
  if (r->type != REDIS_REPLY_ARRAY) return rows;
  for (std::size_t i = 0; i + 2 < r->elements; i += 3) {
    BoardRow row;
    row.name = ReplyText(r->element[i]);
    row.avatar = ReplyText(r->element[i + 1]);
    row.value = std::stoll(ReplyText(r->element[i + 2]));
    rows.push_back(std::move(row));
  }
  // Read after `version` was taken, so these rows are at least that new.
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
