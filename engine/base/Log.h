#pragma once
// The debug log: plain lines without levels. Tests can capture it.
#include <functional>
#include <string>
#include <string_view>

namespace bw {

void DebugLog(std::string_view line);
// Replaces where lines go (stderr by default); an empty function restores stderr.
void SetLogSink(std::function<void(std::string_view)> sink);

}  // namespace bw
