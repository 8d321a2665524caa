#include "server/lib/RedisScoreStore.h"

#include "server/lib/BoardCache.h"
#include "server/lib/PostQueue.h"
#include "server/lib/RedisBoards.h"
#include "server/lib/RedisCluster.h"
#include "server/lib/RedisLink.h"
#include "server/lib/RedisNotices.h"
#include "server/lib/RedisSlots.h"
#include "server/lib/ThreadName.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "server/lib/Http.h"
#include "server/lib/Spin.h"

namespace bws {
namespace {

// Posts in one call, grouped by bucket: on a cluster one bucket a call, on one instance every
// bucket of a batch. KEYS: every key the call may write (each bucket's world and races boards,
// countries set, version and watched mark, each player's hash and country board), then the
// former countries asked for. ARGV: the notice channel, the races' tie-breaker, then for each
// bucket its key start and number of posts, then id, name, avatar, country, score, win, lose,
// fail for each of its posts.
//
// Every key the call writes is declared, so while its slot moves between masters Redis runs
// it whole on the node that holds all of those keys, or not at all (ASK, TRYAGAIN). Only a
// player's former country is not known beforehand: when that board is not declared the call
// writes nothing and answers with the keys to declare.
//
// One read and one write of the player's hash a post (the race counters are added here
// rather than by HINCRBY, one call each), and only the boards a post changes: an unimproved
// best in the same country leaves the world and country sets alone, and no races leave the
// races set alone. One version step a bucket, and one notice when a process has cached a
// board since the last one (see RedisBoards::Watch).
//
// On the races set a player's score is races won times 2^32 plus a tie-breaker that falls
// with time (so equal wins rank the earlier one first): a million players share a few win
// counts, and a sorted set compares the members' ids on every tie.
//
// Answers 1, or 2 when it published a notice (whose sender then waits for one more turn of
// Redis before it answers; see SendBatch).
const char* const kPostScript = R"lua(
local tie = tonumber(ARGV[2])
local declared = {}
for _, k in ipairs(KEYS) do declared[k] = true end
local groups = {}
local at = 3
while at <= #ARGV do
  local first = at + 2
  local last = first + 8 * tonumber(ARGV[at + 1]) - 1
  groups[#groups + 1] = {ARGV[at], first, last}
  at = last + 1
end
local players = {}
local missing = {}
for _, g in ipairs(groups) do
  local p = g[1]
  for i = g[2], g[3], 8 do
    local key = p .. ':player:' .. ARGV[i]
    if not players[key] then
      local old = redis.call('HMGET', key, 'best', 'country', 'win', 'lose', 'fail')
      players[key] = old
      if old[2] and old[2] ~= ARGV[i + 3] and not declared[p .. ':country:' .. old[2]] then
        missing[#missing + 1] = p .. ':country:' .. old[2]
      end
    end
  end
end
if #missing > 0 then return missing end
local notify = false
for _, g in ipairs(groups) do
  local p = g[1]
  for i = g[2], g[3], 8 do
    local id, country = ARGV[i], ARGV[i + 3]
    local key = p .. ':player:' .. id
    local old = players[key]
    local best = ARGV[i + 4]
    local improved = true
    if old[1] and tonumber(old[1]) >= tonumber(best) then
      best = old[1]
      improved = false
    end
    local moved = old[2] ~= country
    if old[2] and moved then
      redis.call('ZREM', p .. ':country:' .. old[2], id)
    end
    local dw, dl, df = tonumber(ARGV[i + 5]), tonumber(ARGV[i + 6]), tonumber(ARGV[i + 7])
    local win = (tonumber(old[3]) or 0) + dw
    local lose = (tonumber(old[4]) or 0) + dl
    local fail = (tonumber(old[5]) or 0) + df
    redis.call('HSET', key, 'name', ARGV[i + 1], 'avatar', ARGV[i + 2], 'country', country,
               'best', best, 'win', win, 'lose', lose, 'fail', fail)
    if improved or moved then
      redis.call('ZADD', p .. ':world', best, id)
      redis.call('ZADD', p .. ':country:' .. country, best, id)
    end
    if moved then redis.call('SADD', p .. ':countries', country) end
    if dw + dl + df > 0 then
      redis.call('ZADD', p .. ':races', string.format('%.0f', win * 4294967296 + tie), id)
    end
    players[key] = {best, country, win, lose, fail}
  end
  redis.call('INCR', p .. ':version')
  if redis.call('DEL', p .. ':watched') == 1 then notify = true end
end
if notify then
  redis.call('PUBLISH', ARGV[1], '1')
  return 2
end
return 1
)lua";

// A verdict on a player's score (ScoreStore::Judged). KEYS: the player's hash, the bucket's
// world, country (the player's country as read just before), verified sets, version and
// watched mark. ARGV: id, score, 1 verified or 0 rejected, the country read, the notice
// channel. Answers -1 when the player moved to another country meanwhile (read it again).
const char* const kJudgeScript = R"lua(
local h = redis.call('HMGET', KEYS[1], 'best', 'country', 'verified')
if not h[1] then return 0 end
if h[2] ~= ARGV[4] then return -1 end
local id, score = ARGV[1], tonumber(ARGV[2])
local best, verified = tonumber(h[1]), tonumber(h[3] or '-1')
local newBest, newVerified = best, verified
if ARGV[3] == '1' then
  if score > verified then newVerified = score end
  if score > best then newBest = score end
else
  if verified == score then newVerified = -1 end
  if best == score then newBest = newVerified end
end
if newBest == best and newVerified == verified then return 0 end
if newVerified ~= verified then
  if newVerified >= 0 then
    redis.call('HSET', KEYS[1], 'verified', newVerified)
    redis.call('ZADD', KEYS[4], newVerified, id)
  else
    redis.call('HDEL', KEYS[1], 'verified')
    redis.call('ZREM', KEYS[4], id)
  end
end
if newBest ~= best then
  redis.call('HSET', KEYS[1], 'best', newBest)
  if newBest >= 0 then
    redis.call('ZADD', KEYS[2], newBest, id)
    redis.call('ZADD', KEYS[3], newBest, id)
  else
    redis.call('ZREM', KEYS[2], id)
    redis.call('ZREM', KEYS[3], id)
  end
end
redis.call('INCR', KEYS[5])
if redis.call('DEL', KEYS[6]) == 1 then redis.call('PUBLISH', ARGV[5], '1') end
return 1
)lua";

// KEYS[1]: the list. ARGV: the records.
const char* const kReplaceScript = R"lua(
redis.call('DEL', KEYS[1])
for i = 1, #ARGV do redis.call('RPUSH', KEYS[1], ARGV[i]) end
return #ARGV
)lua";

// Posts that wait while a batch is in flight go out together in the next one.
constexpr std::size_t kMaxBatch = 1024;
// ReadSome: the socket stayed silent for its whole time-out.
constexpr long kSilent = -2;
// Connections for posts a master, of each event thread and of the pipes. A connection
// waiting for its replicas (WAIT) runs nothing more until they answer, so the next posts take
// another.
constexpr std::size_t kPipesPerMaster = 6;
// Each WAIT gives the replicas this long; it is sent again until the post's time is up.
constexpr int kWaitMs = 1000;
// Board reads and the operator's calls are tried again this long (a failover takes seconds).
constexpr auto kReadRetryFor = std::chrono::milliseconds(3000);
// A board kept from notices alone is read again after this long anyway, in case a notice
// went missing in a way the connection did not show; the slot map is learnt again as often.
constexpr auto kMaxBoardAge = std::chrono::seconds(1);
// Race posts are dated in seconds from here, which keeps the tie-breaker below 2^32 for
// a century.
constexpr std::int64_t kRaceEpoch = 1'767'225'600;  // 2026-01-01 UTC
// Written once into a store; a store laid out otherwise is refused.
constexpr const char* kLayout = "buckets 60";

}  // namespace

