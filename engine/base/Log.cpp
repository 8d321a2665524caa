/*
 * Sends each line to one replaceable sink, or to stderr while that sink is empty.
 */
#include "engine/base/Log.h"

#include <cstdio>

namespace bw {
namespace {
std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}
}  // namespace

void DebugLog(std::string_view line) {
  if (Sink()) {
    Sink()(line);
    return;
  }
  // A string_view need not end in a zero byte, so the length is passed.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void SetLogSink(std::function<void(std::string_view)> sink) { Sink() = std::move(sink); }

}  // namespace bw
