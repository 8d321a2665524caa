// UTF-8 from players and peers (engine/base/Utf8.h): the reader never steps outside
// the text, agrees with the validity check and the counters, and what it reads from
// well-formed text writes back byte for byte.
#include <string>

#include "engine/base/Utf8.h"
#include "fuzz/FuzzSupport.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view s = bwfuzz::AsText(data, size);
  std::string rewritten;
  int good = 0;
  bool allGood = true;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t before = i;
    // Asked before NextCodePoint, which moves i past the sequence.
    const std::size_t expectLength = bw::Utf8SequenceLength(s, i);
    char32_t cp = 0;
    const bool ok = bw::NextCodePoint(s, i, cp);
    // Moving on by at least one byte is also what ends this loop.
    FuzzCheck(i > before && i - before <= 4 && i <= s.size(), "NextCodePoint steps 1 to 4 bytes inside the text");
    if (ok) {
      FuzzCheck(expectLength == i - before, "Utf8SequenceLength matches the step");
      FuzzCheck(cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF), "a code point read is a scalar value");
      const std::size_t at = rewritten.size();
      bw::AppendUtf8(rewritten, cp);
      // Compares only the tail just appended. Bytes C3 A9 read as U+00E9 and must come back as C3
      // A9; an overlong form such as C0 80, if accepted, would come back shorter and fail.
      FuzzCheck(rewritten.compare(at, std::string::npos, s.substr(before, i - before)) == 0,
                "a code point read writes back as the same bytes");
      ++good;
    } else {
      // A cut sequence costs one byte at a time: E2 82 41 is two refusals and then the letter A,
      // so good ends at 1.
      FuzzCheck(expectLength == 0 && i == before + 1, "a malformed byte is stepped over alone");
      allGood = false;
    }
  }
  FuzzCheck(bw::IsValidUtf8(s) == allGood, "IsValidUtf8 agrees with the reader");
  FuzzCheck(bw::CountCodePoints(s) == good, "CountCodePoints counts what the reader accepts");
  // Refused bytes are never added to rewritten, so the comparison only makes sense when there were
  // none.
  if (allGood) {
    FuzzCheck(rewritten == s, "well-formed text writes back unchanged");
    if (!s.empty()) {
      std::string shorter(s);
      bw::PopCodePoint(shorter);
      FuzzCheck(bw::IsValidUtf8(shorter) && bw::CountCodePoints(shorter) == good - 1,
                "PopCodePoint removes exactly one whole character");
    }
  }
  return 0;
}
