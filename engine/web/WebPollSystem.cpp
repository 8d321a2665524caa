#include "engine/web/WebPollSystem.h"

#include "engine/web/WebClient.h"

namespace bw {

void WebPollSystem::BeginFrame(World&) { (client_ ? *client_ : Web()).Poll(); }

}  // namespace bw
