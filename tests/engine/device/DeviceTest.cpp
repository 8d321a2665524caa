/*
 * Tests the desktop device and the folder it keeps its data in. An identifier is made on first
 * use, written to a file and read back by later devices on the same folder; the tests look at both
 * the returned value and the file. Language and data folder come from environment variables, which
 * ScopedEnv changes for one case at a time. The current device is a global pointer, which its test
 * sets and clears again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/device/Device.h"
#include "engine/services/Services.h"
#include "tests/support/TempDir.h"

namespace bw {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  // Undoes the changes newest first, so a variable set twice ends with its first value: if LANG
  // was X and became A and then B, the list holds X and A, and X is put back last.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first, it->second);
  }
  // nullopt unsets the variable.
  void Set(const std::string& name, std::optional<std::string> value) {
    const char* old = std::getenv(name.c_str());
    // Saved before the change and copied into a string, since the pointer from getenv may not
    // survive setenv. An unset variable is kept as nullopt, apart from an empty one, because the
    // cases below treat them as different inputs.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Apply(name, value);
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      // The last argument tells setenv to overwrite a value that is already there.
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& file, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // next read sees the full text.
  std::ofstream(file, std::ios::binary) << text;
}

// Accepts exactly 32 lower-case hex digits, so a line break carried over from the file would fail
// it.
bool IsHexIdentifier(const std::string& id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Directory order is unspecified; the callers compare with a single name, where it cannot matter.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class DesktopDeviceIdTest : public ::testing::Test {
 protected:
  bwtest::TempDir temp_;
  // Built from temp_, which must therefore stay declared first. Neither the folder nor the file is
  // created here.
  const fs::path folder_ = temp_ / "data";
  const fs::path file_ = folder_ / "device-id";
};

TEST_F(DesktopDeviceIdTest, GeneratedOnceAndKeptInTheFolder) {
  DesktopDevice device(folder_);  // the folder does not exist yet
  const std::string id = device.UniqueIdentifier();
  EXPECT_TRUE(IsHexIdentifier(id)) << id;
  EXPECT_EQ(device.UniqueIdentifier(), id);
  EXPECT_EQ(ReadFile(file_), id + "\n");
  // Nothing else is left behind, such as the temporary file.
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"device-id"});

  // A later start (a new object on the same folder) reads the same identifier.
  EXPECT_EQ(DesktopDevice(folder_).UniqueIdentifier(), id);
}

TEST_F(DesktopDeviceIdTest, AnExistingIdentifierIsAdoptedAsItIs) {
  fs::create_directories(folder_);
  const std::string stored = "0123456789abcdef0123456789abcdef";
  WriteFile(file_, stored + "\n");
  EXPECT_EQ(DesktopDevice(folder_).UniqueIdentifier(), stored);
  WriteFile(file_, stored);  // without the line break too
  EXPECT_EQ(DesktopDevice(folder_).UniqueIdentifier(), stored);
  // Adopting an identifier does not rewrite the file, so the missing line break stays missing.
  EXPECT_EQ(ReadFile(file_), stored);
}

TEST_F(DesktopDeviceIdTest, AnUnusableFileIsReplaced) {
  fs::create_directories(folder_);
  const std::string cases[] = {
      "",
      "\n",
      "0123456789abcdef",                     // cut short
      "0123456789abcdef0123456789abcde",      // one digit missing
      "0123456789abcdef0123456789abcdef0",    // one too many
      "0123456789ABCDEF0123456789ABCDEF",     // not the form this code writes
      "0123456789abcdef 123456789abcdef",
      std::string(4096, 'a'),
  };
  for (const std::string& content : cases) {
    WriteFile(file_, content);
    const std::string id = DesktopDevice(folder_).UniqueIdentifier();
    EXPECT_TRUE(IsHexIdentifier(id)) << '"' << content << '"';
    EXPECT_EQ(ReadFile(file_), id + "\n") << '"' << content << '"';
    // A further device must read back the replacement; a file that was still unusable would give
    // another identifier here.
    EXPECT_EQ(DesktopDevice(folder_).UniqueIdentifier(), id) << '"' << content << '"';
  }
  // Checked after all eight replacements, so a leftover from any of them would show.
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"device-id"});
}

TEST_F(DesktopDeviceIdTest, FoldersGetTheirOwnIdentifiers) {
  const std::string a = DesktopDevice(temp_ / "a").UniqueIdentifier();
  const std::string b = DesktopDevice(temp_ / "b").UniqueIdentifier();
  EXPECT_NE(a, b);
}

TEST_F(DesktopDeviceIdTest, AnUnwritableFolderStillGivesOneIdentifierPerDevice) {
  // A regular file in the middle of the path makes creating the folder fail whatever rights the
  // test runs with, which removing write permission would not do for root.
  WriteFile(temp_ / "blocker", "a file where the folder should be");
  std::vector<std::string> log;
  // The sink refers to the local log, so it is taken out again below before that list goes away.
  SetLogSink([&](std::string_view line) { log.emplace_back(line); });
  DesktopDevice device(temp_ / "blocker" / "data");
  const std::string id = device.UniqueIdentifier();
  SetLogSink({});
  EXPECT_TRUE(IsHexIdentifier(id)) << id;
  // Nothing could be stored, so the same answer can only come from the device object itself.
  EXPECT_EQ(device.UniqueIdentifier(), id);
  // Covers the first call alone, as the sink was already removed before the second.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("device-id"), std::string::npos) << log[0];
}

TEST(DesktopDeviceLanguage, TheFirstSetLocaleVariableDecides) {
  struct Case {
    std::optional<std::string> lc_all, lc_messages, lang;
    SystemLanguage expected;
  };
  const Case cases[] = {
      {"fr_FR.UTF-8", "de_DE", "es_ES", SystemLanguage::French},
      {std::nullopt, "de_DE", "es_ES", SystemLanguage::German},
      {"", "de_DE", "es_ES", SystemLanguage::German},  // empty counts as unset
      {std::nullopt, std::nullopt, "pt_BR.UTF-8", SystemLanguage::Portuguese},
      {"", "", "zh_TW", SystemLanguage::ChineseTraditional},
      {"C", "de_DE", "es_ES", SystemLanguage::Unknown},  // set, though it names no language
      {std::nullopt, std::nullopt, std::nullopt, SystemLanguage::Unknown},
  };
  bwtest::TempDir temp;
  // One device serves all cases, so Language has to read the environment on each call and not once
  // at construction.
  const DesktopDevice device(temp.path());
  for (const Case& c : cases) {
    // Declared inside the loop, so the old values return after each case and none leaks into the
    // next.
    ScopedEnv env;
    env.Set("LC_ALL", c.lc_all);
    env.Set("LC_MESSAGES", c.lc_messages);
    env.Set("LANG", c.lang);
    EXPECT_EQ(device.Language(), c.expected)
        << c.lc_all.value_or("(unset)") << " / " << c.lc_messages.value_or("(unset)") << " / "
        << c.lang.value_or("(unset)");
  }
}

TEST(UserDataFolder, FollowsTheOverrideThenTheEnvironment) {
  struct Case {
    fs::path override_folder;
    std::optional<std::string> data_home, xdg, home;
    fs::path expected;
  };
  // An empty path stands for no override. The override and the first variable are taken as they
  // are, while the other two get a folder name added: /x becomes /x/brindlewick. A relative XDG
  // value is passed over, so that row falls through to HOME.
  const Case cases[] = {
      {"/opt/saves", "/d", "/x", "/h", "/opt/saves"},
      {{}, "/d", "/x", "/h", "/d"},
      {{}, "", "/x", "/h", "/x/brindlewick"},
      {{}, std::nullopt, "/x", "/h", "/x/brindlewick"},
      {{}, std::nullopt, "", "/h", "/h/.local/share/brindlewick"},
      {{}, std::nullopt, "relative/xdg", "/h", "/h/.local/share/brindlewick"},
      {{}, std::nullopt, std::nullopt, "/h", "/h/.local/share/brindlewick"},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.Set("BRINDLEWICK_DATA_HOME", c.data_home);
    env.Set("XDG_DATA_HOME", c.xdg);
    env.Set("HOME", c.home);
    EXPECT_EQ(UserDataFolder(c.override_folder), c.expected) << c.expected;
  }
}

TEST(CurrentDevice, IsTheOneSetAndAnErrorWithoutOne) {
  // Clears whatever an earlier test in the same process may have set, so the check does not depend
  // on test order.
  SetCurrentDevice(nullptr);
  EXPECT_THROW(CurrentDevice(), MissingService);

  FixedDevice phone("fedcba9876543210fedcba9876543210", SystemLanguage::German);
  SetCurrentDevice(&phone);
  // Comparing addresses shows that the object itself is handed out and not a copy.
  EXPECT_EQ(&CurrentDevice(), &phone);
  EXPECT_EQ(CurrentDevice().Language(), SystemLanguage::German);

  // The phone is a local, so the global pointer must be cleared before the test returns.
  SetCurrentDevice(nullptr);
  EXPECT_THROW(CurrentDevice(), MissingService);
}

}  // namespace
}  // namespace bw