struct RedisScoreStore::Impl {
  // The posts of one call, grouped by bucket (one bucket on a cluster).
  struct Job {
    int bucket = 0;  // the first bucket: where the call goes
    std::vector<PendingPost> posts;
    std::vector<int> buckets;                  // of each post
    std::vector<std::string> formerCountries;  // their boards, to declare
    std::optional<ListenAddress> ask;
    bool body = false;
  };

  // What a connection for posts has written and not read the answers of yet, in the order
  // written.
  struct Flight {
    RedisContext* connection = nullptr;  // a pipe's: the connection it went out on
    std::vector<Job> jobs;
    bool scripts = true;  // one answer a job first; else the jobs are stored and wait for the tail
    enum class Tail { None, Wait, Ping } tail = Tail::None;
    std::chrono::steady_clock::time_point deadline;
  };

  // Posts take one of two ways to Redis. Those an event thread read go out from it at the
  // end of its round, on its own connections (LoopConn), whose answers it reads itself. Those
  // of any other thread (callers of the store that are not the server) go out at once on a
  // pipe: a connection to a master shared by such threads, written as one pipeline a call,
  // with a thread of its own that reads the answers and answers the posts. Posts that meet a
  // redirection, a failover or a lost connection go on to the retrying thread (SendBatch).
  struct Pipe {
    RedisLink* link = nullptr;
    std::mutex mutex;
    // Guarded by `mutex`; the reading thread alone reads the connection, the writers only
    // write to its socket. Made and replaced by the reading thread; one that failed stays
    // until its flights are taken.
    std::deque<RedisContext> connections;  // the last is the one written to
    bool live = false;                     // the last connection works
    std::atomic<bool> usable{false};       // `live`, for choosing a pipe without its lock
    std::deque<Flight> flights;
    bool stopping = false;
    std::atomic<std::size_t> busy{0};  // flights written and not yet done with
    std::thread reader;
  };

  RedisStoreOptions options;
  int waitReplicas = 0;
  std::unique_ptr<RedisCluster> cluster;
  std::vector<std::string> bucketKeys;
  std::string channel;  // of the notices
  RedisScript postScript{kPostScript};
  std::unique_ptr<RedisBoards> boards;
  std::unique_ptr<RedisNotices> notices;
  std::atomic<std::uint64_t> followed{0};  // the map generation the notices follow
  BoardCache cache;

  // Posts of other threads than the event threads, sent at once on the pipes.
  PostQueue gathered;
  std::mutex pipesMutex;
  std::map<RedisLink*, std::vector<std::unique_ptr<Pipe>>> pipes;  // guarded by pipesMutex
  bool stopping = false;                                          // guarded by pipesMutex
  // Posts the pipes could not store at once, sent by a thread that follows the cluster
  // through redirections and failovers.
  PostQueue retry;
  std::thread retrier;

  // --- commands ------------------------------------------------------------------------

  RedisReply Call(const std::string& key, std::vector<std::string> args) {
    std::vector<RedisCall> calls{RedisCall{KeySlot(key), std::move(args), nullptr}};
    RedisReply r = std::move(cluster->Run(std::move(calls), kReadRetryFor).front());
    ThrowOnError(r);
    return r;
  }

  std::vector<RedisReply> OnEachBucket(const std::function<std::vector<std::string>(const std::string&)>& args) {
    std::vector<RedisCall> calls;
    for (int b = 0; b < kBuckets; ++b)
      calls.push_back(RedisCall{BucketSlot(b), args(bucketKeys[static_cast<std::size_t>(b)]), nullptr});
    auto replies = cluster->Run(std::move(calls), kReadRetryFor);
    for (const auto& r : replies) ThrowOnError(r);
    return replies;
  }

  // A store written by the older layout (one set a board, no buckets) or with another number
  // of buckets would be read wrong.
  void CheckLayout() {
    const std::string key = options.prefix + ":layout";
    std::string held = ReplyText(Call(key, {"GET", key}).get());
    if (held.empty()) {
      const std::string old = options.prefix + ":board:world";
      long long players = 0;
      if (IsInteger(Call(old, {"ZCARD", old}).get(), &players) && players > 0) {
        throw std::runtime_error("Redis holds players in the layout without buckets (" + old +
                                 "), which this server no longer reads");
      }
      Call(key, {"SET", key, kLayout, "NX"});
      held = ReplyText(Call(key, {"GET", key}).get());
    }
    if (held != kLayout) {
      throw std::runtime_error("Redis holds the players laid out as \"" + held + "\" under " + key +
                               ", this server reads \"" + kLayout + "\"");
    }
  }

  void LoadScript() {
    std::string problem = "no master";
    for (RedisLink* m : cluster->Masters()) {
      try {
        m->Load(postScript);
      } catch (const std::exception& e) {
        problem = e.what();  // that master gets the text when it says it lacks the script
      }
    }
    if (postScript.sha.empty()) throw std::runtime_error("cannot load the post script: " + problem);
  }

