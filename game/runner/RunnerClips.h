#pragma once
// The hero's and the chaser's clips: keyframed poses of the bones of a primitive body,
// found by content as "AnimationClip:runner/<Name>".
#include <string>
#include <vector>

namespace runner_clips {

// Every clip this table serves.
std::vector<std::string> ClipNames();

}  // namespace runner_clips
