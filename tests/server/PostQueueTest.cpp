// Posting threads that store their batches themselves: every post stored exactly once
// before its thread returns, never more senders at once than allowed, and a failed batch
// fails its own posts only.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/PostQueue.h"

namespace {

TEST(PostQueue, PostingThreadsStoreEachPostOnceWithinTheSenderLimit) {
  struct Case {
    int maxSenders;
    std::size_t maxBatch;
  };
  for (const Case c : {Case{1, 256}, Case{3, 256}, Case{4, 2}}) {
    bws::PostQueue queue(c.maxBatch);
    std::mutex mutex;
    std::multiset<std::string> stored;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::atomic<bool> tooBig{false};
    auto store = [&](const std::vector<bws::ScorePost>& batch) {
      int now = ++inside;
      for (int seen = mostInside.load(); now > seen && !mostInside.compare_exchange_weak(seen, now);) {
      }
      if (batch.empty() || batch.size() > c.maxBatch) tooBig = true;
      std::lock_guard lock(mutex);
      for (const auto& p : batch) stored.insert(p.id);
      --inside;
    };
    constexpr int kThreads = 16, kPosts = 200;
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPosts; ++i) {
          bws::ScorePost post;
          post.id = std::to_string(t) + "-" + std::to_string(i);
          queue.SubmitAndStore(post, c.maxSenders, store);
          std::lock_guard lock(mutex);
          if (stored.count(post.id) != 1) ++missing;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(missing.load(), 0) << "senders " << c.maxSenders;
    EXPECT_EQ(stored.size(), std::size_t{kThreads * kPosts});
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()).size(), stored.size());
    EXPECT_LE(mostInside.load(), c.maxSenders);
    EXPECT_FALSE(tooBig.load());
  }
}

TEST(PostQueue, AFailedBatchFailsOnlyItsOwnPosts) {
  bws::PostQueue queue(1);  // one post a batch, so only the bad post's batch fails
  std::atomic<int> failed{0}, passed{0}, wrong{0};
  auto store = [](const std::vector<bws::ScorePost>& batch) {
    for (const auto& p : batch) {
      if (p.id.back() == '7') throw std::runtime_error("refused " + p.id);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        bws::ScorePost post;
        post.id = std::to_string(t) + "-" + std::to_string(i);
        try {
          queue.SubmitAndStore(post, 2, store);
          ++passed;
          if (post.id.back() == '7') ++wrong;
        } catch (const std::runtime_error& e) {
          ++failed;
          if (std::string(e.what()) != "refused " + post.id) ++wrong;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(failed.load(), 8 * 5);
  EXPECT_EQ(passed.load(), 8 * 45);
}

}  // namespace
