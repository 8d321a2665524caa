/*
 * Restarts the spark particles on one side of the board, left or right by the caller's flag.
 */
#include "game/runner/PlaySparksSkis.h"

#include "engine/scene/GameObject.h"
#include "game/runner/RunnerCalls.h"

BW_REGISTER_COMPONENT(PlaySparksSkis)

void PlaySparksSkis::PlayParticle(bool leftSide) {
  bw::GameObject* sparks = (leftSide ? parLeft : parRight).get();
  runner_calls::StopParticles(sparks);
  runner_calls::PlayParticles(sparks);
}
