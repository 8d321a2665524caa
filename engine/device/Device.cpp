#include "engine/device/Device.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Percent.h"
#include "engine/services/Services.h"

namespace bw {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kIdentifierLength = 32;

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::optional<fs::path> HomeFolder() {
  if (auto home = Env("HOME")) return fs::path(*home);
  // A session without $HOME (a service, a stripped environment): ask the user database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

std::string HexIdentifier(std::random_device& source, std::size_t length) {
  std::vector<unsigned char> bytes((length + 1) / 2);
  for (auto& b : bytes) b = static_cast<unsigned char>(source() & 0xFFu);
  return HexLower(bytes.data(), bytes.size()).substr(0, length);
}

bool IsIdentifier(std::string_view s) {
  if (s.size() != kIdentifierLength) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The stored identifier, or nothing when the file is missing, unreadable, empty, cut
// short or holds anything but one identifier (a trailing line break is allowed).
std::optional<std::string> ReadIdentifier(const fs::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[kIdentifierLength + 8];
  std::size_t used = 0;
  while (used < sizeof buffer) {
    const ssize_t n = read(fd, buffer + used, sizeof buffer - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  std::string_view text(buffer, used);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (!IsIdentifier(text)) return std::nullopt;
  return std::string(text);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes a rename or link inside `folder` survive a power cut.
void SyncFolder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes `id` to a private temporary file beside `file`, synced, and returns its path.
std::optional<fs::path> WriteTemporary(const fs::path& file, const std::string& id,
                                       std::random_device& source) {
  // Built by appending: GCC 12 warns falsely on a chain of string additions here.
  std::string name(1, '.');
  name += file.filename().string();
  name += '.';
  name += HexIdentifier(source, 8);
  name += ".tmp";
  const fs::path temp = file.parent_path() / name;
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  const bool ok = WriteAll(fd, id + "\n") && fsync(fd) == 0;
  close(fd);
  if (!ok) {
    unlink(temp.c_str());
    return std::nullopt;
  }
  return temp;
}

// Reads the identifier kept in `folder`, making and storing a new one when there is none
// to read. The new file appears whole or not at all: it is written beside the final
// name and then moved there.
std::string LoadOrCreateIdentifier(const fs::path& folder) {
  const fs::path file = folder / "device-id";
  if (auto id = ReadIdentifier(file)) return *id;

  std::random_device source;
  const std::string id = HexIdentifier(source, kIdentifierLength);
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::optional<fs::path> temp = ec ? std::nullopt : WriteTemporary(file, id, source);
  if (!temp) {
    DebugLog("device: cannot write " + file.string() + "; the identifier lasts this run only");
    return id;
  }
  // link() refuses to replace a file, so when two copies of the game start together
  // only one identifier wins and the other copy adopts it.
  if (link(temp->c_str(), file.c_str()) == 0) {
    unlink(temp->c_str());
    SyncFolder(folder);
    return id;
  }
  if (errno == EEXIST) {
    if (auto other = ReadIdentifier(file)) {
      unlink(temp->c_str());
      return *other;
    }
  }
  // The file there is unusable (or the file system has no hard links): replace it.
  if (rename(temp->c_str(), file.c_str()) == 0) {
    SyncFolder(folder);
    return id;
  }
  const int error = errno;
  unlink(temp->c_str());
  DebugLog("device: cannot replace " + file.string() + ": " + std::strerror(error) +
           "; the identifier lasts this run only");
  return id;
}

}  // namespace

fs::path UserDataFolder(const fs::path& override_folder) {
  if (!override_folder.empty()) return override_folder;
  if (auto folder = Env("BRINDLEWICK_DATA_HOME")) return fs::path(*folder);
  // The base directory rules say a relative $XDG_DATA_HOME is to be ignored.
  if (auto xdg = Env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / "brindlewick";
  }
  if (auto home = HomeFolder()) return *home / ".local" / "share" / "brindlewick";
  throw std::runtime_error(
      "no user data folder: set BRINDLEWICK_DATA_HOME or HOME, or pass a data folder");
}

DesktopDevice::DesktopDevice(fs::path folder) : folder_(std::move(folder)) {}

std::string DesktopDevice::UniqueIdentifier() const {
  if (id_.empty()) id_ = LoadOrCreateIdentifier(folder_);
  return id_;
}

SystemLanguage DesktopDevice::Language() const {
  // POSIX precedence for messages: the first of these that is set decides, even "C".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto locale = Env(name)) return SystemLanguageFromLocale(*locale);
  }
  return SystemLanguage::Unknown;
}

Device& CurrentDevice() {
  if (Device* device = CurrentServices().device) return *device;
  throw MissingService("device");
}

void SetCurrentDevice(Device* device) { CurrentServices().device = device; }

}  // namespace bw