  // Subscribes on masters that serve slots since the last look, and learns the map again
  // now and then: a failover or a moved slot that no command of ours ran into yet.
  void FollowMasters() {
    try {
      cluster->Refresh(std::chrono::duration_cast<std::chrono::milliseconds>(kMaxBoardAge));
    } catch (const std::exception&) {
      // The board read that follows fails on its own if Redis is gone.
    }
    const std::uint64_t gen = cluster->Generation();
    if (followed.exchange(gen) != gen) notices->Follow(cluster->Masters());
  }

  double RaceTie() const {
    const std::int64_t now =
        options.unixClock
            ? options.unixClock()
            : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    const std::int64_t since = std::clamp<std::int64_t>(now - kRaceEpoch, 0, 4294967295);
    return static_cast<double>(4294967295 - since);
  }

  // --- pipes ---------------------------------------------------------------------------

  // A pipe of `link` to write to: one without flights, else the least busy, and then a new
  // one is started for the rounds to come while there may be more. Null while none has a
  // working connection.
  Pipe* PipeFor(RedisLink* link) {
    std::lock_guard lock(pipesMutex);
    if (stopping) return nullptr;
    auto& list = pipes[link];
    Pipe* best = nullptr;
    std::size_t least = SIZE_MAX;
    for (auto& p : list) {
      if (!p->usable.load(std::memory_order_acquire)) continue;
      const std::size_t busy = p->busy.load(std::memory_order_acquire);
      if (busy < least) {
        least = busy;
        best = p.get();
      }
    }
    if ((!best || least > 0) && list.size() < kPipesPerMaster) {
      // Its thread connects; until it has, this round goes to the least busy one.
      auto pipe = std::make_unique<Pipe>();
      pipe->link = link;
      Pipe* made = pipe.get();
      pipe->reader = std::thread([this, made] { ReadLoop(*made); });
      list.push_back(std::move(pipe));
    }
    return best;
  }

  // Writes `jobs` to `pipe` as one pipeline; false when it has no working connection (the
  // jobs are then left as they were).
  bool Write(Pipe& pipe, std::vector<Job>& jobs, const std::string& tie) {
    std::string text;
    for (const Job& job : jobs) AppendCommandText(text, ScriptCall(job, tie));
    Flight flight;
    flight.tail = waitReplicas > 0 ? Flight::Tail::Wait : Flight::Tail::None;
    if (waitReplicas > 0) AppendCommandText(text, WaitCall());
    flight.deadline = std::chrono::steady_clock::now() + options.postRetryFor;
    std::unique_lock lock(pipe.mutex);
    if (!pipe.live) return false;
    flight.connection = &pipe.connections.back();
    flight.jobs = std::move(jobs);
    pipe.flights.push_back(std::move(flight));
    pipe.busy.fetch_add(1, std::memory_order_release);
    // One that fails ends the connection: its reader finds that and sends its flights again.
    if (!WriteAll(pipe.connections.back().get(), text)) {
      pipe.live = false;
      pipe.usable.store(false, std::memory_order_release);
      ShutDown(pipe.connections.back().get());
    }
    return true;
  }

  // Stored posts that wait only for a tail (WAIT or PING) on the connection their scripts
  // went out on; false (and `jobs` left) when that connection has failed.
  bool WriteTail(Pipe& pipe, RedisContext* connection, std::vector<Job>& jobs,
                 std::chrono::steady_clock::time_point deadline, Flight::Tail tail) {
    std::string text;
    AppendCommandText(text, tail == Flight::Tail::Wait ? WaitCall() : std::vector<std::string>{"PING"});
    std::lock_guard lock(pipe.mutex);
    if (!pipe.live || connection != &pipe.connections.back()) return false;
    Flight flight;
    flight.connection = connection;
    flight.jobs = std::move(jobs);
    flight.scripts = false;
    flight.tail = tail;
    flight.deadline = deadline;
    pipe.flights.push_back(std::move(flight));
    pipe.busy.fetch_add(1, std::memory_order_release);
    if (!WriteAll(connection->get(), text)) {
      pipe.live = false;
      pipe.usable.store(false, std::memory_order_release);
      ShutDown(connection->get());
    }
    return true;
  }

  std::vector<std::string> WaitCall() const {
    return {"WAIT", std::to_string(waitReplicas), std::to_string(kWaitMs)};
  }

  // The next answer on `c`, looking again a short while before it sleeps on the socket.
  static RedisReply NextReply(redisContext* c) {
    for (;;) {
      if (RedisReply r = BufferedReply(c)) return r;
      long got = 0;
      LookAgain([&] { return (got = ReadSome(c, false)) != 0; });
      if (got == 0) got = ReadSome(c, true);
      if (got < 0) throw std::runtime_error(got == kSilent ? "no answer in time" : "the connection failed");
    }
  }

  void ReadLoop(Pipe& pipe) {
    NameThisThread("bw-redis-read");
    RedisBackoff backoff;
    for (;;) {
      std::unique_lock lock(pipe.mutex);
      if (pipe.stopping && pipe.flights.empty()) return;
      if (!pipe.live && pipe.flights.empty()) {
        // Connecting here keeps an unreachable node's waits off the event threads.
        pipe.connections.clear();
        lock.unlock();
        RedisContext c;
        try {
          c = pipe.link->Connect();
        } catch (const std::exception&) {
          backoff.Pause();
          continue;
        }
        lock.lock();
        if (pipe.stopping) return;
        pipe.connections.push_back(std::move(c));
        pipe.live = true;
        pipe.usable.store(true, std::memory_order_release);
        backoff = RedisBackoff();
      }
      if (pipe.flights.empty()) {
        // Sleeps on the socket itself: the first answer wakes this thread, so a writer never
        // has to (a flight is listed before it is written).
        redisContext* c = pipe.connections.back().get();
        lock.unlock();
        long got = 0;
        LookAgain([&] { return (got = ReadSome(c, false)) != 0; });
        if (got == 0) {
          SleepingLooker asleep;
          got = ReadSome(c, true);
        }
        lock.lock();
        if (got == kSilent) continue;
        if (got < 0 || pipe.flights.empty()) {
          // Failed or ended (the store stopping shuts it), or spoke unasked: the flights on
          // it, if any, find that when they read.
          if (!pipe.connections.empty() && c == pipe.connections.back().get()) {
            pipe.live = false;
            pipe.usable.store(false, std::memory_order_release);
          }
          if (pipe.flights.empty()) continue;
        }
      }
      Flight flight = std::move(pipe.flights.front());
      pipe.flights.pop_front();
      lock.unlock();
      ReadFlight(pipe, flight);
      pipe.busy.fetch_sub(1, std::memory_order_release);
    }
  }

