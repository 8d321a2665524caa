/*
 * Runs the outside services' queued callbacks at the start of each frame.
 */
#include "engine/services/ServicePumpSystem.h"

#include "engine/services/Services.h"

namespace bw {

void ServicePumpSystem::BeginFrame(World& world) { world.services().PumpOutsideServices(); }

}  // namespace bw
