/*
 * Turns a recording's text and a claimed score into a verdict, with the play-back left until the
 * parse and the content digest have passed. A Judgement starts out rejected, so most early returns
 * only fill in a reason. Faults of the replay come back as a Judgement, while a build that cannot
 * load its own content throws, because that says nothing about the replay.
 */
#include "app/verify/ReplayJudge.h"

#include <algorithm>
#include <sstream>
#include <vector>
#include <stdexcept>

#include "app/brindlewick/HeadlessRun.h"

namespace bwreplay {

const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::verified: return "verified";
    case Verdict::waiting: return "waiting";
    case Verdict::rejected: break;
  }
  return "rejected";
}

Judgement Judge(std::string_view text, long long score, const Build& build, const bw::EngineServices& services,
                const Caps& caps) {
  Judgement j;
  Recording r;
  try {
    r = ReadReplay(text, caps);
  } catch (const std::exception& e) {
    const std::string why = e.what();
    // ReadReplay reports both cases by exception, so this phrase in its message is what marks a
    // replay as too long; the two wordings must change together.
    j.reason = why.find("over the cap") != std::string::npos ? "too long" : "malformed file: " + why;
    return j;
  }
  if (r.contentDigest != build.content) {
    if (build.known && build.known(r.contentDigest)) {
      j.verdict = Verdict::waiting;
      j.reason = r.contentDigest;
    } else {
      j.reason = "content digest unknown";
    }
    return j;
  }
  const PlayBack back = PlayRecording(r, services, caps.maxWallSeconds);
  if (!back.loaded) throw std::runtime_error("this build cannot load its own content");
  if (back.outOfTime) {
    j.reason = "out of time";
    j.frame = back.frames;
    return j;
  }
  // The first run that ended otherwise than recorded (or did not end, or ended in excess).
  const std::size_t n = std::max(back.results.size(), r.results.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i < back.results.size() && i < r.results.size() && back.results[i] == r.results[i]) continue;
    // With two runs recorded and one played back, i = 1 is the mismatch; when no end is noted for
    // it, the play-back's last frame is named.
    j.frame = i < back.ends.size() ? back.ends[i] : back.frames;
    break;
  }
  if (j.frame < 0 && (back.saved != r.saved || back.frames != r.frames)) j.frame = back.frames;
  if (j.frame >= 0) {
    j.reason = "diverged at frame " + std::to_string(j.frame);
    return j;
  }
  // By now the result lines in `r` equal those played back, so these are scores the simulation
  // itself reached.
  const std::vector<long long> scores = ScoresOf(r);
  if (std::find(scores.begin(), scores.end(), score) == scores.end()) {
    j.reason = "score not reached";
    return j;
  }
  j.verdict = Verdict::verified;
  j.reason.clear();
  return j;
}

}  // namespace bwreplay