  // The answers of one flight, taken by `next`: the stored posts answered, or sent on with
  // their tail by `writeTail` (false when it could not), the others put into `again` for
  // the retrying thread. When `next` throws (the connection failed), what was not confirmed
  // is put into `again` too and the exception goes on.
  using NextAnswer = std::function<RedisReply()>;
  using TailWriter = std::function<bool(std::vector<Job>&, Flight::Tail)>;
  void Settle(RedisLink& link, Flight& flight, const NextAnswer& next, const TailWriter& writeTail,
              std::vector<Job>& again) {
    std::vector<Job> stored;
    bool notified = false;
    std::size_t read = 0;
    try {
      if (flight.scripts) {
        for (; read < flight.jobs.size(); ++read) {
          Job& job = flight.jobs[read];
          RedisReply r = next();
          if (!IsError(r.get()) && !IsArray(r.get())) {
            long long answer = 0;
            if (IsInteger(r.get(), &answer) && answer == 2) notified = true;
            stored.push_back(std::move(job));
            continue;
          }
          // Former countries to declare, a redirection, a wait: the retrying thread's work.
          if (IsError(r.get())) {
            const std::string error = ErrorText(r.get());
            const RedisRedirect redirect = ReadRedirect(error, link.Address());
            if (redirect.kind == RedisRedirect::Kind::None) {
              Fail(job, error);
              continue;
            }
            if (redirect.kind == RedisRedirect::Kind::Moved) cluster->Moved(redirect.slot, redirect.to);
          }
          again.push_back(std::move(job));
        }
      } else {
        stored = std::move(flight.jobs);
        flight.jobs.clear();
      }
      bool durable = !stored.empty();
      if (flight.tail == Flight::Tail::Wait) {
        RedisReply r = next();
        long long held = 0;
        if (IsInteger(r.get(), &held)) {
          if (held < waitReplicas && !stored.empty()) {
            durable = false;
            if (std::chrono::steady_clock::now() >= flight.deadline) {
              for (Job& job : stored) Fail(job, "no replica of " + link.Name() + " acknowledged the post");
            } else if (!writeTail(stored, Flight::Tail::Wait)) {
              for (Job& job : stored) again.push_back(std::move(job));
            }
            stored.clear();
          }
        } else {
          // The node stopped being a master under the wait: the posts may not have reached
          // the one that took over, so they go again.
          durable = false;
          for (Job& job : stored) again.push_back(std::move(job));
          stored.clear();
        }
      } else if (flight.tail == Flight::Tail::Ping) {
        ThrowOnError(next());
      } else if (notified) {
        // See SendBatch: a notice went out, and every subscriber holds it once Redis has
        // answered one more command.
        durable = false;
        if (!writeTail(stored, Flight::Tail::Ping)) {
          for (Job& job : stored) again.push_back(std::move(job));
        }
        stored.clear();
      }
      if (durable) Answer(stored);
    } catch (const std::exception&) {
      for (Job& job : stored) again.push_back(std::move(job));
      for (; read < flight.jobs.size(); ++read) again.push_back(std::move(flight.jobs[read]));
      throw;
    }
  }

  void Retry(std::vector<Job>& jobs) {
    for (Job& job : jobs) {
      for (PendingPost& p : job.posts) retry.Submit(std::move(p.post), std::move(p.done));
    }
    jobs.clear();
  }

  // A pipe's flight, read on its own thread.
  void ReadFlight(Pipe& pipe, Flight& flight) {
    redisContext* c = flight.connection->get();
    std::vector<Job> again;
    try {
      Settle(
          *pipe.link, flight, [c] { return NextReply(c); },
          [&](std::vector<Job>& jobs, Flight::Tail tail) {
            return WriteTail(pipe, flight.connection, jobs, flight.deadline, tail);
          },
          again);
    } catch (const std::exception&) {
      // The connection is gone: what it had not confirmed goes again, and so do the flights
      // behind this one on it.
      std::deque<Flight> behind;
      {
        std::lock_guard lock(pipe.mutex);
        if (!pipe.connections.empty() && flight.connection == &pipe.connections.back()) {
          pipe.live = false;
          pipe.usable.store(false, std::memory_order_release);
        }
        while (!pipe.flights.empty() && pipe.flights.front().connection == flight.connection) {
          behind.push_back(std::move(pipe.flights.front()));
          pipe.flights.pop_front();
        }
      }
      for (Flight& f : behind) {
        for (Job& job : f.jobs) again.push_back(std::move(job));
        pipe.busy.fetch_sub(1, std::memory_order_release);
      }
    }
    Retry(again);
  }

  // --- an event thread's own connections ---------------------------------------------------

  // Answers a flight waits for.
  static std::size_t Needed(const Flight& flight) {
    return (flight.scripts ? flight.jobs.size() : 0) + (flight.tail != Flight::Tail::None ? 1 : 0);
  }

  // The posts of its rounds that an event thread writes to `link` on a connection of its
  // own, whose answers it reads itself between its requests: no other thread is woken on a
  // post's way. Only that thread touches it (and the store's end, once the server stopped).
  struct LoopPosts;
  struct LoopConn {
    LoopPosts* owner = nullptr;
    RedisLink* link = nullptr;
    RedisContext connection;
    std::unique_ptr<SocketWatch> watch;
    std::deque<Flight> flights;
    std::deque<RedisReply> answers;  // read, not yet taken by their flight
    bool dead = false;
  };
  struct LoopPosts {
    Impl* store = nullptr;
    std::vector<PendingPost> waiting;  // read in this round
    std::map<RedisLink*, std::vector<std::unique_ptr<LoopConn>>> links;
    // Posts for a master that has this thread's flight already: they go together once its
    // answers are in.
    std::map<RedisLink*, std::vector<PendingPost>> held;
    std::chrono::steady_clock::time_point connectAgainAt{};  // after a connection failed to open
  };
  const std::uint64_t storeId = NextStoreId();
  std::mutex loopPostsMutex;
  std::vector<std::unique_ptr<LoopPosts>> loopPosts;  // guarded by loopPostsMutex

