// brindlewick-verify: takes uploaded replays from the leaderboard server's store, plays
// each again headless with this build's simulation, and marks its score verified or
// rejected. Any number of workers, of any builds, share one store.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "app/brindlewick/Replay.h"
#include "app/brindlewick/RunServices.h"
#include "app/verify/ReplayJudge.h"
#include "app/verify/ReplayPack.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "server/lib/ReplayQueue.h"

#ifndef BRINDLEWICK_VERSION
#define BRINDLEWICK_VERSION "0"
#endif

namespace {

// A scratch data folder for the program's services; the replays themselves run on an
// empty memory store.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    // mkdtemp writes the chosen name over the X's, so it needs a writable string, and `path` is
    // set only once the folder exists.
    std::string t = (std::filesystem::temp_directory_path() / "brindlewick-verify.XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("cannot make a scratch folder");
    path = t;
  }
  ~Scratch() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

// Runs one worker: options, queue, game services, then a loop that takes and judges replays. It
// returns 0 when done, 2 when the store is not named exactly once, and 1 when an exception ends
// the work.
int main(int argc, char** argv) {
  CLI::App app{"Brindlewick's replay verifier: judges uploaded runs by playing them again"};
  std::string db, redis, redisCluster, worker, content, prefix = "bw:";
  bool once = false, version = false;
  bwreplay::Caps caps;
  long long claimMs = 60'000;
  std::size_t batch = 16;
  std::vector<std::string> builds;
  app.add_option("--db", db, "The server's SQLite file");
  app.add_option("--redis", redis, "The server's Redis, HOST:PORT");
  app.add_option("--redis-cluster", redisCluster,
                 "The server's Redis Cluster, HOST:PORT[,HOST:PORT...] (seed nodes, as the server takes them)");
  app.add_option("--worker", worker, "This worker's name in the queue (default: host and process id)");
  app.add_option("--content", content, "Folder of the game's content (default: the shipped data/)");
  app.add_option("--max-frames", caps.maxFrames, "Longest replay judged, in frames")->capture_default_str();
  app.add_option("--max-seconds", caps.maxWallSeconds, "Wall seconds a replay may take")->capture_default_str();
  app.add_option("--claim-ms", claimMs, "A replay taken by a worker that has not judged it in this time goes to another")
      ->capture_default_str();
  app.add_option("--batch", batch, "Replays taken at a time")->capture_default_str();
  app.add_option("--known-build", builds, "Content digest of another build whose replays wait for their workers");
  app.add_option("--prefix", prefix, "Start of the Redis keys (the server's are bw:)")->capture_default_str();
  app.add_flag("--once", once, "Judge what is queued, print one JSON line and exit");
  app.add_flag("--version", version, "Print the version and this build's content digest");
  CLI11_PARSE(app, argc, argv);
  try {
    // The folder is chosen before the digest is taken, so that the digest speaks for the content
    // this worker plays with.
    if (!content.empty()) bw::SetContentFolder(content);
    const std::string digest = ContentDigest();
    if (version) {
      std::cout << "brindlewick-verify " << BRINDLEWICK_VERSION << " content " << digest << "\n";
      return 0;
    }
    // Each test counts as 0 or 1, so the sum is 0 with no store named and 2 with both --db and
    // --redis; either way the program stops here.
    if (int{!db.empty()} + int{!redis.empty()} + int{!redisCluster.empty()} != 1) {
      std::cerr << "brindlewick-verify: give one of --db FILE, --redis HOST:PORT or --redis-cluster HOST:PORT,...\n";
      return 2;
    }
    if (worker.empty()) {
      char host[256] = {};
      // One byte short of the zeroed buffer, so the name ends in a null even when it is cut.
      gethostname(host, sizeof host - 1);
      worker = std::string(host) + ":" + std::to_string(getpid());
    }
    // Just one of the three is non-empty here, so the last branch can only mean the cluster. The
    // prefix concerns Redis keys and is not passed to SQLite.
    std::unique_ptr<bws::ReplayQueue> queue =
        !db.empty()    ? bws::OpenSqliteReplayQueue(db, worker, claimMs)
        : !redis.empty() ? bws::OpenRedisReplayQueue(redis, worker, claimMs, prefix)
                         : bws::OpenRedisClusterReplayQueue(redisCluster, worker, claimMs, prefix);
    // These digests go in before any replay is judged, because Judge asks the queue's KnownBuild
    // whether a foreign digest waits or is rejected.
    queue->AddBuild(digest);
    for (const std::string& b : builds) queue->AddBuild(b);

    bw::SetLogSink([](std::string_view) {});  // the game's log would drown the verdicts
    // Declared before `services`, so it is destroyed after them and the folder outlasts whatever
    // uses it.
    Scratch scratch;
    RunServices services(scratch.path, bw::roomwire::kDefaultRelayHost, bw::roomwire::kDefaultRelayPort);
    // The two calls that follow take no services as arguments, so the process-wide set has to be
    // in place first.
    bw::ProgramServices() = services.set;
    AllLanguages::EnsureLoaded();
    Modules::ApplySettings();

    const bwreplay::Build build{digest, [&](const std::string& d) { return queue->KnownBuild(d); }};
    long long verified = 0, rejected = 0;
    for (;;) {
      const std::vector<bws::QueuedReplay> taken = queue->Take(digest, batch);
      std::size_t judged = 0;
      for (const bws::QueuedReplay& q : taken) {
        bwreplay::Judgement j;
        try {
          // A PackError rejects this one replay, since `j` starts out rejected. Other exceptions,
          // such as Judge's when the content cannot be loaded, leave the loop and end the worker
          // without a verdict for the replay.
          j = bwreplay::Judge(bwreplay::Unpack(q.packed), q.score, build, services.set, caps);
        } catch (const bwreplay::PackError& e) {
          j.reason = std::string("malformed file: ") + e.what();
        }
        // Skipped before the count, so a batch of nothing but waiting replays counts as no work
        // and leads to the pause or, with --once, to the end.
        if (j.verdict == bwreplay::Verdict::waiting) continue;  // stays for its own build
        ++judged;
        const bool ok = j.verdict == bwreplay::Verdict::verified;
        queue->Judge(q, {ok, j.reason});
        ++(ok ? verified : rejected);
        if (!ok) std::cerr << "rejected " << q.device << " " << q.score << ": " << j.reason << "\n";
      }
      // A round that judged something is followed by another Take at once, so --once goes through
      // batch after batch: 40 replays of this build at 16 a time need three rounds, and a fourth
      // that judges none ends the loop.
      if (judged == 0) {
        if (once) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    }
    // Reached only with --once; otherwise the loop ends by an exception alone.
    std::cout << "{\"verified\": " << verified << ", \"rejected\": " << rejected
              << ", \"waiting\": " << queue->Waiting(digest) << "}\n";
    // Emptied while `services` still exists, so the process-wide set does not outlive it.
    bw::ProgramServices() = {};
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "brindlewick-verify: " << e.what() << "\n";
    return 1;
  }
}
