#include "engine/services/ServicePumpSystem.h"

#include "engine/services/Services.h"

namespace bw {

void ServicePumpSystem::BeginFrame(World&) { PumpAllServices(); }

}  // namespace bw
