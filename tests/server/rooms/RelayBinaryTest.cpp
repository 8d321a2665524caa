// The relay's program holds the room wire and nothing more of the engine or the game: no
// function or global the game's or the engine's own objects define, and none of the
// libraries only they need (Bullet, curl, libpng, SQLite, ...). Read with nm and readelf.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The object files of a library, one path a line (written by the build).
std::vector<std::string> ObjectsOf(const char* listFile) {
  std::vector<std::string> objects;
  std::ifstream in(listFile);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) objects.push_back(line);
  return objects;
}

// Global functions and data the files define (nm types T, D, B, R), by mangled name.
// Weak symbols (inline functions, templates, the standard library's) are left out: any
// program that includes the same header holds them.
std::set<std::string> DefinedGlobals(const std::vector<std::string>& files) {
  std::set<std::string> names;
  std::string args;
  for (const auto& f : files) args += " " + Quoted(f);
  std::istringstream lines(Output("nm --defined-only -P" + args + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name, type;
    if (!(fields >> name >> type)) continue;
    if (type == "T" || type == "D" || type == "B" || type == "R") names.insert(name);
  }
  return names;
}

bool IsNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether `line` holds a name that starts with `prefix` (not inside a longer name); with
// `scope`, only a class of that prefix followed by "::" ("btCollisionWorld::...").
bool HoldsName(const std::string& line, const std::string& prefix, bool scope = false) {
  for (std::size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1)) {
    if (at > 0 && IsNamePart(line[at - 1])) continue;
    std::size_t end = at + prefix.size();
    if (!scope) return true;
    if (end >= line.size() || !std::isupper(static_cast<unsigned char>(line[end]))) continue;
    while (end < line.size() && IsNamePart(line[end])) ++end;
    if (line.compare(end, 2, "::") == 0) return true;
  }
  return false;
}

std::string Demangled(const std::string& name) {
  return Output("echo " + Quoted(name) + " | c++filt");
}

void ExpectNoneShared(const std::set<std::string>& relay, const char* listFile, const char* what) {
  const auto objects = ObjectsOf(listFile);
  ASSERT_FALSE(objects.empty()) << listFile;
  const auto theirs = DefinedGlobals(objects);
  ASSERT_GT(theirs.size(), 100u) << "nm read too little of " << what;
  std::vector<std::string> shared;
  for (const auto& name : theirs)
    if (relay.contains(name)) shared.push_back(name);
  std::string sample;
  for (std::size_t i = 0; i < shared.size() && i < 10; ++i) sample += Demangled(shared[i]);
  EXPECT_TRUE(shared.empty()) << "the relay holds " << shared.size() << " symbols of " << what << ":\n"
                              << sample;
}

class RelayBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Output("command -v nm readelf c++filt").empty()) GTEST_SKIP() << "binutils are not installed";
    relay = DefinedGlobals({BW_TEST_ROOMS});
    ASSERT_GT(relay.size(), 10u) << "nm read nothing of " << BW_TEST_ROOMS;
  }
  std::set<std::string> relay;
};

TEST_F(RelayBinaryTest, HoldsNoCodeOfTheGameOrOfTheEngineBeyondTheRoomWire) {
  ExpectNoneShared(relay, BW_TEST_GAME_OBJECTS, "the game");
  ExpectNoneShared(relay, BW_TEST_ENGINE_OBJECTS, "the engine (outside the room wire)");
  // The room wire itself is there: the relay decodes requests with it.
  const std::string all = Output("nm -C " + Quoted(BW_TEST_ROOMS));
  EXPECT_NE(all.find("bw::roomwire::DecodeRequest"), std::string::npos);
  EXPECT_NE(all.find("bw::RoomRules::Handle"), std::string::npos);
}

TEST_F(RelayBinaryTest, NamesNothingOfTheGameOrOfTheEnginesLibraries) {
  const std::string all = Output("nm -C " + Quoted(BW_TEST_ROOMS));  // defined and wanted alike
  const struct {
    const char* what;
    const char* prefix;
    bool scope;
  } forbidden[] = {
      {"the hero", "HeroController", false}, {"the game's state", "Modules::", false},
      {"the engine's world", "bw::World::", false}, {"Bullet", "bt", true},
      {"curl", "curl_", false},               {"libpng", "png_", false},
      {"SQLite", "sqlite3_", false},
  };
  for (const auto& f : forbidden) {
    std::istringstream lines(all);
    std::string hit;
    for (std::string line; hit.empty() && std::getline(lines, line);)
      if (HoldsName(line, f.prefix, f.scope)) hit = line;
    EXPECT_TRUE(hit.empty()) << f.what << ": " << hit;
  }
  const std::string needed = Output("readelf -d " + Quoted(BW_TEST_ROOMS));
  ASSERT_NE(needed.find("NEEDED"), std::string::npos);
  for (const char* lib : {"libcurl", "libpng", "libBullet", "libLinearMath", "libsqlite3", "libturbojpeg", "libSDL2"})
    EXPECT_EQ(needed.find(lib), std::string::npos) << lib;
  EXPECT_NE(needed.find("libenet"), std::string::npos);
}

}  // namespace
