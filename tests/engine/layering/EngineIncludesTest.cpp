// The engine knows nothing of the game: no file under engine/ includes the game, the
// programs, the servers or the tests. The room wire (engine/services/rooms/wire), which the
// relay links alone, includes nothing of the engine beyond engine/base and itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = BW_TEST_SOURCE_DIR;

// The project headers a source text includes, in order ("game/core/Modules.h"); the
// project names its own in quotes, the system's and libraries' in angle brackets.
std::vector<std::string> ProjectIncludes(std::istream& in) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, include)) out.push_back(m[1]);
  }
  return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// "file: include" for each include of a file below `folder` that `allowed` refuses.
template <class Allowed>
std::vector<std::string> Offenders(const fs::path& folder, Allowed allowed) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inl")) continue;
    std::ifstream in(entry.path());
    for (const auto& inc : ProjectIncludes(in))
      if (!allowed(inc)) out.push_back(fs::relative(entry.path(), kSource).string() + ": " + inc);
  }
  return out;
}

bool OutsideTheEngine(const std::string& include) {
  for (const char* top : {"game/", "app/", "server/", "tests/"})
    if (StartsWith(include, top)) return true;
  return false;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(EngineIncludes, TheScanSeesIncludesAndTellsTheGameFromTheEngine) {
  std::istringstream text("#include <vector>\n  #  include \"game/core/Modules.h\"\n// #include \"app/x.h\"\n");
  const auto found = ProjectIncludes(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "game/core/Modules.h");
  EXPECT_TRUE(OutsideTheEngine(found[0]));
  EXPECT_FALSE(OutsideTheEngine("engine/scene/World.h"));
}

TEST(EngineIncludes, NoEngineFileIncludesTheGameTheProgramsOrTheServers) {
  ASSERT_TRUE(fs::is_directory(kSource / "engine")) << kSource;
  const auto bad = Offenders(kSource / "engine", [](const std::string& inc) { return !OutsideTheEngine(inc); });
  EXPECT_TRUE(bad.empty()) << Lines(bad);
}

TEST(EngineIncludes, TheRoomWireIncludesOnlyEngineBaseAndItself) {
  const fs::path wire = kSource / "engine/services/rooms/wire";
  ASSERT_TRUE(fs::is_directory(wire));
  const auto bad = Offenders(wire, [](const std::string& inc) {
    return StartsWith(inc, "engine/base/") || StartsWith(inc, "engine/services/rooms/wire/");
  });
  EXPECT_TRUE(bad.empty()) << Lines(bad);
}

}  // namespace
