// The game's folders are layered: a folder includes only its own headers, the engine's and
// those of the folders below it. The one exception is the core's link point, RunLinks.cpp,
// through which the state's operations start the hero, the track and the pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest first; a folder may include the ones before it.
const std::vector<std::string> kGameLayers = {"art", "localisation", "core", "world", "runner", "progression",
                                              "online", "multiplayer", "rewards", "pages"};
// Compared as a whole with the path relative to the root, so it must keep forward slashes and no
// leading one.
const char* kLinkPoint = "game/core/RunLinks.cpp";

// Position in the layer list, or -1 for a folder that isn't listed: "core" gives 2 and "pages" 9.
int Rank(const std::string& folder) {
  auto it = std::find(kGameLayers.begin(), kGameLayers.end(), folder);
  return it == kGameLayers.end() ? -1 : static_cast<int>(it - kGameLayers.begin());
}

// "file:line: what" for each include that reaches up, under `root`.
std::vector<std::string> LayerViolations(const fs::path& root) {
  std::vector<std::string> found;
  // Group 1 is the whole included path, group 2 its top folder and group 3 the folder below that.
  // Only quoted includes match, with spaces allowed before and after the hash.
  static const std::regex include(R"re(^\s*#\s*include\s*"((engine|game|app|server)/([a-z]+)/[^"]+)")re");
  for (const char* top : {"engine", "game"}) {
    // Iterating a missing directory would throw, and the temporary tree below begins without an
    // engine folder.
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const fs::path& p = entry.path();
      if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
      const std::string rel = fs::relative(p, root).generic_string();
      // The text between the first two slashes: "game/core/Modules.cpp" gives "core".
      const std::string folder = rel.substr(rel.find('/') + 1, rel.find('/', rel.find('/') + 1) - rel.find('/') - 1);
      std::ifstream in(p);
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[2], targetFolder = m[3];
        bool bad = false;
        if (std::string(top) == "engine") {
          bad = target != "engine";
        } else if (target == "app" || target == "server") {
          bad = true;
        } else if (target == "game" && targetFolder != folder && rel != kLinkPoint) {
          // An unlisted folder on either side is bad, so a new folder must be given a place in the
          // list before it can take part. Otherwise the ranks decide: core (2) including runner
          // (4) is bad, pages (9) including runner is fine.
          bad = Rank(targetFolder) < 0 || Rank(folder) < 0 || Rank(targetFolder) > Rank(folder);
        }
        if (bad) found.push_back(rel + ":" + std::to_string(n) + ": includes " + m[1].str());
      }
    }
  }
  return found;
}

TEST(LayersTest, TheSourceTreeIncludesOnlyDownwards) {
  const std::vector<std::string> found = LayerViolations(BW_TEST_SOURCE_DIR);
  std::string all;
  for (const auto& f : found) all += f + "\n";
  EXPECT_TRUE(found.empty()) << all;
  // Missing folders are skipped by the scan, so a wrong root would also find nothing; this makes
  // such a run fail.
  for (const auto& folder : kGameLayers)
    EXPECT_TRUE(fs::is_directory(fs::path(BW_TEST_SOURCE_DIR) / "game" / folder)) << folder;
}

TEST(LayersTest, AnIncludeThatReachesUpIsFoundAndTheLinkPointMayReachAnywhere) {
  const fs::path root = fs::temp_directory_path() / ("bw-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // A failed assertion in the loop below returns before the final removal, so leftovers may exist.
  fs::remove_all(root);
  auto write = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  // These files are all allowed: the link point reaching up, core reaching down and into the
  // engine, and pages reaching down. They stay in place during the cases.
  write("game/core/RunLinks.cpp", "#include \"game/pages/PageMainGame.h\"\n");
  write("game/core/Modules.cpp", "#include \"game/localisation/AllLanguages.h\"\n#include \"engine/ui/Text.h\"\n");
  write("game/pages/Page.cpp", "#include \"game/runner/HeroController.h\"\n");
  EXPECT_TRUE(LayerViolations(root).empty());

  // Each case breaks one rule. The first sits in core beside the link point, showing that the
  // exception covers one file and not its folder.
  struct Case {
    const char* file;
    const char* text;
  } cases[] = {
      {"game/core/ModulesRun.cpp", "#include \"game/runner/HeroController.h\"\n"},
      {"game/world/Track.cpp", "  #include \"game/pages/PageMainGame.h\"\n"},
      {"game/localisation/Fonts.cpp", "#include \"game/core/Modules.h\"\n"},
      {"game/core/Other.h", "#include \"game/online/LeaderboardClient.h\"\n"},
      {"game/newfolder/X.cpp", "#include \"game/core/Modules.h\"\n"},
      {"engine/ui/Text.cpp", "#include \"game/core/Modules.h\"\n"},
      {"game/runner/Hero.cpp", "#include \"app/brindlewick/Bot.h\"\n"},
  };
  // Each file is removed after its scan, so exactly one violation is expected every time.
  for (const auto& c : cases) {
    write(c.file, c.text);
    const auto found = LayerViolations(root);
    ASSERT_EQ(found.size(), 1u) << c.file;
    EXPECT_EQ(found[0].rfind(std::string(c.file) + ":1:", 0), 0u) << found[0];
    fs::remove(root / c.file);
  }
  fs::remove_all(root);
}

}  // namespace
