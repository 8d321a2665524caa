/*
 * Turns a recording into lines of text and back, and computes the digests that tell whether it
 * still fits the content and the program. One writer serves both files and strings. ParseRecording
 * holds its input to that layout: the magic line, each header entry once, then events, results and
 * saved values, and the end line last. A breach throws std::runtime_error, so a caller gets a
 * whole recording or none.
 */
#include "app/brindlewick/Replay.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "engine/base/Paths.h"

namespace {
constexpr const char* kMagic = "brindlewick-recording 1";
// The last line of a whole recording: a file without it was cut short.
constexpr const char* kEnd = "end";

// Each byte is xored in before the multiplication, which wraps at 64 bits, so the order of the
// bytes matters. Changing either constant changes the digests that recordings are checked by.
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void Add(const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
  }
  // The extra byte is the string's closing zero: without it "ab" then "c" would hash like "a" then
  // "bc".
  void Add(const std::string& s) { Add(s.data(), s.size() + 1); }
  bool AddFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    // The last block is usually short and makes read fail, yet gcount still tells its size: 70000
    // bytes go in as 65536 and then 4464.
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) Add(buf, static_cast<std::size_t>(in.gcount()));
    return true;
  }
  std::string Hex() const {
    std::ostringstream s;
    s << std::hex << std::setw(16) << std::setfill('0') << h;
    return s.str();
  }
};
}  // namespace

std::string ContentDigest() {
  namespace fs = std::filesystem;
  const fs::path root = bw::ContentFolder();
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) files.push_back(it->path());
  // Directory order is not fixed, so the files are sorted first. Paths go in relative to the root:
  // moving the folder keeps the digest, renaming a file changes it.
  std::sort(files.begin(), files.end());
  Fnv f;
  for (auto& p : files) {
    f.Add(fs::relative(p, root).generic_string());
    f.AddFile(p);
  }
  return f.Hex();
}

std::string CodeDigest() {
  Fnv f;
  // On Linux this path is the running program itself. Where it cannot be opened a plain word is
  // returned, so the recording's code line still reads back.
  if (!f.AddFile("/proc/self/exe")) return "unknown";
  return f.Hex();
}

namespace {
void Write(std::ostream& out, const Recording& r) {
  out << kMagic << "\n"
      << "seed " << r.seed << "\n"
      << "content " << r.contentDigest << "\n"
      << "code " << r.codeDigest << "\n"
      << "date " << r.year << " " << r.month << " " << r.day << "\n"
      << "seconds " << std::setprecision(17) << r.seconds << "\n"
      << "runs " << r.runs << "\n"
      << "frames " << r.frames << "\n";
  // Nine significant digits bring a float back exactly, as the 17 above do for a double; fewer
  // could shift a touch and make the replay diverge.
  for (const InputEvent& e : r.events)
    out << "event " << e.frame << " " << static_cast<int>(e.action) << " " << e.finger << " " << std::setprecision(9)
        << e.position.x << " " << e.position.y << "\n";
  for (const std::string& line : r.results) out << "result " << line << "\n";
  for (const auto& [k, v] : r.saved) out << "saved " << k << " " << v << "\n";
  out << kEnd << "\n";
}
}  // namespace

void WriteRecording(const std::string& file, const Recording& r) {
  std::ofstream out(file, std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file);
  Write(out, r);
  if (!out) throw std::runtime_error("cannot write " + file);
}

std::string RecordingText(const Recording& r) {
  std::ostringstream out;
  Write(out, r);
  return out.str();
}

Recording ReadRecording(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file);
  return ParseRecording(in, file);
}

Recording ParseRecording(std::istream& in, const std::string& file) {
  Recording r;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error(file + ":" + std::to_string(number) + ": " + why);
  };
  if (!std::getline(in, line) || line != kMagic) fail("not a recording");
  ++number;
  // Each line of the header once, before any event.
  const std::vector<std::string> header{"seed", "content", "code", "date", "seconds", "runs", "frames"};
  std::vector<bool> seen(header.size(), false);
  bool ended = false;
  while (std::getline(in, line)) {
    ++number;
    if (ended) fail("entries after the end of the recording");
    std::istringstream s(line);
    std::string key;
    s >> key;
    const auto h = std::find(header.begin(), header.end(), key);
    if (h != header.end()) {
      const auto i = static_cast<std::size_t>(h - header.begin());
      if (seen[i]) fail("a second '" + key + "' line");
      if (!r.events.empty() || !r.results.empty() || !r.saved.empty()) fail("'" + key + "' after the input");
      seen[i] = true;
    } else if (key != kEnd && key != "event" && key != "result" && key != "saved") {
      fail("unknown entry '" + key + "'");
    } else if (key != kEnd && std::find(seen.begin(), seen.end(), false) != seen.end()) {
      fail("incomplete recording: its header lacks '" +
           header[static_cast<std::size_t>(std::find(seen.begin(), seen.end(), false) - seen.begin())] + "'");
    }
    if (key == kEnd) {
      ended = true;
      continue;
    }
    if (key == "seed") s >> r.seed;
    else if (key == "content") s >> r.contentDigest;
    else if (key == "code") s >> r.codeDigest;
    else if (key == "date") s >> r.year >> r.month >> r.day;
    else if (key == "seconds") s >> r.seconds;
    else if (key == "runs") s >> r.runs;
    else if (key == "frames") s >> r.frames;
    else if (key == "event") {
      InputEvent e;
      int action = 0;
      s >> e.frame >> action >> e.finger >> e.position.x >> e.position.y;
      if (action < 0 || action > 3) fail("bad touch action");
      e.action = static_cast<bw::TouchAction>(action);
      // With 600 frames, 0 to 599 pass. Unreadable numbers are left to the check at the end of the
      // loop, which reports them as a bad value.
      if (!s.fail() && (e.frame < 0 || e.frame >= r.frames)) fail("an event outside the recording's frames");
      // Equal frames are fine, but play-back looks only at the next event: one behind its frame
      // would block those that follow.
      if (!s.fail() && !r.events.empty() && e.frame < r.events.back().frame) fail("events out of order");
      r.events.push_back(e);
    } else if (key == "result") {
      // The rest of the line after the key: a bare or indented "result" has no fixed offset.
      std::string rest;
      std::getline(s, rest);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      r.results.push_back(rest);
      // Skips the s.fail() check below: reading an empty rest sets that flag, though an empty
      // result is allowed.
      continue;
    } else if (key == "saved") {
      std::string k;
      s >> k;
      std::string rest;
      std::getline(s, rest);
      // Only the separating space goes; further spaces belong to the value.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      r.saved.emplace_back(k, rest);
      continue;
    } else {
      fail("unknown entry '" + key + "'");
    }
    if (s.fail()) fail("bad value");
  }
  if (!ended) {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (!seen[i]) fail("incomplete recording: only part of its header (no '" + header[i] + "')");
    fail("incomplete recording: cut short (no '" + std::string(kEnd) + "' line)");
  }
  // Reached when the end line follows a partial header; events, results and saved values are
  // refused earlier while the header has gaps.
  if (std::find(seen.begin(), seen.end(), false) != seen.end()) fail("incomplete recording: its header is not whole");
  return r;
}
