#pragma once
// How the progression pages leave: back to the main page (to play at once or to the
// menu) or on to the leaderboards. Shared by the shop and the hero page.
#include <string>

namespace bw {
class GameObject;
class Text;
}  // namespace bw

namespace PageLinks {
void PlayClick();
// Shows the main page, hides `page`; a finished run (or a changed hero) rebuilds it.
void BackToMain(bw::GameObject* page, bool playNow);
// Shows the leaderboard page and starts it; hides `page`.
void OpenRank(bw::GameObject* page);
// A whole number on a label, nothing without one.
void ShowNumber(bw::Text* label, long long value);
}  // namespace PageLinks
