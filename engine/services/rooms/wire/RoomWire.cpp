/*
 * Turns requests and notes into bytes and back. Each Encode drives a Writer that appends to one
 * buffer; each decoder drives a Reader that steps over bytes it does not own. Fields carry no
 * names on the wire, so a decoder must read in the exact order its Encode writes, and a change to
 * one side needs the same change in the other. After a failed read the Reader hands out zeros and
 * empty values, and the decoder drops the whole message at the end. ParseHostPort stands apart and
 * splits an address text.
 */
#include "engine/services/rooms/wire/RoomWire.h"

#include <charconv>
#include <cstring>

namespace bw::roomwire {
namespace {

// Tags are part of the wire format and independent of the order of types in NetValue. They start
// at 1, so a zero byte is no valid tag; renumbering them would make peers misread each other.
enum ValueTag : std::uint8_t { kInt = 1, kFloat, kBool, kText, kBytes };

class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U32(std::uint32_t v) {
    // Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(int v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v) {
    std::uint32_t bits;
    // Copies the bit pattern, so the float arrives exactly as it was, with no rounding through
    // text.
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void Text(std::string_view s) {
    // The length goes first, in bytes and not characters, and no terminator follows; an empty text
    // is four zero bytes.
    U32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  void Bytes(const NetBytes& b) {
    U32(static_cast<std::uint32_t>(b.size()));
    out_.insert(out_.end(), b.begin(), b.end());
  }
  void Vec(const Vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  void Value(const NetValue& v) {
    struct Put {
      Writer& w;
      void operator()(int i) const { w.U8(kInt), w.I32(i); }
      void operator()(float f) const { w.U8(kFloat), w.F32(f); }
      void operator()(bool b) const { w.U8(kBool), w.Bool(b); }
      void operator()(const std::string& s) const { w.U8(kText), w.Text(s); }
      void operator()(const NetBytes& b) const { w.U8(kBytes), w.Bytes(b); }
    };
    // The visitor writes the tag before the payload, since Reader::Value picks the type to read
    // from that first byte.
    std::visit(Put{*this}, v);
  }
  void Values(const NetValues& vs) {
    U32(static_cast<std::uint32_t>(vs.size()));
    for (const auto& v : vs) Value(v);
  }
  void Props(const NetProperties& ps) {
    U32(static_cast<std::uint32_t>(ps.size()));
    // The map iterates in key order, so equal property sets give equal bytes.
    for (const auto& [k, v] : ps) {
      Text(k);
      Value(v);
    }
  }
  void Room(const RoomInfo& r) {
    Text(r.name);
    I32(r.playerCount);
    I32(r.maxPlayers);
    Bool(r.isOpen);
    Bool(r.isVisible);
    Props(r.properties);
  }
  // isLocal is not written, since it depends on who receives the note; a snapshot carries localId
  // for that instead.
  void Player(const NetPlayer& p) {
    I32(p.id);
    Text(p.nickName);
    Bool(p.isMaster);
    Props(p.properties);
  }
  void Object(const NetObject& o) {
    I32(o.id);
    I32(o.ownerId);
    Text(o.prefabName);
    Vec(o.position);
    Vec(o.rotation);
    I32(o.group);
    Values(o.data);
  }
  // Moves the buffer out, so it has to be the last call on a Writer.
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// Every read checks the room left; the first failure sticks and the message is refused.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return left_ == 0; }
  void Fail() { ok_ = false; }

  std::uint8_t U8() {
    // Returning 0 on failure lets callers read on without a check after each field; the sticky
    // flag still refuses the message.
    if (!Need(1)) return 0;
    --left_;
    return *p_++;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    left_ -= 4;
    return v;
  }
  int I32() { return static_cast<int>(U32()); }
  float F32() {
    const std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  bool Bool() {
    const std::uint8_t b = U8();
    // Only 0 and 1 are accepted, so a bool has a single encoding.
    if (b > 1) ok_ = false;
    return b == 1;
  }
  std::string Text() {
    const std::uint32_t n = U32();
    // The length is checked before anything is allocated: with 10 bytes left, a claimed length of
    // 4,000,000,000 fails here and gives an empty string.
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    left_ -= n;
    return s;
  }
  NetBytes Bytes() {
    const std::uint32_t n = U32();
    if (!Need(n)) return {};
    NetBytes b(p_, p_ + n);
    p_ += n;
    left_ -= n;
    return b;
  }
  Vec3 Vec() {
    // Declarators are evaluated left to right, so the three floats come off in the order
    // Writer::Vec put them.
    const float x = F32(), y = F32(), z = F32();
    return {x, y, z};
  }
  NetValue Value() {
    switch (U8()) {
      case kInt: return I32();
      case kFloat: return F32();
      case kBool: return Bool();
      case kText: return Text();
      case kBytes: return Bytes();
      // The 0 only satisfies the return type; the failure flag keeps it from reaching a caller of
      // the decoders.
      default: ok_ = false; return 0;
    }
  }
  // Counts are checked against what is left, so a forged count cannot reserve memory.
  std::uint32_t Count(std::size_t limit) {
    const std::uint32_t n = U32();
    // Each counted item takes at least one byte, so a count above the bytes left cannot be honest.
    // A count of 30 with 20 bytes left fails and returns 0, and the caller's loop does not run.
    if (n > limit || n > left_) ok_ = false;
    return ok_ ? n : 0;
  }
  NetValues Values() {
    NetValues vs;
    const std::uint32_t n = Count(kMaxNetArgs);
    for (std::uint32_t i = 0; i < n && ok_; ++i) vs.push_back(Value());
    return vs;
  }
  NetProperties Props() {
    NetProperties ps;
    const std::uint32_t n = Count(kMaxNetProperties);
    for (std::uint32_t i = 0; i < n && ok_; ++i) {
      std::string k = Text();
      NetValue v = Value();
      // A repeated key keeps its last value, so the map can end up smaller than the count that was
      // read.
      ps.insert_or_assign(std::move(k), std::move(v));
    }
    return ps;
  }
  RoomInfo Room() {
    RoomInfo r;
    r.name = Text();
    r.playerCount = I32();
    r.maxPlayers = I32();
    r.isOpen = Bool();
    r.isVisible = Bool();
    r.properties = Props();
    return r;
  }
  NetPlayer Player() {
    NetPlayer p;
    p.id = I32();
    p.nickName = Text();
    p.isMaster = Bool();
    p.properties = Props();
    return p;
  }
  NetObject Object() {
    NetObject o;
    o.id = I32();
    o.ownerId = I32();
    o.prefabName = Text();
    o.position = Vec();
    o.rotation = Vec();
    o.group = I32();
    o.data = Values();
    return o;
  }

 private:
  bool Need(std::size_t n) {
    // Compares with what is left rather than adding n to the pointer, which could run past the
    // buffer for a large n. Once ok_ is false each later read fails here too, so p_ and left_ stop
    // moving.
    if (!ok_ || n > left_) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const std::uint8_t* p_;
  std::size_t left_;
  bool ok_ = true;
};

// Which optional parts a note carries.
enum NoteParts : std::uint8_t {
  kHasState = 1,
  kHasSnapshot = 2,
  kHasRoomList = 4,
  kIsStream = 8,
  kHasEventRoom = 16,
  kHasEventPlayer = 32,
  kHasEventObject = 64,
  kHasEventCall = 128,
};

// Bounds the count DecodeNote accepts for a room list; a note that claims 4097 rooms is refused
// whole.
constexpr std::size_t kMaxListedRooms = 4096;

}  // namespace

std::vector<std::uint8_t> Encode(const Request& r) {
  Writer w;
  // The kind goes first because it alone tells DecodeRequest which fields follow.
  w.U8(static_cast<std::uint8_t>(r.kind));
  switch (r.kind) {
    case RequestKind::Hello:
      w.U32(r.protocol);
      w.Text(r.text);
      w.Text(r.nick);
      w.Bool(r.autoJoinLobby);
      break;
    case RequestKind::JoinLobby:
    case RequestKind::LeaveRoom:
      break;
    case RequestKind::CreateRoom:
      w.Text(r.text);
      w.I32(r.options.maxPlayers);
      w.Bool(r.options.isVisible);
      w.Bool(r.options.isOpen);
      w.Props(r.options.properties);
      break;
    case RequestKind::JoinRoom:
    case RequestKind::SetNickName:
      w.Text(r.text);
      break;
    case RequestKind::JoinRandom:
    case RequestKind::SetRoomProperties:
    case RequestKind::SetPlayerProperties:
      w.Props(r.properties);
      break;
    case RequestKind::SetRoomFlags:
      // Three states in one byte: 0 leaves the flag unset, 1 is false, 2 is true. A plain bool
      // could not tell "no change given" from "set to false".
      w.U8(r.open ? (*r.open ? 2 : 1) : 0);
      w.U8(r.visible ? (*r.visible ? 2 : 1) : 0);
      break;
    case RequestKind::RemoteCall:
      w.I32(r.viewId);
      w.Text(r.text);
      w.U8(static_cast<std::uint8_t>(r.target));
      w.Values(r.values);
      break;
    case RequestKind::Instantiate:
      w.Object(r.object);
      break;
    case RequestKind::Destroy:
      // The id is enough to name the object, so the rest of it stays off the wire.
      w.I32(r.object.id);
      break;
    case RequestKind::Stream:
      w.I32(r.object.id);
      w.Values(r.values);
      break;
  }
  return w.Take();
}

std::optional<Request> DecodeRequest(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxWireBytes) return std::nullopt;
  Reader rd(data, size);
  Request r;
  const std::uint8_t kind = rd.U8();
  // Checked before the cast, so the switch below sees only kinds in this range. A kind numbered
  // after Stream is refused until the upper bound moves with it.
  if (kind < static_cast<std::uint8_t>(RequestKind::Hello) || kind > static_cast<std::uint8_t>(RequestKind::Stream))
    return std::nullopt;
  r.kind = static_cast<RequestKind>(kind);
  auto flag = [&rd]() -> std::optional<bool> {
    const std::uint8_t f = rd.U8();
    // Fail only marks the reader; the value returned after it is dropped by the ok() check at the
    // end.
    if (f > 2) rd.Fail();
    if (f == 0) return std::nullopt;
    return f == 2;
  };
  switch (r.kind) {
    case RequestKind::Hello:
      r.protocol = rd.U32();
      r.text = rd.Text();
      r.nick = rd.Text();
      r.autoJoinLobby = rd.Bool();
      break;
    case RequestKind::JoinLobby:
    case RequestKind::LeaveRoom:
      break;
    case RequestKind::CreateRoom:
      r.text = rd.Text();
      r.options.maxPlayers = rd.I32();
      r.options.isVisible = rd.Bool();
      r.options.isOpen = rd.Bool();
      r.options.properties = rd.Props();
      break;
    case RequestKind::JoinRoom:
    case RequestKind::SetNickName:
      r.text = rd.Text();
      break;
    case RequestKind::JoinRandom:
    case RequestKind::SetRoomProperties:
    case RequestKind::SetPlayerProperties:
      r.properties = rd.Props();
      break;
    case RequestKind::SetRoomFlags:
      r.open = flag();
      r.visible = flag();
      break;
    case RequestKind::RemoteCall: {
      r.viewId = rd.I32();
      r.text = rd.Text();
      const std::uint8_t t = rd.U8();
      // If the byte was absent, t is 0 and passes as All, but the reader has already failed and
      // the request is still refused below.
      if (t > static_cast<std::uint8_t>(RpcTarget::Master)) return std::nullopt;
      r.target = static_cast<RpcTarget>(t);
      r.values = rd.Values();
      break;
    }
    case RequestKind::Instantiate:
      r.object = rd.Object();
      break;
    case RequestKind::Destroy:
      r.object.id = rd.I32();
      break;
    case RequestKind::Stream:
      r.object.id = rd.I32();
      r.values = rd.Values();
      break;
  }
  // Leftover bytes refuse the message as well as missing ones: a LeaveRoom of two bytes is not
  // accepted, though its kind byte is good.
  if (!rd.ok() || !rd.AtEnd()) return std::nullopt;
  return r;
}

std::vector<std::uint8_t> Encode(const Note& n) {
  Writer w;
  const RoomEvent& e = n.event;
  std::uint8_t parts = 0;
  if (n.state) parts |= kHasState;
  if (n.roomSnapshot) parts |= kHasSnapshot;
  if (n.roomList) parts |= kHasRoomList;
  if (n.stream) parts |= kIsStream;
  // Presence is judged by content: a room with an empty name, or a player or object with id 0,
  // counts as absent and arrives as the default.
  if (!e.room.name.empty()) parts |= kHasEventRoom;
  if (e.player.id != 0) parts |= kHasEventPlayer;
  if (e.object.id != 0) parts |= kHasEventObject;
  // A stream note uses the same sender, view and values fields as a remote call, so it needs this
  // part whatever its event kind.
  if (e.kind == RoomEventKind::RemoteCall || n.stream) parts |= kHasEventCall;
  w.U8(parts);
  w.U8(static_cast<std::uint8_t>(e.kind));
  w.U8(static_cast<std::uint8_t>(e.cause));
  w.U8(static_cast<std::uint8_t>(e.reason));
  if (n.state) w.U8(static_cast<std::uint8_t>(*n.state));
  if (n.roomSnapshot) {
    w.U32(static_cast<std::uint32_t>(n.players.size()));
    for (const auto& p : n.players) w.Player(p);
    w.I32(n.localId);
    w.I32(n.masterId);
  }
  if (n.roomList) {
    w.U32(static_cast<std::uint32_t>(n.roomList->size()));
    for (const auto& r : *n.roomList) w.Room(r);
  }
  if (parts & kHasEventRoom) w.Room(e.room);
  if (parts & kHasEventPlayer) w.Player(e.player);
  if (parts & kHasEventObject) w.Object(e.object);
  if (parts & kHasEventCall) {
    w.I32(e.senderId);
    w.I32(e.viewId);
    w.Text(e.method);
    w.Values(e.args);
  }
  // Written without a part bit, even when empty. The smallest note is therefore 8 bytes: four
  // leading bytes and a zero count.
  w.Props(e.properties);
  return w.Take();
}

std::optional<Note> DecodeNote(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxWireBytes) return std::nullopt;
  Reader rd(data, size);
  Note n;
  RoomEvent& e = n.event;
  const std::uint8_t parts = rd.U8();
  const std::uint8_t kind = rd.U8(), cause = rd.U8(), reason = rd.U8();
  // Each bound names the last enumerator, so a value appended to one of these enums must also move
  // its bound here. Zero is the first value of all three, so no lower check is needed.
  if (kind > static_cast<std::uint8_t>(RoomEventKind::ObjectDestroyed) ||
      cause > static_cast<std::uint8_t>(DisconnectCause::ServerClosed) ||
      reason > static_cast<std::uint8_t>(JoinFailReason::NoMatchingRoom))
    return std::nullopt;
  e.kind = static_cast<RoomEventKind>(kind);
  e.cause = static_cast<DisconnectCause>(cause);
  e.reason = static_cast<JoinFailReason>(reason);
  if (parts & kHasState) {
    const std::uint8_t s = rd.U8();
    if (s > static_cast<std::uint8_t>(RoomClientState::LeavingRoom)) return std::nullopt;
    n.state = static_cast<RoomClientState>(s);
  }
  if (parts & kHasSnapshot) {
    n.roomSnapshot = true;
    // The count can be at most kMaxRoomPlayers, so a snapshot holds a full room at the engine's
    // cap and no more.
    const std::uint32_t count = rd.Count(static_cast<std::size_t>(kMaxRoomPlayers));
    for (std::uint32_t i = 0; i < count && rd.ok(); ++i) n.players.push_back(rd.Player());
    n.localId = rd.I32();
    n.masterId = rd.I32();
  }
  if (parts & kHasRoomList) {
    std::vector<RoomInfo> list;
    const std::uint32_t count = rd.Count(kMaxListedRooms);
    for (std::uint32_t i = 0; i < count && rd.ok(); ++i) list.push_back(rd.Room());
    // Set even when the list is empty, so a receiver can tell "no rooms now" from a note that
    // carries no list.
    n.roomList = std::move(list);
  }
  n.stream = (parts & kIsStream) != 0;
  if (parts & kHasEventRoom) e.room = rd.Room();
  if (parts & kHasEventPlayer) e.player = rd.Player();
  if (parts & kHasEventObject) e.object = rd.Object();
  // Goes by the part bit and not by the kind, because stream notes carry these fields too.
  if (parts & kHasEventCall) {
    e.senderId = rd.I32();
    e.viewId = rd.I32();
    e.method = rd.Text();
    e.args = rd.Values();
  }
  e.properties = rd.Props();
  if (!rd.ok() || !rd.AtEnd()) return std::nullopt;
  return n;
}

bool ParseHostPort(std::string_view text, std::string& host, int& port) {
  const auto colon = text.rfind(':');
  const std::string_view h = colon == std::string_view::npos ? text : text.substr(0, colon);
  // Works on a copy, so host and port stay untouched when the text is refused. Without a colon the
  // caller's port is kept as the default.
  int p = port;
  if (colon != std::string_view::npos) {
    const std::string_view digits = text.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole tail must be digits: "host:70a" stops early at the 'a', "host:" has none, and
    // "host:70000" is above the range, so each is refused.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value > 65535)
      return false;
    p = static_cast<int>(value);
  }
  // An empty host part falls back on the caller's: ":7000" with host "a" gives "a" and 7000, and
  // fails if the caller's host is empty too.
  if (h.empty() && host.empty()) return false;
  if (!h.empty()) host = std::string(h);
  port = p;
  return true;
}

}  // namespace bw::roomwire
