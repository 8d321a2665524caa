#pragma once
// What the game asks of the device: its unique identifier, its language, and the
// user's data folder. Tests inject their own values.
#include <filesystem>
#include <string>

#include "engine/device/SystemLanguage.h"

namespace bw {

class Device {
 public:
  virtual ~Device() = default;
  virtual std::string UniqueIdentifier() const = 0;
  virtual SystemLanguage Language() const = 0;
};

// The user's data folder: $BRINDLEWICK_DATA_HOME, else $XDG_DATA_HOME/brindlewick,
// else ~/.local/share/brindlewick. An explicit folder (a command-line option) wins.
// Empty variables count as unset and a relative $XDG_DATA_HOME is ignored; without $HOME
// the home folder comes from the user database, and when there is none either this
// throws std::runtime_error. The folder is not created here.
std::filesystem::path UserDataFolder(const std::filesystem::path& override_folder = {});

// The real device: the identifier is generated once and kept in `folder`/device-id
// (never in the preference store it keys); the language comes from the locale
// (LC_ALL, LC_MESSAGES, LANG in that order).
// The identifier is 32 lowercase hex digits from std::random_device. A file that is
// missing, unreadable or holds anything else (empty, cut short) gets a new identifier,
// written to a temporary file and moved into place, so the file is never left half
// written. When the folder cannot be written the identifier lasts for this object only
// (a log line says so). The language is read from the environment at every call; with
// none of the three set it is Unknown.
class DesktopDevice final : public Device {
 public:
  explicit DesktopDevice(std::filesystem::path folder);
  std::string UniqueIdentifier() const override;
  SystemLanguage Language() const override;

 private:
  std::filesystem::path folder_;
  mutable std::string id_;
};

// A device with fixed answers.
class FixedDevice final : public Device {
 public:
  FixedDevice(std::string id, SystemLanguage language) : id_(std::move(id)), language_(language) {}
  std::string UniqueIdentifier() const override { return id_; }
  SystemLanguage Language() const override { return language_; }
  void SetLanguage(SystemLanguage l) { language_ = l; }
  void SetIdentifier(std::string id) { id_ = std::move(id); }

 private:
  std::string id_;
  SystemLanguage language_;
};

// The device the game uses: the current services' (see engine/services/Services.h), set
// by the program at start-up or by a test. It is not owned. With none set,
// CurrentDevice() throws MissingService (a made-up identifier would key the saved data).
Device& CurrentDevice();
void SetCurrentDevice(Device* device);

}  // namespace bw
