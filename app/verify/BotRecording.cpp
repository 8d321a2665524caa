/*
 * Plays the built-in player headless for one run while an InputFeed collects its input, then plays
 * that recording back to obtain the result line and the saved values. The settings, the random
 * generator and the local clock are process-wide, so they are set before the session starts, and
 * the inner block ends that session before the play-back begins. A run that overruns its limit, or
 * a play-back that does not give exactly one result, ends in an exception instead of a Recording.
 */
#include "app/verify/BotRecording.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "app/brindlewick/Bot.h"
#include "app/brindlewick/GameSession.h"
#include "app/brindlewick/HeadlessRun.h"
#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "engine/time/Calendar.h"
#include "game/core/Modules.h"

namespace bwreplay {

Recording RecordBotRun(const bw::EngineServices& programServices, unsigned long long seed, double steerSeconds,
                       double maxSeconds) {
  Recording r;
  r.seed = seed;
  r.runs = 1;
  r.seconds = maxSeconds;
  r.contentDigest = ContentDigest();
  r.codeDigest = CodeDigest();
  {
    // The room a play-back starts from: an empty store, the recording's device and date.
    bw::EngineServices services = programServices;
    std::unique_ptr<bw::PrefStore> store = bw::MakeMemoryPrefStore();
    bw::FixedDevice device{"rec0rd1ng0001", bw::SystemLanguage::English};
    services.prefs = store.get();
    services.device = &device;
    // The lambda holds `r` by reference, so the provider must not outlive this call: it is cleared
    // on a failed start and again after the loop.
    bw::SetLocalNowProvider([&] { return bw::DateTime{r.year, r.month, r.day, 12, 0, 0}; });
    bw::Random::Global().Seed(seed);
    Modules::ResetToDefaults();
    Modules::ApplySettings();
    GameSession session(services, SessionOptions{});
    if (!session.Start()) {
      bw::SetLocalNowProvider({});
      throw std::runtime_error("the Loading scene cannot be loaded");
    }
    InputFeed feed(session.input(), true);
    Bot bot(feed);
    // Rounded, not cut, so a quotient just below a whole number loses no frame: 600 s at 1/60 s a
    // frame is 36000.
    const long long limit = std::llround(maxSeconds / GameSession::kFrame);
    long long runStart = -1, frame = 0;
    bool started = false;
    for (; frame < limit; ++frame) {
      const bool playing = Modules::statusGame == StatusGame::play;
      // Set once, at the first frame of play, so loading and menus use up no steering time. With 5
      // s at 1/60 s a frame, the bot still steers at runStart + 300 and stops one frame later.
      if (playing && runStart < 0) runStart = frame;
      started = started || runStart >= 0;
      // Past its steering time the player keeps its hands off the running hero.
      if (!(playing && runStart >= 0 && frame - runStart > std::llround(steerSeconds / GameSession::kFrame)))
        bot.Think(frame, !started);
      session.Step();
      if (started && Modules::gameOverHandled) {
        // The break skips the loop's own increment, so the frame just stepped is counted here.
        ++frame;
        break;
      }
    }
    bw::SetLocalNowProvider({});
    if (frame >= limit) throw std::runtime_error("the bot's run did not end in time");
    r.frames = frame;
    r.events = feed.events();
  }
  // The results and the saved values as a play-back finds them: the same simulation.
  const PlayBack back = PlayRecording(r, programServices);
  if (back.results.size() != 1) throw std::runtime_error("the bot's recording does not end one run");
  r.results = back.results;
  r.saved = back.saved;
  return r;
}

}  // namespace bwreplay
