#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"

namespace bw {

void InputSystem::BeginFrame(World&) { (input_ ? *input_ : CurrentInput()).BeginFrame(); }

}  // namespace bw
