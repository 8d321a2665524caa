#include "server/lib/RedisScoreStore.h"

#include "server/lib/BoardCache.h"
#include "server/lib/PostQueue.h"
#include "server/lib/RedisBoards.h"
#include "server/lib/RedisLink.h"
#include "server/lib/RedisNotices.h"
#include "server/lib/RedisShards.h"
#include "server/lib/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

namespace bws {
namespace {

// Many posts in one call. ARGV: prefix, the races' tie-breaker, then id, name, avatar,
// country, score, win, lose, fail for each post. One read and one write of the player's hash a
// post (the race counters are added here rather than by HINCRBY, one call each), and only the
// boards a post changes: an unimproved best in the same country leaves the world and country
// sets alone, and no races leave the races set alone. One version step for the whole batch,
// and a notice when a process has cached a board since the last one (see RedisBoards::Watch).
//
// On the races set a player's score is races won times 2^32 plus a tie-breaker that falls
// with time (so equal wins rank the earlier one first): a million players share a few win
// counts, and a sorted set compares the members' ids on every tie.
const char* const kPostScript = R"lua(
local p = ARGV[1]
local tie = tonumber(ARGV[2])
for i = 3, #ARGV, 8 do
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
    redis.call('ZADD', p .. ':board:races', string.format('%.0f', win * 4294967296 + tie), id)
  end
end
redis.call('INCR', p .. ':version')
if redis.call('DEL', p .. ':watched') == 1 then redis.call('PUBLISH', p .. ':posted', '1') end
return 1
)lua";

// KEYS[1]: the list. ARGV: the records.
const char* const kReplaceScript = R"lua(
redis.call('DEL', KEYS[1])
for i = 1, #ARGV do redis.call('RPUSH', KEYS[1], ARGV[i]) end
return #ARGV
)lua";

// Posts that wait while a batch is in flight go out together in the next one. One batch in
// flight an instance: a second one only splits the waiting posts into smaller batches, and
// each batch costs Redis its own call, replies and notice.
constexpr std::size_t kMaxBatch = 256;
// A board kept from notices alone is read again after this long anyway, in case a notice
// went missing in a way the connection did not show.
constexpr auto kMaxBoardAge = std::chrono::seconds(1);
// Race posts are dated in seconds from here, which keeps the tie-breaker below 2^32 for
// a century.
constexpr std::int64_t kRaceEpoch = 1'767'225'600;  // 2026-01-01 UTC

std::string PlaceText(std::size_t index, std::size_t count) {
  return std::to_string(index + 1) + " of " + std::to_string(count);
}

}  // namespace

struct RedisScoreStore::Impl {
  // One instance and the posts of the players it holds.
  struct Shard {
    explicit Shard(ListenAddress address) : link(std::move(address)) {}
    RedisLink link;
    PostQueue posts;
    std::thread sender;
  };

  std::string prefix;
  std::function<std::int64_t()> clock;
  std::vector<std::unique_ptr<Shard>> shards;
  RedisScript postScript{kPostScript};
  std::unique_ptr<RedisBoards> boards;
  std::unique_ptr<RedisNotices> notices;
  BoardCache cache;

  RedisLink& First() { return shards.front()->link; }

  std::vector<RedisLink*> Links() {
    std::vector<RedisLink*> links;
    for (auto& s : shards) links.push_back(&s->link);
    return links;
  }

  // Each instance keeps its place in the list; a process given another list, or the
  // instances in another order, would look for players where they are not.
  void CheckPlaces() {
    for (std::size_t i = 0; i < shards.size(); ++i) {
      RedisLink& link = shards[i]->link;
      const std::string want = PlaceText(i, shards.size());
      const std::string key = prefix + ":place";
      std::string held = ReplyText(link.Command({"GET", key}).get());
      if (held.empty()) {
        // Players stored before places were kept were all on one instance.
        long long players = 0;
        IsInteger(link.Command({"ZCARD", prefix + ":board:world"}).get(), &players);
        held = players > 0 ? PlaceText(0, 1) : want;
        if (held == want) {
          link.Command({"SET", key, want, "NX"});
          held = ReplyText(link.Command({"GET", key}).get());
        }
      }
      if (held != want) {
        throw std::runtime_error("Redis at " + link.Name() + " holds part " + held + " of the players, but is listed as part " +
                                 want + ": give every server the same --redis list in the same order");
      }
    }
  }

  double RaceTie() const {
    const std::int64_t now = clock ? clock() : std::chrono::duration_cast<std::chrono::seconds>(
                                                   std::chrono::system_clock::now().time_since_epoch())
                                                   .count();
    const std::int64_t since = std::clamp<std::int64_t>(now - kRaceEpoch, 0, 4294967295);
    return static_cast<double>(4294967295 - since);
  }

  // --- posts -------------------------------------------------------------------------

  void SendLoop(Shard& shard) {
    NameThisThread("bw-redis-send");
    std::vector<PendingPost> batch;
    RedisContext connection;
    while (shard.posts.Take(batch, kMaxBatch)) {
      std::exception_ptr error;
      try {
        if (!connection) connection = shard.link.Connect();
        SendBatch(connection.get(), batch);
      } catch (...) {
        error = std::current_exception();
        if (connection && Broken(connection.get())) connection.reset();
      }
      PostQueue::Finish(batch, error);
    }
  }

