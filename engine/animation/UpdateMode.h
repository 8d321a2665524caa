#pragma once

namespace bw {

// Which clock drives an animation: the game's scaled time (stops in pause) or real
// time (runs on while the time scale is 0, as a pause countdown must).
enum class UpdateMode { Normal, UnscaledTime };

}  // namespace bw
