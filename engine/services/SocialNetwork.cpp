/*
 * Checks graph paths and ids before they are used in a request. Both checks share one segment
 * rule, so a valid id can be placed in a path as it is.
 */
#include "engine/services/SocialNetwork.h"

namespace bw {
namespace {

bool IsSegmentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

bool IsValidSegment(std::string_view s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (char c : s) {
    if (!IsSegmentChar(c)) return false;
  }
  return true;
}

}  // namespace

bool IsValidGraphPath(std::string_view path) {
  constexpr std::size_t kMaxPathBytes = 512;
  if (path.size() < 2 || path.size() > kMaxPathBytes || path.front() != '/') return false;
  std::size_t start = 1;
  // The <= matters for a trailing slash: "/me/" has size 4, so start reaches 4, the last segment
  // is empty and the path is refused.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (!IsValidSegment(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

bool IsValidSocialId(std::string_view id) { return id.size() <= kMaxSocialIdBytes && IsValidSegment(id); }

}  // namespace bw
