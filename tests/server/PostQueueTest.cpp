// Posts from many threads taken in batches by a few senders: every post answered exactly
// once, with its own batch's outcome, batches within their size, nothing left behind when
// the queue stops, and a post after the stop refused at once.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/PostQueue.h"

namespace {

struct Outcome {
  int calls = 0;
  std::string error;  // empty: stored
};

TEST(PostQueue, EveryPostIsAnsweredOnceWithItsBatchsOutcome) {
  struct Case {
    int senders;
    std::size_t maxBatch;
  };
  for (const Case c : {Case{1, 1000}, Case{4, 256}, Case{3, 2}}) {
    bws::PostQueue queue;
    std::mutex mutex;
    std::map<std::string, Outcome> outcomes;
    std::map<std::string, std::string> batchOutcome;  // what each post's batch ended with
    std::atomic<bool> tooBig{false};
    std::vector<std::thread> senders;
    for (int s = 0; s < c.senders; ++s) {
      senders.emplace_back([&] {
        std::vector<bws::PendingPost> batch;
        while (queue.Take(batch, c.maxBatch)) {
          if (batch.empty() || batch.size() > c.maxBatch) tooBig = true;
          // A batch holding a post whose id ends in 7 fails as a whole.
          std::exception_ptr error;
          for (const auto& p : batch) {
            if (p.post.id.back() == '7') error = std::make_exception_ptr(std::runtime_error("refused"));
          }
          {
            std::lock_guard lock(mutex);
            for (const auto& p : batch) batchOutcome[p.post.id] = error ? "refused" : "";
          }
          bws::PostQueue::Finish(batch, error);
          EXPECT_TRUE(batch.empty());
        }
      });
    }
    constexpr int kThreads = 8, kPosts = 300;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
      posters.emplace_back([&, t] {
        for (int i = 0; i < kPosts; ++i) {
          bws::ScorePost post;
          post.id = std::to_string(t) + "-" + std::to_string(i);
          queue.Submit(post, [&, id = post.id](std::exception_ptr error) {
            std::string what;
            try {
              if (error) std::rethrow_exception(error);
            } catch (const std::exception& e) {
              what = e.what();
            }
            std::lock_guard lock(mutex);
            auto& o = outcomes[id];
            ++o.calls;
            o.error = what;
          });
        }
      });
    }
    for (auto& t : posters) t.join();
    queue.Stop();  // the senders still take what waits
    for (auto& t : senders) t.join();

    EXPECT_FALSE(tooBig.load()) << "senders " << c.senders;
    ASSERT_EQ(outcomes.size(), std::size_t{kThreads * kPosts}) << "senders " << c.senders;
    for (const auto& [id, o] : outcomes) {
      EXPECT_EQ(o.calls, 1) << id;
      EXPECT_EQ(o.error, batchOutcome[id]) << id;
      if (id.back() == '7') {
        EXPECT_EQ(o.error, "refused") << id;
      }
    }
  }
}

TEST(PostQueue, APostAfterTheStopIsRefusedAtOnce) {
  bws::PostQueue queue;
  queue.Stop();
  std::string error;
  queue.Submit(bws::ScorePost{}, [&](std::exception_ptr e) {
    try {
      if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      error = ex.what();
    }
  });
  EXPECT_EQ(error, "the store is closing");
  std::vector<bws::PendingPost> batch;
  EXPECT_FALSE(queue.Take(batch, 10));
}

}  // namespace
