/*
 * Registers the listener component; its settings are static header members.
 */
#include "engine/audio/AudioListener.h"

namespace bw {
BW_REGISTER_COMPONENT(AudioListener)
}
