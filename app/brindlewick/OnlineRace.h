#pragma once
// A headless race against another player through the room relay: the built-in player
// opens the matchmaking box, lets the race start itself, plays it, and prints the result
// as one JSON line.
#include <iosfwd>

struct HeadlessOptions;

namespace bw {
struct EngineServices;
}

// Returns the program's exit code: 0 with a result, 5 when the race never ended within
// the options' seconds (of wall time while matchmaking, simulated after the start).
int RunOnlineRace(const HeadlessOptions& options, const bw::EngineServices& services, std::ostream& out);
