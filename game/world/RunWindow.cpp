/*
 * Decides from the run's status and the distance ahead of the hero whether something at z may
 * start now.
 */
#include "game/world/RunWindow.h"

#include "engine/scene/GameObject.h"
#include "game/core/Modules.h"

namespace world {
bool MayStartAt(float z) {
  const float heroZ = Modules::mainCharacter ? Modules::mainCharacter->transform().position().z : 0.0f;
  // Strictly beyond: exactly rangeTakeOff ahead still counts as inside. Without a hero the
  // distance is measured from z 0.
  const bool beyondWindow = z - heroZ > Modules::rangeTakeOff;
  switch (Modules::statusGame) {
    case StatusGame::play:
      return true;
    case StatusGame::menu:
    case StatusGame::start:
    case StatusGame::flyScene:
      return beyondWindow;
    case StatusGame::bonusEffect:
      return Modules::useBonus || beyondWindow;
    case StatusGame::pause:
    case StatusGame::over:
    case StatusGame::stop:
      return false;
  }
  return false;
}
}  // namespace world
