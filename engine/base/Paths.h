#pragma once
#include <filesystem>

namespace bw {

// The folder of the shipped content (data/): SetContentFolder's (the --content option), else
// $BRINDLEWICK_CONTENT, else share/brindlewick/data beside the program's own folder (the
// install layout, which a build folder mirrors). Throws, saying where it looked, when none is
// there: a program never falls back to a folder it was not given.
std::filesystem::path ContentFolder();
void SetContentFolder(const std::filesystem::path& folder);
// Where the content of an installed program at `program` lives.
std::filesystem::path ContentFolderBeside(const std::filesystem::path& program);

}  // namespace bw
