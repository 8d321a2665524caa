/*
 * Measures and checks names, values and properties against the room caps, and searches and edits
 * the containers of players and objects. Both AreValidNetProperties and NetStream::Write measure
 * with NetValueBytes, so one definition of size backs both byte caps. The free functions keep no
 * state; a NetStream keeps a byte count for writing and a cursor for reading.
 */
#include "engine/services/rooms/wire/RoomTypes.h"

#include <algorithm>

#include "engine/base/Utf8.h"

namespace bw {

bool RoomIsFull(const RoomInfo& info) {
  const int limit = info.maxPlayers > 0 ? info.maxPlayers : kMaxRoomPlayers;
  return info.playerCount >= limit;
}

bool HasAllProperties(const NetProperties& have, const NetProperties& expected) {
  // Variants are equal only when they hold the same type, so int 1 does not match float 1.0. An
  // empty `expected` matches everything.
  return std::all_of(expected.begin(), expected.end(), [&](const auto& entry) {
    auto it = have.find(entry.first);
    return it != have.end() && it->second == entry.second;
  });
}

bool PropertiesFit(const NetProperties& into, const NetProperties& add) {
  // Only new keys count: 63 entries plus two changes, one to a key already there, make 64 and fit.
  // MergeProperties does not check, so ask here first.
  const auto fresh = std::count_if(add.begin(), add.end(), [&](const auto& e) { return !into.contains(e.first); });
  return into.size() + static_cast<std::size_t>(fresh) <= kMaxNetProperties;
}

void MergeProperties(NetProperties& into, const NetProperties& add) {
  for (const auto& [key, value] : add) into.insert_or_assign(key, value);
}

std::optional<NetPlayer> FindPlayerIn(const std::vector<NetPlayer>& players, int playerId) {
  for (const auto& p : players)
    if (p.id == playerId) return p;
  return std::nullopt;
}

std::vector<NetObject> TakeObjectsOf(std::vector<NetObject>& objects, int ownerId) {
  std::vector<NetObject> gone;
  // The match is copied out before erase_if moves later objects over its slot.
  std::erase_if(objects, [&](const NetObject& o) {
    if (o.ownerId != ownerId) return false;
    gone.push_back(o);
    return true;
  });
  return gone;
}

// Payload only: "abc" counts 3 here but takes 8 bytes on the wire, with its tag and length.
std::size_t NetValueBytes(const NetValue& value) {
  struct Size {
    std::size_t operator()(int) const { return sizeof(std::int32_t); }
    std::size_t operator()(float) const { return sizeof(float); }
    std::size_t operator()(bool) const { return 1; }
    std::size_t operator()(const std::string& s) const { return s.size(); }
    std::size_t operator()(const NetBytes& b) const { return b.size(); }
  };
  return std::visit(Size{}, value);
}

std::size_t NetValuesBytes(const NetValues& values) {
  std::size_t n = 0;
  for (const auto& v : values) n += NetValueBytes(v);
  return n;
}

bool IsValidNetName(std::string_view name) {
  if (name.size() > kMaxNetNameBytes || !IsValidUtf8(name)) return false;
  // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and fail the
  // control test.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool IsValidRemoteMethodName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNetNameBytes) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name.front())) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool AreValidNetProperties(const NetProperties& properties) {
  if (properties.size() > kMaxNetProperties) return false;
  std::size_t bytes = 0;
  for (const auto& [key, value] : properties) {
    if (key.empty() || !IsValidNetName(key)) return false;
    bytes += key.size() + NetValueBytes(value);
  }
  return bytes <= kMaxNetMessageBytes;
}

bool NetStream::Write(NetValue value) {
  if (!writing_) return false;
  // Measured before the move below empties the value. A refused write changes nothing, so a
  // smaller value may still fit afterwards.
  const std::size_t size = NetValueBytes(value);
  if (values_.size() >= kMaxStreamValuesPerTick || bytes_ + size > kMaxStreamBytesPerTick) return false;
  bytes_ += size;
  values_.push_back(std::move(value));
  return true;
}

std::optional<NetValue> NetStream::Read() {
  if (writing_ || next_ >= values_.size()) return std::nullopt;
  return values_[next_++];
}

}  // namespace bw
