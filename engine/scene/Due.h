#pragma once
// When a wait is over. Times are set from float seconds and summed frame by frame: a wait
// of 0.3 s over three frames of 0.1 s must be over on the third.
namespace bw {

inline constexpr double kDueSlack = 1e-5;
inline bool IsDue(double due, double now) { return due <= now + kDueSlack; }

}  // namespace bw