  static std::uint64_t NextStoreId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
  }

  LoopPosts& ThisLoopsPosts() {
    // By the store's own number: a later store may be given the same address.
    thread_local std::vector<std::pair<std::uint64_t, LoopPosts*>> mine;
    for (const auto& [id, posts] : mine) {
      if (id == storeId) return *posts;
    }
    auto made = std::make_unique<LoopPosts>();
    made->store = this;
    LoopPosts* posts = made.get();
    {
      std::lock_guard lock(loopPostsMutex);
      loopPosts.push_back(std::move(made));
    }
    mine.emplace_back(storeId, posts);
    return *posts;
  }

  // On an event thread: `jobs` to `link` on one of this thread's connections, or held for
  // the next flight; false (and the jobs left) when no connection could be opened.
  //
  // Without replicas to wait for, a master has one flight at a time of each event thread:
  // under load the posts of several rounds then go in one pipeline (on one instance in one
  // script call), so Redis spends less a post and Redis and this thread are woken once for
  // all of them. With replicas, a flight takes the replica's round trip too (WAIT), and a
  // connection runs nothing more meanwhile: the next round's posts go out at once on
  // another connection, up to kPipesPerMaster (held pipelines cost more there than the
  // extra WAITs).
  bool LoopWrite(RedisLink* link, std::vector<Job>& jobs, const std::string& tie) {
    LoopPosts& mine = ThisLoopsPosts();
    auto& list = mine.links[link];
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& c) { return c->dead && c->flights.empty(); }),
               list.end());
    LoopConn* best = nullptr;
    for (auto& c : list) {
      if (!c->dead && (!best || c->flights.size() < best->flights.size())) best = c.get();
    }
    if (best && !best->flights.empty() && waitReplicas == 0) {
      auto& held = mine.held[link];
      for (Job& job : jobs) {
        for (PendingPost& p : job.posts) held.push_back(std::move(p));
      }
      jobs.clear();
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if ((!best || !best->flights.empty()) && list.size() < kPipesPerMaster && now >= mine.connectAgainAt) {
      auto made = std::make_unique<LoopConn>();
      made->owner = &mine;
      made->link = link;
      try {
        made->connection = link->Connect();
        LoopConn* conn = made.get();
        made->watch = WatchReadable(SocketOf(made->connection.get()), [this, conn] { return OnReadable(*conn); });
        if (made->watch) {
          best = made.get();
          list.push_back(std::move(made));
        }
      } catch (const std::exception&) {
        // Not again for a while: an event thread must not keep waiting on a node that is gone.
        mine.connectAgainAt = now + kMaxBoardAge;
      }
    }
    if (!best) return false;
    std::string text;
    for (const Job& job : jobs) AppendCommandText(text, ScriptCall(job, tie));
    Flight flight;
    flight.tail = waitReplicas > 0 ? Flight::Tail::Wait : Flight::Tail::None;
    if (waitReplicas > 0) AppendCommandText(text, WaitCall());
    flight.deadline = now + options.postRetryFor;
    flight.jobs = std::move(jobs);
    best->flights.push_back(std::move(flight));
    // One that fails ends the connection, and the watch then finds it ended.
    if (!WriteAll(best->connection.get(), text)) ShutDown(best->connection.get());
    return true;
  }

  bool LoopWriteTail(LoopConn& conn, std::vector<Job>& jobs, std::chrono::steady_clock::time_point deadline,
                     Flight::Tail tail) {
    if (conn.dead) return false;
    std::string text;
    AppendCommandText(text, tail == Flight::Tail::Wait ? WaitCall() : std::vector<std::string>{"PING"});
    Flight flight;
    flight.jobs = std::move(jobs);
    flight.scripts = false;
    flight.tail = tail;
    flight.deadline = deadline;
    conn.flights.push_back(std::move(flight));
    if (!WriteAll(conn.connection.get(), text)) ShutDown(conn.connection.get());
    return true;
  }

  // Settles the flights whose answers are all in; false once the connection is done with.
  bool SettleReady(LoopConn& conn, bool failed) {
    redisContext* c = conn.connection.get();
    try {
      while (RedisReply r = BufferedReply(c)) conn.answers.push_back(std::move(r));
    } catch (const std::exception&) {
      failed = true;
    }
    std::vector<Job> again;
    while (!conn.flights.empty() && Needed(conn.flights.front()) <= conn.answers.size()) {
      Flight flight = std::move(conn.flights.front());
      conn.flights.pop_front();
      try {
        Settle(
            *conn.link, flight,
            [&conn] {
              RedisReply r = std::move(conn.answers.front());
              conn.answers.pop_front();
              return r;
            },
            [&](std::vector<Job>& jobs, Flight::Tail tail) {
              return LoopWriteTail(conn, jobs, flight.deadline, tail);
            },
            again);
      } catch (const std::exception&) {
        failed = true;  // a PING refused: the node is not serving
        break;
      }
    }
    if (failed) {
      // What it had not confirmed goes again.
      conn.dead = true;
      for (Flight& f : conn.flights) {
        for (Job& job : f.jobs) again.push_back(std::move(job));
      }
      conn.flights.clear();
      conn.answers.clear();
      ShutDown(c);
    }
    Retry(again);
    return !failed;
  }

  bool OnReadable(LoopConn& conn) {
    long got = 0;
    while ((got = ReadSome(conn.connection.get(), false)) > 0) {
    }
    const bool open = SettleReady(conn, got < 0);
    if (conn.flights.empty()) SendHeld(*conn.owner, conn.link);
    return open;
  }

  // What waited for this thread's last flight at `link`, on its way now.
  void SendHeld(LoopPosts& mine, RedisLink* link) {
    auto at = mine.held.find(link);
    if (at == mine.held.end() || at->second.empty()) return;
    std::vector<PendingPost> batch;
    batch.swap(at->second);
    std::vector<Job> jobs = Jobs(batch);
    char tie[32];
    std::snprintf(tie, sizeof tie, "%.0f", RaceTie());
    if (!LoopWrite(link, jobs, tie)) Retry(jobs);
  }

  // At the store's end, once no event thread runs: the answers still to come, waited for.
  void DrainLoopPosts() {
    std::lock_guard lock(loopPostsMutex);
    for (auto& posts : loopPosts) {
      for (auto& [link, list] : posts->links) {
        for (auto& conn : list) {
          while (!conn->dead && !conn->flights.empty()) {
            const bool failed = ReadSome(conn->connection.get(), true) < 0;
            SettleReady(*conn, failed);
          }
          conn->watch.reset();
        }
      }
      for (auto& [link, held] : posts->held) {
        for (PendingPost& p : held) retry.Submit(std::move(p.post), std::move(p.done));
      }
    }
    loopPosts.clear();
  }

  void Answer(std::vector<Job>& stored) {
    // Before any answer goes out, so this process never serves a board older than it.
    notices->Moved();
    AnswerBatch together;
    for (Job& job : stored) PostQueue::Finish(job.posts, nullptr);
  }

  // Posts of other threads than the event threads, gathered so far: one pipeline a master.
  void SendGathered() {
    std::vector<PendingPost> batch;
    for (;;) {
      gathered.TakeNow(batch, kMaxBatch);
      if (batch.empty()) return;
      SendPosts(batch, false);
    }
  }

  // At the end of an event thread's round: the posts it read in it, on its own connections.
  void SendMine(LoopPosts& mine) {
    std::vector<PendingPost> batch;
    while (!mine.waiting.empty()) {
      if (mine.waiting.size() <= kMaxBatch) {
        batch.swap(mine.waiting);
      } else {
        batch.assign(std::make_move_iterator(mine.waiting.begin()),
                     std::make_move_iterator(mine.waiting.begin() + kMaxBatch));
        mine.waiting.erase(mine.waiting.begin(), mine.waiting.begin() + kMaxBatch);
      }
      SendPosts(batch, true);
      batch.clear();
    }
  }

  void SendPosts(std::vector<PendingPost>& batch, bool eventThread) {
    std::vector<Job> jobs = Jobs(batch);
    char tie[32];
    std::snprintf(tie, sizeof tie, "%.0f", RaceTie());
    std::vector<std::pair<RedisLink*, std::vector<Job>>> byLink;
    std::vector<Job> unsent;
    for (Job& job : jobs) {
      RedisLink* link = cluster->NodeFor(BucketSlot(job.bucket));
      if (!link) {
        unsent.push_back(std::move(job));
        continue;
      }
      auto at = std::find_if(byLink.begin(), byLink.end(), [&](const auto& x) { return x.first == link; });
      if (at == byLink.end()) at = byLink.insert(byLink.end(), {link, {}});
      at->second.push_back(std::move(job));
    }
    for (auto& [link, list] : byLink) {
      if (eventThread) {
        if (!LoopWrite(link, list, tie)) unsent.insert(unsent.end(), std::make_move_iterator(list.begin()),
                                                       std::make_move_iterator(list.end()));
        continue;
      }
      Pipe* pipe = PipeFor(link);
      if (!pipe || !Write(*pipe, list, tie)) {
        for (Job& job : list) unsent.push_back(std::move(job));
      }
    }
    Retry(unsent);
  }

  void RetryLoop() {
    NameThisThread("bw-redis-retry");
    std::vector<PendingPost> batch;
    while (retry.Take(batch, kMaxBatch)) SendBatch(batch);
  }

  // --- posts -----------------------------------------------------------------------------

  std::vector<std::string> ScriptCall(const Job& job, const std::string& tie) const {
    std::vector<std::string> keys;
    std::unordered_set<std::string> named;
    auto declare = [&](std::string key) {
      if (named.insert(key).second) keys.push_back(std::move(key));
    };
    std::vector<std::string> argv{channel, tie};
    argv.reserve(2 + 10 * job.posts.size());
    for (std::size_t i = 0; i < job.posts.size(); ++i) {
      const std::string& base = bucketKeys[static_cast<std::size_t>(job.buckets[i])];
      if (i == 0 || job.buckets[i] != job.buckets[i - 1]) {
        for (const char* k : {":world", ":races", ":countries", ":version", ":watched"}) declare(base + k);
        std::size_t n = i;
        while (n < job.posts.size() && job.buckets[n] == job.buckets[i]) ++n;
        argv.push_back(base);
        argv.push_back(std::to_string(n - i));
      }
      const ScorePost& s = job.posts[i].post;
      declare(base + ":player:" + s.id);
      declare(base + ":country:" + s.country);
      argv.insert(argv.end(), {s.id, s.name, s.avatar, s.country, std::to_string(s.score), std::to_string(s.win),
                               std::to_string(s.lose), std::to_string(s.fail)});
    }
    for (const std::string& k : job.formerCountries) declare(k);
    std::vector<std::string> args;
    args.reserve(3 + keys.size() + argv.size());
    args.push_back(job.body ? "EVAL" : "EVALSHA");
    args.push_back(job.body ? postScript.body : postScript.sha);
    args.push_back(std::to_string(keys.size()));
    std::move(keys.begin(), keys.end(), std::back_inserter(args));
    std::move(argv.begin(), argv.end(), std::back_inserter(args));
    return args;
  }

  static void Fail(Job& job, const std::string& why) {
    PostQueue::Finish(job.posts, std::make_exception_ptr(std::runtime_error("Redis: " + why)));
  }

  // Sends the batch bucket by bucket, one pipeline a master, and answers each bucket's posts
  // once they are stored (and held by a replica when asked); redirections and failovers are
  // followed until the posts' time is up.
  // The batch's calls: by bucket, each bucket's posts in the order they came. A cluster runs
  // a script on one slot, so a call a bucket; one instance takes them all in one.
  std::vector<Job> Jobs(std::vector<PendingPost>& batch) const {
    std::vector<Job> jobs;
    std::vector<std::pair<int, std::size_t>> order;
    for (std::size_t i = 0; i < batch.size(); ++i) order.emplace_back(BucketOf(batch[i].post.id), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [bucket, i] : order) {
      if (jobs.empty() || (cluster->IsCluster() && jobs.back().bucket != bucket)) {
        jobs.push_back(Job{});
        jobs.back().bucket = bucket;
      }
      jobs.back().posts.push_back(std::move(batch[i]));
      jobs.back().buckets.push_back(bucket);
    }
    batch.clear();
    return jobs;
  }

  void SendBatch(std::vector<PendingPost>& batch) {
    std::vector<Job> jobs = Jobs(batch);
    char tie[32];
    std::snprintf(tie, sizeof tie, "%.0f", RaceTie());
    const auto deadline = std::chrono::steady_clock::now() + options.postRetryFor;
    std::vector<Job*> todo;
    for (Job& j : jobs) todo.push_back(&j);
    RedisBackoff backoff;
    int rounds = 0;
    std::string problem;
    while (!todo.empty()) {
      struct Group {
        RedisLink* link = nullptr;
        RedisContext connection;
        std::vector<Job*> jobs;
      };
      std::vector<Group> groups;
      std::vector<Job*> again;
      bool pause = false, refresh = false;
      for (Job* job : todo) {
        RedisLink* link = job->ask ? &cluster->Node(*job->ask) : cluster->NodeFor(BucketSlot(job->bucket));
        if (!link) {
          problem = "no node serves bucket " + BucketTag(job->bucket);
          again.push_back(job);
          pause = refresh = true;
          continue;
        }
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.link == link; });
        if (g == groups.end()) {
          groups.push_back(Group{link, nullptr, {}});
          g = groups.end() - 1;
        }
        g->jobs.push_back(job);
      }
      for (Group& g : groups) {
        try {
          g.connection = g.link->Take();
          for (Job* job : g.jobs) {
            if (job->ask) Append(g.connection.get(), {"ASKING"});
            Append(g.connection.get(), ScriptCall(*job, tie));
          }
          // WAIT's answer comes in a later turn than the scripts ran in, by which time Redis has
          // written their notices to every subscriber.
          if (waitReplicas > 0)
            Append(g.connection.get(), {"WAIT", std::to_string(waitReplicas), std::to_string(kWaitMs)});
          Flush(g.connection.get());
        } catch (const std::exception& e) {
          problem = g.link->Name() + ": " + e.what();
          g.connection.reset();
        }
      }
      for (Group& g : groups) {
        std::size_t read = 0;
        std::vector<Job*> stored;
        bool notified = false;
        try {
          if (!g.connection) throw std::runtime_error(problem);
          for (; read < g.jobs.size(); ++read) {
            Job& job = *g.jobs[read];
            if (job.ask) ReadReply(g.connection.get());
            RedisReply r = ReadReply(g.connection.get());
            job.ask.reset();
            if (!IsError(r.get())) {
              if (IsArray(r.get())) {
                // Former countries' boards to declare; nothing was written.
                for (std::size_t i = 0; i < Elements(r.get()); ++i)
                  job.formerCountries.push_back(ReplyText(Element(r.get(), i)));
                again.push_back(&job);
              } else {
                long long answer = 0;
                if (IsInteger(r.get(), &answer) && answer == 2) notified = true;
                stored.push_back(&job);
              }
              continue;
            }
            const std::string error = ErrorText(r.get());
            const RedisRedirect redirect = ReadRedirect(error, g.link->Address());
            using Kind = RedisRedirect::Kind;
            switch (redirect.kind) {
              case Kind::None:
                Fail(job, error);
                continue;
              case Kind::Moved:
                cluster->Moved(redirect.slot, redirect.to);
                refresh = true;  // more slots have likely moved with it
                break;
              case Kind::Ask:
                cluster->counts().asked.fetch_add(1);
                job.ask = redirect.to;
                break;
              case Kind::TryAgain:
                cluster->counts().waited.fetch_add(1);
                pause = true;
                break;
              case Kind::Down:
                cluster->counts().waited.fetch_add(1);
                pause = refresh = true;
                break;
              case Kind::NoScript:
                job.body = true;
                break;
            }
            problem = g.link->Name() + ": " + error;
            again.push_back(&job);
          }
          bool durable = true;
          if (waitReplicas > 0) {
            RedisReply r = ReadReply(g.connection.get());
            long long held = 0;
            while (!stored.empty() && IsInteger(r.get(), &held) && held < waitReplicas &&
                   std::chrono::steady_clock::now() < deadline) {
              r = Send(g.connection.get(), {"WAIT", std::to_string(waitReplicas), std::to_string(kWaitMs)});
            }
            if (!stored.empty() && !(IsInteger(r.get(), &held) && held >= waitReplicas)) {
              durable = false;
              if (IsInteger(r.get())) {
                for (Job* job : stored) Fail(*job, "no replica of " + g.link->Name() + " acknowledged the post");
              } else {
                // The node stopped being a master under the wait: the posts may not have
                // reached the one that took over, so they go again.
                problem = g.link->Name() + ": " + ErrorText(r.get());
                again.insert(again.end(), stored.begin(), stored.end());
                pause = refresh = true;
              }
              stored.clear();
            }
          } else if (notified) {
            // Redis answers a command only in a later turn than the one that ran the script,
            // and by the end of that turn it has written the script's notice to every
            // subscriber. So once this answer is back, every process's notice socket at this
            // master holds the notice, and a board read there after our "Done" finds it.
            // A script that published nothing had no process keeping a board of its buckets
            // to tell (RedisBoards::Watch), so it needs no such turn.
            ThrowOnError(Send(g.connection.get(), {"PING"}));
          }
          g.link->GiveBack(std::move(g.connection));
          if (durable && !stored.empty()) {
            // Before any answer goes out, so this process never serves a board older than it.
            notices->Moved();
            for (Job* job : stored) PostQueue::Finish(job->posts, nullptr);
          }
        } catch (const std::exception& e) {
          // The connection is gone: what it had not confirmed goes again.
          problem = g.link->Name() + ": " + e.what();
          again.insert(again.end(), stored.begin(), stored.end());
          for (; read < g.jobs.size(); ++read) {
            g.jobs[read]->ask.reset();
            again.push_back(g.jobs[read]);
          }
          pause = refresh = true;
        }
      }
      todo = std::move(again);
      if (todo.empty()) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        for (Job* job : todo)
          Fail(*job, "not stored within " + std::to_string(options.postRetryFor.count()) + " ms: " + problem);
        break;
      }
      if (refresh) {
        try {
          cluster->Refresh();
        } catch (const std::exception& e) {
          problem = e.what();
        }
      }
      // Redirections go round at once, but never for long: nodes may disagree for a while.
      if (pause || ++rounds > 3) backoff.Pause();
    }
  }

  // The buckets' own versions, when notices are down: every post moves its bucket's on.
  std::uint64_t SharedVersion() {
    std::uint64_t sum = 0;
    for (const auto& r : OnEachBucket([](const std::string& base) {
           return std::vector<std::string>{"GET", base + ":version"};
         })) {
      std::string v = ReplyText(r.get());
      if (!v.empty()) sum += std::stoull(v);
    }
    return sum | (std::uint64_t{1} << 63);
  }

  std::string OffersKey(OfferKind kind) const {
    return options.prefix + (kind == OfferKind::Missions ? ":offers:missions" : ":offers:challenge");
  }
};

