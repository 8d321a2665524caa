/*
 * Supplies, through a macro, the out-of-line type definition for Renderer.
 */
#include "engine/scene/Renderer.h"

namespace bw {
BW_DEFINE_COMPONENT_TYPE(Renderer)
}
