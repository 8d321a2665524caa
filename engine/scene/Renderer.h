#pragma once
// Base of everything that draws an object (models, quads, particles). Switching it
// off hides the object without deactivating it.
#include "engine/scene/Component.h"

namespace bw {

class Renderer : public Component {
  BW_COMPONENT(Renderer, Component)
};

}  // namespace bw
