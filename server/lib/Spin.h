#pragma once
// Looking again for work a short while before sleeping. Under load the next item comes
// within microseconds, and being woken from a sleep by another thread costs more than the
// item's whole work; but it takes a core while it looks, so it is done only while the
// machine has a core to spare. The while is a few hundred microseconds: under a full post
// load a batch now and then takes that long to follow the one before (a slow commit), and
// with 50 us the threads slept through those gaps often enough to cost a tenth of the rate.
//
// On a machine busy with other work a thread that looks again uses up its share of a core
// and then waits behind the other work for its next turn, with everything queued behind
// it; a thread that sleeps is woken at once. So every look-again first asks
// CoresToSpare(), which counts the tasks that want a core against the cores there are.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

namespace bws {

// Machine-wide: true while no task waits for a core, counting the threads that sleep here
// instead of looking again as if they looked. Read from the kernel every few milliseconds
// by whichever thread asks first; answered from memory in between.
bool CoresToSpare();

// Tests: CoresToSpare() answers `spare` from now on instead of the machine's state (both
// ways of the threads that depend on it can then be tested on any machine); nullopt: the
// machine's state again.
void ForceCoresToSpare(std::optional<bool> spare);

// Held by a thread while it sleeps where it would look again if there were cores to spare.
class SleepingLooker {
 public:
  SleepingLooker();
  ~SleepingLooker();
  SleepingLooker(const SleepingLooker&) = delete;
  SleepingLooker& operator=(const SleepingLooker&) = delete;
};

// The rule behind CoresToSpare, for tests. `runnable`: tasks that want a core, averaged over
// the last few readings (the reader among them); `sleeping`: this process's threads asleep
// where they would look again. While looking, the machine stays spare until the tasks
// outnumber the cores; while sleeping, it is spare again only once the sleepers would fit
// too (so the lookers' own return does not tip it over and back).
bool SpareCores(bool looking, double runnable, int sleeping, int cores);

// Tasks running or waiting for a core, from /proc/loadavg ("0.50 0.40 0.30 3/412 9876");
// negative when the text is not that.
int RunnableInLoadavg(std::string_view text);
// The cores this process may use: its CPU set, less when a cgroup quota (cpu.max,
// "max 100000" or "200000 100000") allows fewer.
int CoresAllowed(int cpuSet, std::string_view cpuMax);

// How long a thread with nothing to do looks again: 300 us with 8 cores or more, else 0.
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

// Looks at `ready()` without sleeping until it holds (true), `budget` has passed or the
// machine has no core to spare (false).
template <class Ready>
bool LookAgain(Ready ready, std::chrono::microseconds budget = LookAgainFor()) {
  if (ready()) return true;
  if (budget.count() <= 0 || !CoresToSpare()) return false;
  const auto until = std::chrono::steady_clock::now() + budget;
  for (unsigned i = 1; !ready(); ++i) {
    if (i % 64 == 0 && (std::chrono::steady_clock::now() > until || !CoresToSpare())) return false;
    Pause();
  }
  return true;
}

}  // namespace bws
