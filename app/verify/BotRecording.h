#pragma once
// A recorded run of the built-in player that ends soon: it steers for the first seconds
// of its run, then lets the hero run into what comes and answers the boxes after the crash
// as it always does, so the run is banked. What the verifier's tests and benchmark judge.
#include "app/brindlewick/Replay.h"

namespace bw {
struct EngineServices;
}

namespace bwreplay {

// `steerSeconds` of steering; the recording holds the run's result line and the saved
// values at its end, as `brindlewick --record` writes them. Throws std::runtime_error
// when the run does not end within `maxSeconds`.
Recording RecordBotRun(const bw::EngineServices& services, unsigned long long seed, double steerSeconds,
                       double maxSeconds = 600);

}  // namespace bwreplay
