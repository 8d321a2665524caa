#pragma once
// Score posts from many request threads gathered into batches, each stored by one sender
// thread in one go; a post's thread waits until its batch is stored. A batch's threads wait
// on one of two condition variables, taken in turn, so finishing a batch wakes its threads
// with one call and leaves the batch being gathered asleep.
// Or, for a store that takes several batches at once (SubmitAndStore), the posting threads
// store the batches themselves, a few at a time, and no post waits for another thread to
// pick its batch up.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "server/lib/ScoreStore.h"

namespace bws {

struct PostBatch {
  std::vector<ScorePost> posts;
  std::uint64_t number = 0;
  bool done = false;  // guarded by the queue's doneMutex (by its mutex in SubmitAndStore)
  std::exception_ptr error;
  // SubmitAndStore only, guarded by the queue's mutex: the batch's waiting threads, and
  // whether one of them should start storing batches.
  std::condition_variable wake;
  bool senderWanted = false;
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

  // Adds `post` to the batch being gathered; while fewer than `maxSenders` threads store
  // batches, this thread stores the oldest waiting ones with `store` until its own is
  // stored, else it waits for that. Rethrows what `store` threw for its batch. Not to be
  // mixed with Submit and Take on one queue.
  using StoreFn = std::function<void(const std::vector<ScorePost>&)>;
  void SubmitAndStore(const ScorePost& post, int maxSenders, const StoreFn& store);

 private:
  void WantSender();  // with mutex_ held and a batch waiting

  const std::size_t maxBatch_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<PostBatch>> waiting_;  // the last one still gathers posts
  std::uint64_t batches_ = 0;
  bool stopping_ = false;
  int senders_ = 0;  // threads in SubmitAndStore storing batches
  std::mutex doneMutex_;
  std::condition_variable done_[2];
};

}  // namespace bws