RedisScoreStore::RedisScoreStore(RedisStoreOptions options) : impl_(std::make_unique<Impl>()) {
  if (options.addresses.empty()) throw std::runtime_error("no Redis address given");
  if (options.prefix.find_first_of("{}") != std::string::npos) {
    throw std::runtime_error("a Redis key prefix holds no braces (they would make the hash tag)");
  }
  impl_->waitReplicas = options.waitReplicas >= 0 ? options.waitReplicas : (options.cluster ? 1 : 0);
  impl_->cluster =
      options.cluster ? RedisCluster::FromSeeds(options.addresses) : RedisCluster::Single(options.addresses.front());
  impl_->options = std::move(options);
  for (int b = 0; b < kBuckets; ++b) impl_->bucketKeys.push_back(BucketKeys(impl_->options.prefix, b));
  impl_->CheckLayout();
  impl_->LoadScript();
  impl_->boards = std::make_unique<RedisBoards>(*impl_->cluster, impl_->options.prefix, kReadRetryFor);
  impl_->channel = impl_->options.prefix + ":posted";
  impl_->notices = std::make_unique<RedisNotices>(impl_->channel);
  impl_->FollowMasters();
  // The first process to start fills the offers; an operator who empties a list keeps it empty.
  const std::string seededKey = impl_->options.prefix + ":offers-seeded";
  if (ReplyText(impl_->Call(seededKey, {"SET", seededKey, "1", "NX"}).get()) == "OK") {
    for (OfferKind kind : {OfferKind::Missions, OfferKind::Challenge}) ReplaceOffers(kind, DefaultOffers(kind));
  }
  // Last, so a constructor that throws leaves no thread behind.
  impl_->retrier = std::thread([impl = impl_.get()] { impl->RetryLoop(); });
  for (RedisLink* master : impl_->cluster->Masters()) impl_->PipeFor(master);
}

