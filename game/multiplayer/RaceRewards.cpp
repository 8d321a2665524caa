#include "game/multiplayer/RaceRewards.h"

namespace RaceRewards {

Milestone ForWin(int totalWin, int bonusWin) {
  // Each milestone pays what its own total is short of: 1000, 6000 and 16000 in all.
  struct Step {
    int from, to, level, total;
    const char* title;
  };
  static constexpr Step kSteps[] = {{30, 100, 3, 16000, "30"}, {10, 29, 2, 6000, "10"}, {3, 9, 1, 1000, "3"}};
  static constexpr int kPaidBy[] = {0, 1000, 6000, 16000};
  for (const Step& s : kSteps) {
    if (totalWin < s.from || totalWin > s.to) continue;
    if (bonusWin >= s.level || bonusWin < 0) return {0, bonusWin, {}};
    return {s.total - kPaidBy[bonusWin], s.level, s.title};
  }
  return {0, bonusWin, {}};
}

}  // namespace RaceRewards
