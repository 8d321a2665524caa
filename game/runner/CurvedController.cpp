/*
 * Bends the rendered world by letting four values wander between their bounds while a run is in
 * play. Each physics step passes every value through a temporary CurvedDrift and copies the result
 * back, then Apply writes all four to the render settings. Start finds those settings first, and
 * switches the driving off when the player has turned bending off.
 */
#include "game/runner/CurvedController.h"

#include "engine/base/Random.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"

BW_REGISTER_COMPONENT(CurvedController)

void CurvedDrift::Step(bw::Random& random, float speedGame) {
  if (!running) {
    // A step that draws a rate does not move the value. The game speed is taken in here, so a
    // later change counts from the next drift: a draw of 0.005 at speed 2 moves 0.01 per step
    // until a bound is met.
    change = random.Range(speed.x, speed.y) * speedGame;
    running = true;
    return;
  }
  value += change;
  // With max 1, a value of 0.98 and a change of 0.03 gives 1.01, is set to 1 and ends the drift. A
  // new rate that still points outwards is clamped again, so the value rests at the bound until a
  // draw points inwards.
  if (value > max) {
    value = max;
    running = false;
  } else if (value < min) {
    value = min;
    running = false;
  }
}

void CurvedController::Fields(bw::FieldVisitor& v) {
  v("maxXBend", maxXBend);
  v("minXBend", minXBend);
  v("maxYBend", maxYBend);
  v("minYBend", minYBend);
  v("maxXBias", maxXBias);
  v("minXBias", minXBias);
  v("maxYBias", maxYBias);
  v("minYBias", minYBias);
  v("speedXBend", speedXBend);
  v("speedYBend", speedYBend);
  v("speedXBias", speedXBias);
  v("speedYBias", speedYBias);
  v("xBend", xBend);
  v("yBend", yBend);
  v("xBias", xBias);
  v("yBias", yBias);
  v("myCurved", myCurved);
}

void CurvedController::Start() {
  myCurved = GetComponent<bw::RenderSettings>();
  if (!myCurved) myCurved = bw::RenderSettings::Active(world());
  // Off in the settings: no bending for as long as the program runs.
  if (Modules::curvedWorld == 0) {
    xBend = yBend = xBias = yBias = 0;
    Apply();
    // The settings may sit on this object too; they must keep drawing the fog and light.
    if (GetComponent<bw::RenderSettings>()) SetEnabled(false);
    else gameObject().SetActive(false);
    return;
  }
  Apply();
}

void CurvedController::FixedUpdate() {
  if (Modules::statusGame != StatusGame::play) return;
  auto step = [](float& value, float lo, float hi, bw::Vec2 speed, bool& running, float& change) {
    CurvedDrift d{lo, hi, speed, running, change, value};
    d.Step(bw::CurrentRandom(), Modules::speedGame);
    value = d.value;
    running = d.running;
    change = d.change;
  };
  // Despite its name, valueXBend holds the change per step; the value itself is xBend. The same
  // goes for the three calls below.
  step(xBend, minXBend, maxXBend, speedXBend, mesRunXBend, valueXBend);
  step(yBend, minYBend, maxYBend, speedYBend, mesRunYBend, valueYBend);
  step(xBias, minXBias, maxXBias, speedXBias, mesRunXBias, valueXBias);
  step(yBias, minYBias, maxYBias, speedYBias, mesRunYBias, valueYBias);
  Apply();
}

void CurvedController::Apply() const {
  if (bw::RenderSettings* settings = myCurved.get()) {
    settings->look.bend = {xBend, yBend};
    settings->look.bias = {xBias, yBias};
  }
}
