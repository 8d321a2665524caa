#pragma once
// What every outside service shares: a Pump() the frame loop calls on the main thread,
// and std::function callbacks. A request with one answer takes a completion; a stream
// of notifications is subscribed to. Either kind runs only inside Pump(), never inside
// the call that caused it, so the caller's own state is settled before an answer lands.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bw {

class Service {
 public:
  virtual ~Service() = default;
  // Delivers what arrived since the last call. A listener must not destroy the service.
  virtual void Pump() = 0;
};

// Keeps one listener subscribed while it lives; move-only. Outliving the service is safe.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      cancel_ = std::exchange(other.cancel_, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset() {
    if (cancel_) std::exchange(cancel_, {})();
  }
  bool Active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// The subscriber list of one kind of event. Listeners added while an event is being
// delivered first hear the next one; a listener removed meanwhile is not called again.
template <class Event>
class EventSource {
 public:
  using Listener = std::function<void(const Event&)>;

  Subscription Subscribe(Listener listener) {
    if (!listener) return {};
    const std::uint64_t id = table_->nextId++;
    table_->entries.push_back({id, std::make_shared<Listener>(std::move(listener))});
    std::weak_ptr<Table> weak = table_;
    return Subscription([weak, id] {
      if (auto table = weak.lock()) std::erase_if(table->entries, [id](const Entry& e) { return e.id == id; });
    });
  }
  std::size_t ListenerCount() const { return table_->entries.size(); }

 protected:
  EventSource() = default;
  ~EventSource() = default;
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  void Emit(const Event& event) {
    auto table = table_;  // a listener may unsubscribe others while we walk the snapshot
    const auto snapshot = table->entries;
    for (const Entry& entry : snapshot) {
      const bool still = std::any_of(table->entries.begin(), table->entries.end(),
                                     [&](const Entry& e) { return e.id == entry.id; });
      if (still) (*entry.listener)(event);
    }
  }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Listener> listener;
  };
  struct Table {
    std::uint64_t nextId = 1;
    std::vector<Entry> entries;
  };
  std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

// The fakes' delivery line: work posted now runs at the next Run(). Work posted while
// Run() is going waits for the following one, so a reply to a reply takes another pump.
class DeliveryQueue {
 public:
  void Post(std::function<void()> work) { queue_.push_back(std::move(work)); }
  void Run() {
    if (queue_.empty()) return;  // a deque allocates as it is made: none on an idle pump
    std::deque<std::function<void()>> batch;
    batch.swap(queue_);
    while (!batch.empty()) {
      auto work = std::move(batch.front());
      batch.pop_front();
      work();
    }
  }
  std::size_t Size() const { return queue_.size(); }
  bool Empty() const { return queue_.empty(); }
  void Clear() { queue_.clear(); }

 private:
  std::deque<std::function<void()>> queue_;
};

// The fakes' record of calls in the order they came, one readable line each:
// "ShowBanner()", "LoadRewarded(unit-7)".
class CallLog {
 public:
  void Record(std::string name, std::initializer_list<std::string> args = {}) {
    std::string line = std::move(name);
    line += '(';
    bool first = true;
    for (const auto& a : args) {
      if (!first) line += ", ";
      line += a;
      first = false;
    }
    line += ')';
    lines_.push_back(std::move(line));
  }
  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace bw
