#include "engine/content/loader/JsonReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bw::loader {
namespace {

// The library's message without its "[json.exception...] " prefix.
std::string Plain(const Json::exception& e) {
  std::string what = e.what();
  if (auto at = what.find("] "); at != std::string::npos) what.erase(0, at + 2);
  return what;
}

// The library's own document builder, told of every event, with the depth capped and the
// place of the value being read kept: when the parser stops, that place is where.
class PlacedDom {
 public:
  explicit PlacedDom(Json& doc) : dom_(doc, false) { levels_.reserve(32); }

  bool null() { return Done(dom_.null()); }
  bool boolean(bool v) { return Done(dom_.boolean(v)); }
  bool number_integer(Json::number_integer_t v) { return Done(dom_.number_integer(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Done(dom_.number_unsigned(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return Done(dom_.number_float(v, s)); }
  bool string(Json::string_t& v) { return Done(dom_.string(v)); }
  bool binary(Json::binary_t& v) { return Done(dom_.binary(v)); }
  bool start_object(std::size_t n) { return Enter(false) && dom_.start_object(n); }
  bool key(Json::string_t& k) {
    levels_.back().key = k;
    return dom_.key(k);
  }
  bool end_object() { return Leave(dom_.end_object()); }
  bool start_array(std::size_t n) { return Enter(true) && dom_.start_array(n); }
  bool end_array() { return Leave(dom_.end_array()); }
  bool parse_error(std::size_t position, const std::string& token, const Json::exception& e) {
    syntax_ = dynamic_cast<const Json::parse_error*>(&e) != nullptr;
    message_ = Plain(e);
    where_ = Where();
    return dom_.parse_error(position, token, e);
  }

  bool tooDeep() const { return tooDeep_; }
  bool syntax() const { return syntax_; }
  const std::string& message() const { return message_; }
  const std::string& where() const { return where_; }

 private:
  struct Level {
    bool list;
    std::size_t next;  // in a list: the index of the value being read
    std::string key;   // in an object: the key of the value being read
  };
  bool Done(bool ok) {
    if (!levels_.empty() && levels_.back().list) ++levels_.back().next;
    return ok;
  }
  bool Enter(bool list) {
    if (static_cast<int>(levels_.size()) >= kMaxJsonDepth) {
      tooDeep_ = true;
      return false;  // stops the parser
    }
    levels_.push_back({list, 0, {}});
    return true;
  }
  bool Leave(bool ok) {
    levels_.pop_back();
    return Done(ok);
  }
  std::string Where() const {
    Json::json_pointer pointer;
    for (const Level& l : levels_) {
      if (l.list)
        pointer /= l.next;
      else
        pointer /= l.key;
    }
    return pointer.to_string();
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<Level> levels_;
  bool tooDeep_ = false;
  bool syntax_ = false;
  std::string message_;
  std::string where_;
};

}  // namespace

bool ReadCapped(const std::filesystem::path& file, std::string& text, ReadFailure& failure) {
  // Non-blocking, so a FIFO put in place of a file cannot hang the open.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  failure.missing = fd < 0 && (errno == ENOENT || errno == ENOTDIR);
  if (fd < 0) {
    failure.message =
        failure.missing ? "no such file" : std::string("cannot open the file (") + std::strerror(errno) + ")";
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    failure.message = std::string("cannot read the file (") + std::strerror(errno) + ")";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    failure.message = "not a regular file";
    return false;
  }
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size > kMaxFileBytes) {
    failure.message = "file is too large (" + std::to_string(size) + " bytes, at most " +
                      std::to_string(kMaxFileBytes) + ")";
    return false;
  }
  // Its own size and one byte more, to see whether it grew since; a file that grew is
  // read on in pieces, still up to the cap. One open, one fstat, the reads.
  std::size_t have = 0;
  text.resize(static_cast<std::size_t>(size) + 1);
  while (true) {
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure.message = std::string("read error (") + std::strerror(errno) + ")";
      return false;
    }
    if (n == 0) break;  // the end
    have += static_cast<std::size_t>(n);
    if (have > kMaxFileBytes) {
      failure.message = "file is too large (at most " + std::to_string(kMaxFileBytes) + " bytes)";
      return false;
    }
    if (have == text.size())
      text.resize(std::min<std::size_t>(text.size() + (64u << 10), static_cast<std::size_t>(kMaxFileBytes) + 1));
  }
  text.resize(have);
  return true;
}

bool ParseJson(std::string_view text, Json& doc, ReadFailure& failure) {
  PlacedDom dom(doc);
  if (Json::sax_parse(text.begin(), text.end(), &dom)) return true;
  doc = Json();
  if (dom.tooDeep()) {
    failure.where.clear();
    failure.message = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
  } else if (dom.syntax()) {
    failure.where.clear();
    failure.message = "not valid JSON: " + dom.message();
  } else {
    // A number beyond double's range, and the like: reported where it stands.
    failure.where = dom.where();
    failure.message = "not a usable value: " + dom.message();
  }
  return false;
}

bool ReadJsonFile(const std::filesystem::path& file, Json& doc, ReadFailure& failure) {
  std::string text;
  return ReadCapped(file, text, failure) && ParseJson(text, doc, failure);
}

}  // namespace bw::loader
