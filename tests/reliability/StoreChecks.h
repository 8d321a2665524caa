#pragma once
// Checks of a save store that the kill test and the soak share.
#include <filesystem>
#include <string>
#include <vector>

namespace bw {
class PrefStore;
}

namespace bwtest {

// Scrambled values whose two copies disagree (each one described in `problems`). Needs
// the scrambling key of the store's device in force (Modules::LoadDataSave sets it).
int CountDisagreeingCopies(const bw::PrefStore& store, std::vector<std::string>& problems);

// SQLite's own check of the file ("ok" when whole), read-only.
std::string IntegrityCheck(const std::filesystem::path& file);

}  // namespace bwtest