RedisScoreStore::~RedisScoreStore() {
  Impl& impl = *impl_;
  // Posts still waiting are stored and answered first.
  impl.gathered.Stop();
  impl.SendGathered();
  std::vector<Impl::Pipe*> all;
  {
    std::lock_guard lock(impl.pipesMutex);
    impl.stopping = true;
    for (auto& [link, list] : impl.pipes) {
      for (auto& p : list) all.push_back(p.get());
    }
  }
  impl.DrainLoopPosts();
  // The pipes are done once every flight is read (their posts answered or retried): no
  // more is written to them.
  for (Impl::Pipe* p : all) {
    while (p->busy.load(std::memory_order_acquire) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
      std::lock_guard lock(p->mutex);
      p->stopping = true;
      // Wakes its reader, asleep on the socket.
      if (!p->connections.empty()) ShutDown(p->connections.back().get());
    }
    p->reader.join();
  }
  impl.retry.Stop();
  impl.retrier.join();
}

void RedisScoreStore::PostAsync(ScorePost post, PostDone done) {
  if (OnEventThread()) {
    // Once the event thread has read the other posts at hand too: one pipeline a master for
    // them all, whose answers the same thread reads.
    Impl::LoopPosts& mine = impl_->ThisLoopsPosts();
    mine.waiting.push_back(PendingPost{std::move(post), std::move(done)});
    AtRoundEnd(&mine, [](void* posts) {
      auto& m = *static_cast<Impl::LoopPosts*>(posts);
      m.store->SendMine(m);
    });
    return;
  }
  impl_->gathered.Submit(std::move(post), std::move(done), false);
  impl_->SendGathered();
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
  impl_->FollowMasters();
  auto local = impl_->notices->LocalVersion(true);
  // Without notices, one GET a bucket tells whether a board read before is still current.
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
  for (const auto& r : impl_->OnEachBucket([](const std::string& base) {
         return std::vector<std::string>{"ZCARD", base + ":world"};
       })) {
    long long n = 0;
    if (IsInteger(r.get(), &n)) total += n;
  }
  return total;
}

