#pragma once
// Reading one content file: the whole file, capped in size, parsed with a cap on how deep
// arrays and objects nest. A file that cannot be used says why, and where in the text
// the parser stopped when a value there is the reason.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/content/loader/ContentDocument.h"

namespace bw::loader {

inline constexpr std::uintmax_t kMaxFileBytes = 8u << 20;
inline constexpr int kMaxJsonDepth = 128;

struct ReadFailure {
  std::string where;     // a JSON pointer; empty for the whole file
  std::string message;
  bool missing = false;  // there is no such file
};

// The file's bytes, at most kMaxFileBytes of them (the size on disk can be stale, so the
// read itself is capped too).
bool ReadCapped(const std::filesystem::path& file, std::string& text, ReadFailure& failure);
// The text as JSON in `doc`: "not valid JSON" for a syntax error, "not a usable value" at
// the value's place for one the parser cannot hold (a number beyond double's range),
// and refused when nested deeper than kMaxJsonDepth.
bool ParseJson(std::string_view text, Json& doc, ReadFailure& failure);
// Both.
bool ReadJsonFile(const std::filesystem::path& file, Json& doc, ReadFailure& failure);

}  // namespace bw::loader
