/*
 * Switches between page containers and hands control on through RunLinks, showing the target page
 * before it hides the caller's.
 */
#include "game/progression/PageLinks.h"

#include "engine/scene/GameObject.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"

namespace PageLinks {

void PlayClick() { Modules::PlayAudioClipFree(Modules::audioButton, false); }

void BackToMain(bw::GameObject* page, bool playNow) {
  // Raised here but not cleared: leaving with playNow false keeps whatever value the flag already
  // had.
  if (playNow) Modules::autoTapPlay = true;
  Modules::SetShown(Modules::containMainGame.get(), true);
  Modules::SetShown(page, false);
  RunLinks::MainPageBack(playNow);
}

void OpenRank(bw::GameObject* page) {
  PlayClick();
  Modules::SetShown(Modules::containAchievement.get(), true);
  Modules::SetShown(page, false);
  RunLinks::StartPage(Modules::containAchievement.get());
}

void ShowNumber(bw::Text* label, long long value) { UiHelpers::SetText(label, std::to_string(value)); }

}  // namespace PageLinks
