#pragma once
// What a player without hands (the headless built-in player) needs of an online race:
// open the matchmaking box as the main page's online button does, and read the outcome
// once the result box is up.
namespace OnlineRaceRun {

enum class Outcome { None, Win, Lose };

// Opens the matchmaking box; false when the scene holds no room manager or box.
bool Begin();
// Win or lose once the result box shows; none before.
Outcome Result();
// "win", "lose", or "" for none.
const char* ResultName(Outcome outcome);
// Presses the result box's button: the run is banked and the menu comes back.
void Finish();

}  // namespace OnlineRaceRun
