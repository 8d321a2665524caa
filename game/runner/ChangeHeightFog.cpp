/*
 * Scales fog distances and backdrop opacity by the hero's height, in physics steps and only during
 * the fly scene. The last values stay in force after the flight until ResetValue restores the
 * originals.
 */
#include "game/runner/ChangeHeightFog.h"

#include <algorithm>

#include "engine/graphics/Material.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"

BW_REGISTER_COMPONENT(ChangeHeightFog)

void ChangeHeightFog::Fields(bw::FieldVisitor& v) {
  v("maxHeight", maxHeight);
  v("fogOrigin", fogOrigin);
  v("fogMinValue", fogMinValue);
  v("matBGFakeCity", matBGFakeCity);
  v("colorOrigin", colorOrigin);
}

void ChangeHeightFog::FixedUpdate() {
  bw::GameObject* hero = Modules::mainCharacter.get();
  if (!hero || Modules::statusGame != StatusGame::flyScene) return;
  // With the default fields a height of 25 gives h 0.5, fog from 35 to 65 and alpha 0.5; at 50 the
  // fog runs from 0 to 30 and alpha is 0. maxHeight must not be zero.
  const float h = hero->transform().position().y / maxHeight;
  fogStart = std::max(fogOrigin.x * (1 - h), fogMinValue.x);
  fogEnd = std::max(fogOrigin.y * (1 - h), fogMinValue.y);
  colorNow = colorOrigin;
  colorNow.a = std::max(1 - h, 0.0f);
  Apply();
}

void ChangeHeightFog::ResetValue() {
  fogStart = fogOrigin.x;
  fogEnd = fogOrigin.y;
  colorNow = colorOrigin;
  Apply();
}

void ChangeHeightFog::Apply() {
  if (auto* settings = bw::RenderSettings::Active(world())) {
    settings->look.fogStartDistance = fogStart;
    settings->look.fogEndDistance = fogEnd;
  }
  if (matBGFakeCity) matBGFakeCity->color = colorNow;
}
