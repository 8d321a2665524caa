#pragma once
// Headless play: the built-in player runs whole runs and prints one JSON line per run;
// a run can be recorded and played back.
#include <iosfwd>
#include <string>

struct HeadlessOptions {
  unsigned long long seed = 1;
  double seconds = 600;  // simulated
  int runs = 0;          // 0: as many as the seconds allow
  std::string record;    // file to write the recording to
  std::string replay;    // file to play back (the bot stays idle)
  bool online = false;   // race another player through the room relay
};

namespace bw {
struct EngineServices;
}

// Plays with the bot (or the recording) on the program's services. Returns the program's
// exit code.
int RunHeadless(const HeadlessOptions& options, const bw::EngineServices& services, std::ostream& out);
