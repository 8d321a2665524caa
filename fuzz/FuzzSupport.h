#pragma once
// Helpers shared by the harnesses. A finding is a crash, a sanitizer report, a leak, an
// exception that escapes, or a broken property (FuzzCheck).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace bwfuzz {

// Aborts with the message when `ok` is false, so libFuzzer keeps the input.
void FuzzCheck(bool ok, const char* what);

// A folder of its own for this fuzzing process, removed at exit. Harnesses that must
// hand a parser a file write it here.
const std::filesystem::path& ScratchDir();
// Writes `bytes` to ScratchDir()/relative (folders made as needed) and returns the path.
std::filesystem::path WriteScratch(const std::string& relative, std::string_view bytes);

// Drops the engine's debug log lines: a fuzzer would spend its time printing them.
void SilenceLog();

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace bwfuzz
