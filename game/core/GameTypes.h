/*
 * Gives each enumerator an explicit number, so adding or reordering names leaves the existing
 * values as they are.
 */
#pragma once
// Enumerations the whole game shares.

enum class StatusGame : int { menu = 0, start = 1, play = 2, pause = 3, flyScene = 4, over = 5, bonusEffect = 6, stop = 7 };

enum class StatusHero : int {
  idle = 0, run = 1, jump = 2, down = 3, left = 4, right = 5, fall = 6, fallA = 7, fallB = 8, fallC = 9
};

enum class TypeItems : int {
  coin = 0, key = 1, sneaker = 2, magnet = 3, jetpack = 4, trampoline = 5, xpoint = 6, hoverboard = 7,
  scoreBooster = 8, headStart = 9, mysteryBox = 10, hoverbike = 11, balloon = 12, missions = 13,
  challenge = 14, nextGate = 15, roadBonus = 16, boxBonus = 17, startTunner = 18, endTunner = 19
};

enum class TypeFalling : int { front = 0, back = 1, backScene = 2, policeCatch = 3 };

enum class TypeBarrier : int { normal = 0, alwaysFall = 1, neverFall = 2, slowSpeed = 3 };

enum class TypeCollider : int { top = 0, bottom = 1, right = 2, left = 3, front = 4, slower = 5 };

// These numbers are not those of TypeItems: the magnet is 0 here and 3 there, the hoverboard 2 and
// 7. Convert by name, not by a cast.
enum class TypeMagnet : int { magnet = 0, sneaker = 1, hoverboard = 2 };
