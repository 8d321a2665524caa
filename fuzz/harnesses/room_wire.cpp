// Room messages from a peer or the relay, and the live picture's frames: any bytes decode
// to a request or a note that encodes again, or to nothing; a frame is taken only at the
// agreed size.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "engine/image/Texture.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "fuzz/FuzzSupport.h"
#include "game/multiplayer/LiveFrames.h"

using bwfuzz::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bwfuzz::SilenceLog();
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 0) {
    if (const auto r = bw::roomwire::DecodeRequest(data, size)) {
      const auto again = bw::roomwire::Encode(*r);
      FuzzCheck(bw::roomwire::DecodeRequest(again.data(), again.size()).has_value(), "a request re-encodes");
    }
  } else if (mode == 1) {
    if (const auto n = bw::roomwire::DecodeNote(data, size)) {
      const auto again = bw::roomwire::Encode(*n);
      FuzzCheck(bw::roomwire::DecodeNote(again.data(), again.size()).has_value(), "a note re-encodes");
    }
  } else {
    bw::Texture into(32, 24, bw::PixelFormat::RGB8);
    const auto before = into.Data();
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (!LiveFrames::Decode(bytes, into)) FuzzCheck(into.Data() == before, "a refused frame leaves the picture");
  }
  return 0;
}
