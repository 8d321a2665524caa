#pragma once
#include <filesystem>

namespace bw {

// The folder of the shipped content (data/). Defaults to the source tree's data/
// folder; $BRINDLEWICK_CONTENT or SetContentFolder moves it.
std::filesystem::path ContentFolder();
void SetContentFolder(const std::filesystem::path& folder);

}  // namespace bw
