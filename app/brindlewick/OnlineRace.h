#pragma once
// A headless race against another player through the room relay: the built-in player
// opens the matchmaking box, lets the race start itself, plays it, and prints the result
// as one JSON line.
#include <iosfwd>

struct HeadlessOptions;
struct PlayFront;

namespace bw {
struct EngineServices;
}

// The player plays `options.seconds` of the race and then lets go of the controls.
// Returns the program's exit code: 0 with a result, 5 when no race started within a
// minute of wall time or it did not end after the player let go. With a front (the
// window), the race is shown there.
int RunOnlineRace(const HeadlessOptions& options, const bw::EngineServices& services, std::ostream& out,
                  const PlayFront* front = nullptr);
