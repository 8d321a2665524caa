/*
 * Starts the frame on its own input, else the world's, else CurrentInput(), which throws when none
 * is set.
 */
#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"
#include "engine/services/Services.h"

namespace bw {

void InputSystem::BeginFrame(World& world) {
  Input* in = input_ ? input_ : world.services().input;
  (in ? *in : CurrentInput()).BeginFrame();
}

}  // namespace bw
