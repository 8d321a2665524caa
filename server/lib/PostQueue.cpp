#include "server/lib/PostQueue.h"

namespace bws {

void PostQueue::Submit(const ScorePost& post) {
  std::shared_ptr<PostBatch> mine;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty() || waiting_.back()->posts.size() >= maxBatch_) {
      waiting_.push_back(std::make_shared<PostBatch>());
      waiting_.back()->number = batches_++;
    }
    waiting_.back()->posts.push_back(post);
    mine = waiting_.back();
  }
  ready_.notify_one();
  std::unique_lock lock(doneMutex_);
  done_[mine->number % 2].wait(lock, [&] { return mine->done; });
  if (mine->error) std::rethrow_exception(mine->error);
}

std::shared_ptr<PostBatch> PostQueue::Take() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
  if (waiting_.empty()) return nullptr;
  auto batch = std::move(waiting_.front());
  waiting_.pop_front();
  return batch;
}

void PostQueue::Finish(PostBatch& batch, std::exception_ptr error) {
  {
    std::lock_guard lock(doneMutex_);
    batch.done = true;
    batch.error = std::move(error);
  }
  done_[batch.number % 2].notify_all();
}

void PostQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
}

}  // namespace bws
