#pragma once
// Timed routines: C++20 coroutines owned by a component.
//   Routine Blink() { while (true) { co_await Seconds(0.5f); ... } }
//   StartCoroutine(Blink());
// A routine runs at once up to its first wait; its world's Routines resume it once a
// frame after its wait is over (never twice in a frame), and destroy it with its owner.
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace bw {

class Routines;

struct Seconds {            // scaled time: stops while the time scale is 0
  float seconds;
};
struct SecondsRealtime {    // unscaled time
  float seconds;
};
struct NextFrame {};
struct Until {
  std::function<bool()> predicate;
};

struct RoutineWait {
  enum class Kind { None, NextFrame, Scaled, Unscaled, Until };
  Kind kind = Kind::None;
  double due = 0;
  std::function<bool()> predicate;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    Routines* runner = nullptr;  // set when started
    RoutineWait wait;
    std::exception_ptr exception;
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);
    int ownerRoutineId = 0;
    class Component* owner = nullptr;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() { *finished = true; }
    void unhandled_exception() {
      exception = std::current_exception();
      *finished = true;
    }

    WaitAwaiter await_transform(Seconds s);
    WaitAwaiter await_transform(SecondsRealtime s);
    WaitAwaiter await_transform(NextFrame) { return {{RoutineWait::Kind::NextFrame, 0, {}}}; }
    WaitAwaiter await_transform(Until u) { return {{RoutineWait::Kind::Until, 0, std::move(u.predicate)}}; }
    // A nested routine: started with the same owner; this one waits for it to end.
    WaitAwaiter await_transform(Routine child);
    // Anything that says when it is done (web requests and the like).
    template <class T>
      requires requires(const T& t) { { t.IsDone() } -> std::convertible_to<bool>; }
    WaitAwaiter await_transform(T& t) {
      return {{RoutineWait::Kind::Until, 0, [&t] { return static_cast<bool>(t.IsDone()); }}};
    }
    template <class T>
      requires requires(const T& t) { { t.IsDone() } -> std::convertible_to<bool>; }
    WaitAwaiter await_transform(const std::shared_ptr<T>& p) {
      return {{RoutineWait::Kind::Until, 0, [p] { return static_cast<bool>(p->IsDone()); }}};
    }
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  Handle Release() { return std::exchange(h_, {}); }
  // Set when the routine has run to its end.
  std::shared_ptr<bool> finishedFlag() const { return h_ ? h_.promise().finished : nullptr; }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

}  // namespace bw
