/*
 * Measures real time between frames on a steady clock, so setting the system time cannot produce a
 * negative step.
 */
#include "engine/time/Time.h"

#include <chrono>

namespace bw {
namespace {
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RealFrameClock::RealFrameClock() : last_(Now()) {}

float RealFrameClock::NextDelta() {
  const double now = Now();
  // Subtracted as doubles, since large float readings would lose short steps.
  const double d = now - last_;
  last_ = now;
  return static_cast<float>(d);
}

}  // namespace bw
