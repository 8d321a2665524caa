/*
 * Picks the client to poll anew each frame, so a replaced service takes effect.
 */
#include "engine/web/WebPollSystem.h"

#include "engine/services/Services.h"
#include "engine/web/WebClient.h"

namespace bw {

void WebPollSystem::BeginFrame(World& world) {
  WebClient* client = client_ ? client_ : world.services().web;
  (client ? *client : Web()).Poll();
}

}  // namespace bw
