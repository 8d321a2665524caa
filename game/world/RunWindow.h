#pragma once
// Whether an obstacle or pickup restarted now may be shown, by the state of the run:
// in play always; at the start of a run, after a continue or a landing only beyond the
// clear window in front of the hero; in a pause, after the run or stopped never.
namespace world {
bool MayStartAt(float z);
}
