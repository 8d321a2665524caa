#pragma once
// Judging an uploaded replay: the run is played again headless with this build's own
// simulation, and the score it claims must be one its runs end with. The ghost races
// read replays through the same ReadReplay.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/brindlewick/Replay.h"

namespace bw {
struct EngineServices;
}

namespace bwreplay {

struct Caps {
  long long maxFrames = 60LL * 60 * 30;  // half an hour of play at 60 frames a second
  double maxWallSeconds = 60;            // wall time a replay may take to play back
};

enum class Verdict { verified, rejected, waiting };

struct Judgement {
  Verdict verdict = Verdict::rejected;
  // For a rejection: "diverged at frame N", "content digest unknown", "malformed file: ...",
  // "score not reached", "too long", "out of time"; for waiting the build it waits for.
  std::string reason;
  long long frame = -1;  // where it diverged
};

// The text of a recording (inflated) read whole, with the frame cap; throws
// std::runtime_error (the reader's message) when it is malformed or over the cap.
Recording ReadReplay(std::string_view text, const Caps& caps = {});

// The score of each run the recording says it ended with ("score" of its result lines).
std::vector<long long> ScoresOf(const Recording& recording);

struct Build {
  std::string content;                            // this build's ContentDigest()
  std::function<bool(const std::string&)> known;  // is there a build with this digest
};

// Judges `text` (inflated) claiming `score` on `services`. A replay of another known
// build is left waiting for it; only this build's replays are played.
Judgement Judge(std::string_view text, long long score, const Build& build, const bw::EngineServices& services,
                const Caps& caps = {});

const char* VerdictName(Verdict v);

}  // namespace bwreplay
