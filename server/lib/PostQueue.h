#pragma once
// Score posts from many request threads gathered into batches, each stored by one sender
// thread in one go; a post's thread waits until its batch is stored. A batch's threads wait
// on one of two condition variables, taken in turn, so finishing a batch wakes its threads
// with one call and leaves the batch being gathered asleep.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "server/lib/ScoreStore.h"

namespace bws {

struct PostBatch {
  std::vector<ScorePost> posts;
  std::uint64_t number = 0;
  bool done = false;  // guarded by the queue's doneMutex
  std::exception_ptr error;
};

class PostQueue {
 public:
  explicit PostQueue(std::size_t maxBatch) : maxBatch_(maxBatch) {}

  // Adds `post` to the batch being gathered and waits until a sender has finished it.
  // Rethrows what stopped the batch from being stored.
  void Submit(const ScorePost& post);
  // The next batch to store; null once Stop() was called and every batch was taken.
  std::shared_ptr<PostBatch> Take();
  // Wakes the batch's threads; `error` empty when its posts are stored.
  void Finish(PostBatch& batch, std::exception_ptr error);
  void Stop();

 private:
  const std::size_t maxBatch_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<PostBatch>> waiting_;  // the last one still gathers posts
  std::uint64_t batches_ = 0;
  bool stopping_ = false;
  std::mutex doneMutex_;
  std::condition_variable done_[2];
};

}  // namespace bws
