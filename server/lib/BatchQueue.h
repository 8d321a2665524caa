#pragma once
// Items handed from many threads to a few takers, taken in batches. A taker with nothing to
// take looks again for a short while before it sleeps, while the machine has cores to spare
// (Spin.h); pushers call into the kernel only when a taker sleeps.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "server/lib/Spin.h"

namespace bws {

template <class T>
class BatchQueue {
 public:
  // False (and `item` untouched) once Stop() was called. `wake` false leaves a sleeping
  // taker asleep: the pusher takes what it pushed itself (TakeNow) or wakes one later.
  bool Push(T&& item, bool wake = true) {
    std::unique_lock lock(mutex_);
    if (stopping_) return false;
    items_.push_back(std::move(item));
    count_.store(items_.size(), std::memory_order_release);
    wake = wake && sleepers_ > 0;
    lock.unlock();
    if (wake) ready_.notify_one();
    return true;
  }

  // Moves up to `maxBatch` of the oldest items into `batch` (emptied first) without waiting.
  void TakeNow(std::vector<T>& batch, std::size_t maxBatch) {
    batch.clear();
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(maxBatch, items_.size());
    for (std::size_t i = 0; i < n; ++i) {
      batch.push_back(std::move(items_.front()));
      items_.pop_front();
    }
    count_.store(items_.size(), std::memory_order_release);
  }

  bool Empty() const { return count_.load(std::memory_order_acquire) == 0; }

  // Wakes a sleeping taker, if there is one.
  void Wake() {
    std::unique_lock lock(mutex_);
    const bool wake = sleepers_ > 0;
    lock.unlock();
    if (wake) ready_.notify_one();
  }

  // Waits for items, then moves up to `maxBatch` of the oldest into `batch` (emptied first).
  // False once Stop() was called and every item was taken.
  bool Take(std::vector<T>& batch, std::size_t maxBatch) {
    batch.clear();
    LookAgain([this] {
      return count_.load(std::memory_order_acquire) > 0 || stopped_.load(std::memory_order_relaxed);
    });
    std::unique_lock lock(mutex_);
    if (!stopping_ && items_.empty()) {
      SleepingLooker asleep;
      ++sleepers_;
      ready_.wait(lock, [this] { return stopping_ || !items_.empty(); });
      --sleepers_;
    }
    if (items_.empty()) return false;
    const std::size_t n = std::min(maxBatch, items_.size());
    for (std::size_t i = 0; i < n; ++i) {
      batch.push_back(std::move(items_.front()));
      items_.pop_front();
    }
    count_.store(items_.size(), std::memory_order_release);
    // Another taker may take what is left.
    const bool more = !items_.empty() && sleepers_ > 0;
    lock.unlock();
    if (more) ready_.notify_one();
    return true;
  }

  // Refuses new items; the waiting ones are still taken.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      stopped_.store(true);
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
  int sleepers_ = 0;
  bool stopping_ = false;
  std::atomic<std::size_t> count_{0};
  std::atomic<bool> stopped_{false};
};

}  // namespace bws
