// Replay files: any bytes read as a recording or fail with std::runtime_error.
#include <stdexcept>

#include "app/brindlewick/Replay.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  const auto file = bwfuzz::WriteScratch("run.replay", bwfuzz::AsText(data, size));
  try {
    const Recording r = ReadRecording(file.string());
    (void)r.events.size();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
