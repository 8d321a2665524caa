// Reading a replay, apart from playing it: the fuzzer takes this file without the game.
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/verify/ReplayJudge.h"

namespace bwreplay {

Recording ReadReplay(std::string_view text, const Caps& caps) {
  std::istringstream in{std::string(text)};
  Recording r = ParseRecording(in, "replay");
  // Both bounds are tested on the count the recording states, before anything is played; a count
  // equal to the cap passes.
  if (r.frames <= 0) throw std::runtime_error("replay: no frames");
  if (r.frames > caps.maxFrames)
    throw std::runtime_error("replay: " + std::to_string(r.frames) + " frames, over the cap of " +
                             std::to_string(caps.maxFrames));
  return r;
}

std::vector<long long> ScoresOf(const Recording& recording) {
  std::vector<long long> scores;
  for (const std::string& line : recording.results) {
    const std::string key = "\"score\": ";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) continue;
    try {
      // stoll stops at the first character that is no digit, so `"score": 120, ...` gives 120. A
      // line without the key, or with a number that is missing or too big, adds nothing, so the
      // list can be shorter than the results.
      scores.push_back(std::stoll(line.substr(at + key.size())));
    } catch (const std::exception&) {
    }
  }
  return scores;
}

}  // namespace bwreplay