void RedisScoreStore::Judged(const std::string& id, std::int64_t score, bool verified) {
  const int bucket = BucketOf(id);
  const std::string& base = impl_->bucketKeys[static_cast<std::size_t>(bucket)];
  const std::string player = base + ":player:" + id;
  for (int tries = 0; tries < 10; ++tries) {
    const std::string country = ReplyText(impl_->Call(player, {"HGET", player, "country"}).get());
    if (country.empty()) return;
    RedisReply r = impl_->Call(
        player, {"EVAL", kJudgeScript, "6", player, base + ":world", base + ":country:" + country, base + ":verified",
                 base + ":version", base + ":watched", id, std::to_string(score), verified ? "1" : "0", country,
                 impl_->channel});
    long long answer = 0;
    if (!IsInteger(r.get(), &answer) || answer != -1) return;
  }
  throw std::runtime_error("the player kept moving between countries while a verdict was applied");
}

std::vector<std::string> RedisScoreStore::Countries() {
  auto sets = impl_->OnEachBucket([](const std::string& base) {
    return std::vector<std::string>{"SMEMBERS", base + ":countries"};
  });
  // A country stays in a bucket's set after its last player left: count the board.
  std::vector<RedisCall> counts;
  std::vector<std::string> names;
  for (int b = 0; b < kBuckets; ++b) {
    const redisReply* set = sets[static_cast<std::size_t>(b)].get();
    for (std::size_t i = 0; i < Elements(set); ++i) {
      names.push_back(ReplyText(Element(set, i)));
      counts.push_back(RedisCall{BucketSlot(b),
                                 {"ZCARD", impl_->bucketKeys[static_cast<std::size_t>(b)] + ":country:" + names.back()},
                                 nullptr});
    }
  }
  auto replies = impl_->cluster->Run(std::move(counts), kReadRetryFor);
  std::set<std::string> out;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    ThrowOnError(replies[i]);
    long long n = 0;
    if (IsInteger(replies[i].get(), &n) && n > 0) out.insert(names[i]);
  }
  return {out.begin(), out.end()};
}

std::vector<std::string> RedisScoreStore::Offers(OfferKind kind) {
  const std::string key = impl_->OffersKey(kind);
  RedisReply r = impl_->Call(key, {"LRANGE", key, "0", "-1"});
  std::vector<std::string> out;
  for (std::size_t i = 0; i < Elements(r.get()); ++i) out.push_back(ReplyText(Element(r.get(), i)));
  return out;
}

void RedisScoreStore::ReplaceOffers(OfferKind kind, const std::vector<std::string>& records) {
  const std::string key = impl_->OffersKey(kind);
  std::vector<std::string> args{"EVAL", kReplaceScript, "1", key};
  args.insert(args.end(), records.begin(), records.end());
  impl_->Call(key, std::move(args));
}

RedisScoreStore::Counts RedisScoreStore::ClusterCounts() const {
  const auto& c = impl_->cluster->counts();
  return Counts{c.moved.load(), c.asked.load(), c.waited.load(), c.refreshed.load()};
}

}  // namespace bws
