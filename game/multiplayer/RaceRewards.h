#pragma once
// The milestone bonuses of race wins: 3, 10 and 30 wins, 16000 coins in all whatever
// the order in which they are reached.
#include <string>

namespace RaceRewards {

struct Milestone {
  int bonusCoins = 0;     // 0: nothing is paid for this win
  int bonusWinAfter = 0;  // which milestones are paid once this one is
  std::string title;      // "3", "10", "30"; empty with no bonus
};

// The bonus for reaching `totalWin` wins when `bonusWin` milestones have been paid.
Milestone ForWin(int totalWin, int bonusWin);

}  // namespace RaceRewards
