/*
 * Offers each limit in two forms: a yes/no test for callers that treat an oversized entry as
 * absent, and a throwing check built on that test for writes.
 */
#pragma once
// Size checks shared by the store implementations, so both refuse the same writes.
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/prefs/PrefStore.h"

namespace bw::prefs_detail {

inline bool KeyFits(std::string_view key) { return key.size() <= kMaxPrefKeyBytes; }
inline bool ValueFits(std::string_view value) { return value.size() <= kMaxPrefValueBytes; }

// The limit is inclusive: a key of 1024 bytes passes, one of 1025 throws.
inline void CheckKey(std::string_view key) {
  if (!KeyFits(key)) {
    throw std::length_error("preference key of " + std::to_string(key.size()) +
                            " bytes is longer than " + std::to_string(kMaxPrefKeyBytes));
  }
}

inline void CheckValue(std::string_view value) {
  if (!ValueFits(value)) {
    throw std::length_error("preference text of " + std::to_string(value.size()) +
                            " bytes is longer than " + std::to_string(kMaxPrefValueBytes));
  }
}

}  // namespace bw::prefs_detail
