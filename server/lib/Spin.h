#pragma once
// Looking again for work a short while before sleeping. Under load the next item comes
// within microseconds, and being woken from a sleep by another thread costs more than the
// item's whole work; but it takes a core while it looks, so only a machine with cores to
// spare does it. The while is a few hundred microseconds: under a full post load a batch
// now and then takes that long to follow the one before (a slow commit), and with 50 us
// the threads slept through those gaps often enough to cost a tenth of the rate.
#include <chrono>
#include <thread>

namespace bws {

inline std::chrono::microseconds LookAgainFor() {
  static const std::chrono::microseconds budget{std::thread::hardware_concurrency() >= 8 ? 300 : 0};
  return budget;
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Looks at `ready()` without sleeping until it holds (true) or `budget` has passed (false).
template <class Ready>
bool LookAgain(Ready ready, std::chrono::microseconds budget = LookAgainFor()) {
  const auto until = std::chrono::steady_clock::now() + budget;
  for (unsigned i = 1; !ready(); ++i) {
    if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return false;
    Pause();
  }
  return true;
}

}  // namespace bws
