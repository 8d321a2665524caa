#pragma once
// Score posts waiting to be stored, gathered from the request threads and taken in batches
// by the store's sender threads; each post carries what to call once it is stored. A queue
// outlives the event threads' rounds in which posts were submitted to it (AtRoundEnd).
#include <cstddef>
#include <exception>
#include <vector>

#include "server/lib/BatchQueue.h"
#include "server/lib/ScoreStore.h"

namespace bws {

struct PendingPost {
  ScorePost post;
  ScoreStore::PostDone done;
};

class PostQueue {
 public:
  // Fails with `done` at once when the queue has stopped taking posts. `wakeSender` false
  // leaves a sleeping sender asleep: the submitter stores the post itself (TakeNow) or
  // calls WakeSender().
  void Submit(ScorePost post, ScoreStore::PostDone done, bool wakeSender = true);
  // Waits for posts, then moves up to `maxBatch` of the oldest into `batch` (emptied first).
  // False once Stop() was called and every post was taken.
  bool Take(std::vector<PendingPost>& batch, std::size_t maxBatch) { return queue_.Take(batch, maxBatch); }
  // The same without waiting; `batch` may come back empty.
  void TakeNow(std::vector<PendingPost>& batch, std::size_t maxBatch) { queue_.TakeNow(batch, maxBatch); }
  bool Empty() const { return queue_.Empty(); }
  void WakeSender() { queue_.Wake(); }
  // Refuses new posts; the waiting ones are still taken.
  void Stop() { queue_.Stop(); }

  // Tells every post of `batch` how it ended, the answers handed on together.
  static void Finish(std::vector<PendingPost>& batch, std::exception_ptr error);

 private:
  BatchQueue<PendingPost> queue_;
};

}  // namespace bws
