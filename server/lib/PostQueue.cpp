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

void PostQueue::SubmitAndStore(const ScorePost& post, int maxSenders, const StoreFn& store) {
  std::unique_lock lock(mutex_);
  if (waiting_.empty() || waiting_.back()->posts.size() >= maxBatch_) {
    waiting_.push_back(std::make_shared<PostBatch>());
    waiting_.back()->number = batches_++;
  }
  std::shared_ptr<PostBatch> mine = waiting_.back();
  mine->posts.push_back(post);
  bool sending = senders_ < maxSenders;
  if (sending) ++senders_;
  while (!mine->done) {
    if (!sending) {
      mine->wake.wait(lock, [&] { return mine->done || mine->senderWanted; });
      if (mine->senderWanted) {
        mine->senderWanted = false;
        if (senders_ < maxSenders) sending = true, ++senders_;
      }
      continue;
    }
    if (waiting_.empty()) {  // another sender has our batch
      --senders_;
      sending = false;
      continue;
    }
    auto batch = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    std::exception_ptr error;
    try {
      store(batch->posts);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    batch->done = true;
    batch->error = std::move(error);
    batch->wake.notify_all();
    // Posts that gathered while every poster waited: one of them sends them beside us.
    if (!waiting_.empty() && senders_ < maxSenders) WantSender();
  }
  if (sending) {
    --senders_;
    // A sender leaves only once its own batch is stored; a batch gathered meanwhile gets one
    // of its own threads to store it.
    if (!waiting_.empty()) WantSender();
  }
  std::exception_ptr error = mine->error;
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

void PostQueue::WantSender() {
  PostBatch& next = *waiting_.front();
  if (next.senderWanted) return;
  next.senderWanted = true;
  next.wake.notify_one();
}

void PostQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
}

}  // namespace bws
