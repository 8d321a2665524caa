#include "server/lib/Spin.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace bws {
namespace {

// How often the kernel's count is read. A few milliseconds: a sudden load (a build that
// starts) takes a few readings to show in the average, and each reading costs a system call.
constexpr std::int64_t kReadEveryNs = 4'000'000;
// Weight of a new reading in the average: the count is of one instant and jumps about.
constexpr double kNewReading = 0.3;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int CpuSetSize() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::string ReadSmallFile(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Watch {
  std::atomic<std::int64_t> nextRead{0};
  std::atomic<bool> spare{true};
  std::atomic<int> sleeping{0};
  std::atomic<double> runnable{-1};  // negative: no reading yet
  std::atomic<int> forced{-1};       // -1: none, else the answer
  int fd = -1;
  int cores = 1;

  Watch() {
    fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    cores = CoresAllowed(CpuSetSize(), ReadSmallFile("/sys/fs/cgroup/cpu.max"));
  }
  ~Watch() {
    if (fd >= 0) ::close(fd);
  }

  void Read() {
    if (fd < 0) return;  // no count to go by: the budget alone decides
    char text[160];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return;
    const int now = RunnableInLoadavg(std::string_view(text, static_cast<std::size_t>(n)));
    if (now < 0) return;
    double avg = runnable.load(std::memory_order_relaxed);
    avg = avg < 0 ? now : avg + kNewReading * (now - avg);
    runnable.store(avg, std::memory_order_relaxed);
    const bool looking = spare.load(std::memory_order_relaxed);
    spare.store(SpareCores(looking, avg, sleeping.load(std::memory_order_relaxed), cores), std::memory_order_relaxed);
  }
};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

}  // namespace

bool SpareCores(bool looking, double runnable, int sleeping, int cores) {
  if (looking) return runnable <= cores;
  return runnable + sleeping <= cores;
}

int RunnableInLoadavg(std::string_view text) {
  // Three averages, then "running/total".
  for (int field = 0; field < 3; ++field) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return -1;
    text.remove_prefix(space + 1);
  }
  int running = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), running);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != '/') return -1;
  return running;
}

int CoresAllowed(int cpuSet, std::string_view cpuMax) {
  cpuSet = std::max(cpuSet, 1);
  const std::size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return cpuSet;
  long long quota = 0, period = 0;
  const std::string_view q = cpuMax.substr(0, space), p = cpuMax.substr(space + 1);
  if (std::from_chars(q.data(), q.data() + q.size(), quota).ec != std::errc() || quota <= 0) return cpuSet;
  if (std::from_chars(p.data(), p.data() + p.size(), period).ec != std::errc() || period <= 0) return cpuSet;
  const long long allowed = (quota + period - 1) / period;
  return static_cast<int>(std::clamp<long long>(allowed, 1, cpuSet));
}

bool CoresToSpare() {
  Watch& w = TheWatch();
  if (const int forced = w.forced.load(std::memory_order_relaxed); forced >= 0) return forced == 1;
  const std::int64_t now = NowNs();
  std::int64_t next = w.nextRead.load(std::memory_order_relaxed);
  // One thread reads; the others go by the last reading meanwhile.
  if (now >= next && w.nextRead.compare_exchange_strong(next, now + kReadEveryNs, std::memory_order_relaxed)) w.Read();
  return w.spare.load(std::memory_order_relaxed);
}

void ForceCoresToSpare(std::optional<bool> spare) {
  TheWatch().forced.store(spare ? (*spare ? 1 : 0) : -1, std::memory_order_relaxed);
}

SleepingLooker::SleepingLooker() { TheWatch().sleeping.fetch_add(1, std::memory_order_relaxed); }
SleepingLooker::~SleepingLooker() { TheWatch().sleeping.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace bws
