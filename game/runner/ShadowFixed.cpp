/*
 * Keeps a flat shadow object on the ground by casting a ray straight down on each update while the
 * main game or high score page is shown. The first hit creates the copy; later ones move it or
 * show it again, and a miss hides it. After RemoveShadow, the next hit creates a new copy.
 */
#include "game/runner/ShadowFixed.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"

BW_REGISTER_COMPONENT(ShadowFixed)

void ShadowFixed::Fields(bw::FieldVisitor& v) {
  v("fakeShadow", fakeShadow);
  v("pointRaycast", pointRaycast);
  v("colliderAllow", colliderAllow);
  v("shadowShow", shadowShow);
}

void ShadowFixed::SetActiveShadow(bool value) {
  if (shadowShow) shadowShow->SetActive(value);
}

void ShadowFixed::RemoveShadow() {
  if (shadowShow) world().Destroy(shadowShow.get());
  shadowShow = nullptr;
}

void ShadowFixed::Update() {
  bw::GameObject* mainGame = Modules::containMainGame.get();
  bw::GameObject* highScore = Modules::containHighScore.get();
  const bool mainShown = mainGame && mainGame->activeInHierarchy();
  const bool highShown = highScore && highScore->activeInHierarchy();
  if (!mainShown && !highShown) return;
  if (Modules::statusGame == StatusGame::bonusEffect) {
    SetActiveShadow(false);
    return;
  }
  auto* physics = bw::PhysicsWorld::Current();
  if (!physics) return;
  const bw::Vec3 origin = pointRaycast ? pointRaycast->transform().position() : transform().position();
  auto found = physics->Raycast(origin, {0, -1, 0}, 50, static_cast<unsigned>(colliderAllow));
  if (!found) {
    SetActiveShadow(false);
    return;
  }
  hit = *found;
  if (!shadowShow) {
    if (!fakeShadow) return;
    // The high score page is preferred when both are shown. The parent cannot be null, because the
    // early return left at least one page visible.
    bw::GameObject* parent = highShown ? highScore : mainGame;
    bw::GameObject* copy = world().Instantiate(*fakeShadow, hit.point, glm::quat(1, 0, 0, 0));
    copy->transform().SetParent(&parent->transform(), true);
    copy->SetActive(true);
    shadowShow = copy;
  } else if (!shadowShow->activeSelf()) {
    shadowShow->SetActive(true);
    return;
  }
  // Lifted by 0.1 so that the shadow does not lie in the same plane as the ground.
  shadowShow->transform().SetPosition(hit.point + bw::Vec3(0, 0.1f, 0));
}