  void SendBatch(redisContext* c, const std::vector<PendingPost>& batch) {
    std::vector<std::string> args;
    args.reserve(2 + 8 * batch.size());
    char tie[32];
    std::snprintf(tie, sizeof tie, "%.0f", RaceTie());
    args.insert(args.end(), {prefix, tie});
    for (const PendingPost& pending : batch) {
      const ScorePost& s = pending.post;
      args.insert(args.end(), {s.id, s.name, s.avatar, s.country, std::to_string(s.score),
                               std::to_string(s.win), std::to_string(s.lose), std::to_string(s.fail)});
    }
    ThrowOnError(RunScript(c, postScript, args));
    // Redis answers a command only in a later turn than the one that ran the script, and by
    // the end of that turn it has written the script's notice to every subscriber. So once
    // this answer is back, every process's notice socket holds the notice, and a board read
    // there after our "Done" finds it. (Sent with the script, it would share its turn.)
    ThrowOnError(Send(c, {"PING"}));
    // Before any answer goes out, so this process never serves a board older than it.
    notices->Moved();
  }

  // The instances' own versions, when notices are down: every post moves its instance's on.
  std::uint64_t SharedVersion() {
    std::uint64_t sum = 0;
    for (auto& s : shards) {
      std::string v = ReplyText(s->link.Command({"GET", prefix + ":version"}).get());
      if (!v.empty()) sum += std::stoull(v);
    }
    return sum | (std::uint64_t{1} << 63);
  }

  std::string OffersKey(OfferKind kind) const {
    return prefix + (kind == OfferKind::Missions ? ":offers:missions" : ":offers:challenge");
  }
};

RedisScoreStore::RedisScoreStore(std::vector<ListenAddress> instances, std::string prefix,
                                 std::function<std::int64_t()> unixClock)
    : impl_(std::make_unique<Impl>()) {
  if (instances.empty()) throw std::runtime_error("no Redis instance given");
  impl_->prefix = std::move(prefix);
  impl_->clock = std::move(unixClock);
  for (auto& a : instances) impl_->shards.push_back(std::make_unique<Impl::Shard>(std::move(a)));
  impl_->CheckPlaces();
  for (auto& s : impl_->shards) s->link.Load(impl_->postScript);
  impl_->boards = std::make_unique<RedisBoards>(impl_->Links(), impl_->prefix);
  impl_->notices = std::make_unique<RedisNotices>(impl_->Links(), impl_->prefix + ":posted");
  // The first process to start fills the offers; an operator who empties a list keeps it empty.
  RedisReply seeded = impl_->First().Command({"SET", impl_->prefix + ":offers-seeded", "1", "NX"});
  if (ReplyText(seeded.get()) == "OK") {
    for (OfferKind kind : {OfferKind::Missions, OfferKind::Challenge}) ReplaceOffers(kind, DefaultOffers(kind));
  }
  // Last, so a constructor that throws leaves no thread behind.
  for (auto& s : impl_->shards) s->sender = std::thread([this, shard = s.get()] { impl_->SendLoop(*shard); });
}

RedisScoreStore::~RedisScoreStore() {
  for (auto& s : impl_->shards) s->posts.Stop();
  for (auto& s : impl_->shards) s->sender.join();
}

void RedisScoreStore::PostAsync(ScorePost post, PostDone done) {
  auto& shard = *impl_->shards[ShardOf(post.id, impl_->shards.size())];
  shard.posts.Submit(std::move(post), std::move(done));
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
  auto local = impl_->notices->LocalVersion(false);
  if (!local) return std::nullopt;
  return impl_->cache.Find(query, CacheVersion(*local));
}

std::vector<BoardRow> RedisScoreStore::Board(const BoardQuery& query) {
  auto local = impl_->notices->LocalVersion(true);
  // Without notices, one GET an instance tells whether a board read before is still current.
  const std::uint64_t version = local ? CacheVersion(*local) : impl_->SharedVersion();
  if (auto cached = impl_->cache.Find(query, version)) return *cached;
  if (local) impl_->boards->Watch();
  auto rows = impl_->boards->Read(query);
  // Read after `version` was taken, so these rows are at least that new.
  impl_->cache.Keep(query, version, rows);
  return rows;
}

std::int64_t RedisScoreStore::PlayerCount() {
  std::int64_t total = 0;
  for (auto& s : impl_->shards) {
    long long n = 0;
    if (IsInteger(s->link.Command({"ZCARD", impl_->prefix + ":board:world"}).get(), &n)) total += n;
  }
  return total;
}

std::vector<std::string> RedisScoreStore::Countries() {
  std::set<std::string> out;
  for (auto& s : impl_->shards) {
    RedisReply r = s->link.Command({"SMEMBERS", impl_->prefix + ":countries"});
    for (std::size_t i = 0; i < Elements(r.get()); ++i) {
      std::string c = ReplyText(Element(r.get(), i));
      if (out.count(c)) continue;
      long long n = 0;
      if (IsInteger(s->link.Command({"ZCARD", impl_->prefix + ":board:country:" + c}).get(), &n) && n > 0) {
        out.insert(c);
      }
    }
  }
  return {out.begin(), out.end()};
}

std::vector<std::string> RedisScoreStore::Offers(OfferKind kind) {
  RedisReply r = impl_->First().Command({"LRANGE", impl_->OffersKey(kind), "0", "-1"});
  std::vector<std::string> out;
  for (std::size_t i = 0; i < Elements(r.get()); ++i) out.push_back(ReplyText(Element(r.get(), i)));
  return out;
}

void RedisScoreStore::ReplaceOffers(OfferKind kind, const std::vector<std::string>& records) {
  std::vector<std::string> args{"EVAL", kReplaceScript, "1", impl_->OffersKey(kind)};
  args.insert(args.end(), records.begin(), records.end());
  impl_->First().Command(args);
}

}  // namespace bws
