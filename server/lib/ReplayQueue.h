#pragma once
// The replays waiting to be judged and the judgements, in the server's store, shared by
// the server (which queues what PostReplay.php takes) and any number of verify workers.
//
// SQLite: tables `replay_queue`, `replay_verdicts`, `replay_builds` in the server's file; a
// worker takes a row for a while (`claimMs`), and a row taken longer ago than that by a
// worker that never judged it goes to the next worker that asks.
// Redis (one instance or a cluster): one stream a content digest (`bw:replays:<digest>`, "-" for none) read through the
// consumer group "verify", so every entry goes to one worker; entries a worker took and
// never acknowledged (it died) are claimed by another once idle for `claimMs`
// (XAUTOCLAIM). Judgements in the hash `bw:replay:verdicts`, rejections logged on the
// stream `bw:replay:rejected` and every verdict on `bw:replay:judged` (which the servers
// follow to mend their boards), the builds that have workers in the set `bw:replay:builds`.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bws {

struct QueuedReplay {
  std::string id;      // the row's or the stream entry's id
  std::string device;  // the hashed device id the score was posted under
  long long score = 0;
  std::string content;  // the digest the file names ("" when it names none)
  std::string packed;   // the file, deflated
};

struct ReplayVerdict {
  bool verified = false;
  std::string reason;  // why it was rejected
};

// A verdict as the boards take it.
struct JudgedScore {
  std::string device;
  long long score = 0;
  bool verified = false;
};

class ReplayQueue {
 public:
  virtual ~ReplayQueue() = default;
  // The server: queue a replay for judging.
  virtual void Add(const std::string& device, long long score, const std::string& content,
                   const std::string& packed) = 0;
  // A worker of build `content`: records that this build has workers.
  virtual void AddBuild(const std::string& content) = 0;
  virtual bool KnownBuild(const std::string& content) = 0;
  // Up to `count` replays for a worker of build `content`: its own build's, those naming no
  // build, those of builds without workers (to be rejected). A replay taken is hidden from
  // other workers until judged, or for `claimMs` if it never is.
  virtual std::vector<QueuedReplay> Take(const std::string& content, std::size_t count) = 0;
  // Judged: the verdict is kept (by device and score) and the replay leaves the queue; a
  // verified one is kept for ghost races unless the device has a higher one kept.
  virtual void Judge(const QueuedReplay& replay, const ReplayVerdict& verdict) = 0;
  // Replays queued for other builds.
  virtual std::size_t Waiting(const std::string& content) = 0;
  // The verdict on `device`'s `score`, if any.
  virtual bool Verdict(const std::string& device, long long score, ReplayVerdict* out) = 0;
  // The verified replay of `device`'s `score`, deflated, if it was kept (a device's replay of
  // its highest verified score is kept for ghost races; SQLite `replay_kept`, Redis
  // `bw:replay:kept:<device>`).
  virtual bool Kept(const std::string& device, long long score, std::string* packed) = 0;
  // Up to `count` verdicts given after `cursor` (empty: from the first ever), oldest first;
  // `cursor` moves past them. SQLite: the verdicts table in the order of writing; Redis: the
  // stream `bw:replay:judged`.
  virtual std::vector<JudgedScore> JudgedSince(std::string& cursor, std::size_t count) = 0;
};

// `worker` names the consumer (a worker's host and process id, say).
std::unique_ptr<ReplayQueue> OpenSqliteReplayQueue(const std::string& file, const std::string& worker,
                                                   std::int64_t claimMs = 60'000);
// `address` "HOST:PORT" of one Redis; keys start with `prefix`.
std::unique_ptr<ReplayQueue> OpenRedisReplayQueue(const std::string& address, const std::string& worker,
                                                  std::int64_t claimMs = 60'000, const std::string& prefix = "bw:");
// `seeds` "HOST:PORT[,HOST:PORT...]", nodes of a Redis Cluster: every key goes to the master of
// its slot (the streams, sets and hashes are one key each, so any slot will do).
std::unique_ptr<ReplayQueue> OpenRedisClusterReplayQueue(const std::string& seeds, const std::string& worker,
                                                         std::int64_t claimMs = 60'000,
                                                         const std::string& prefix = "bw:");

}  // namespace bws
