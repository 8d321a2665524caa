// Two headless players race each other through the room relay, each its own program:
// one wins, the other loses, and each keeps its result.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A program started with its output in a pipe; killed when the test lets go of it.
struct Program {
  // Stays -1 if the pipe could not be made; the clean-up below acts on positive values only, since
  // kill with -1 would signal every process it may.
  pid_t pid = -1;
  int out = -1;
  // Output and errors together, growing with each Poll and never cleared, so a test can search for
  // a line that arrived earlier.
  std::string text;
  // The raw wait status, to be read with WIFEXITED and WEXITSTATUS once done is true.
  int status = -1;
  // Set once the child has been waited for. From then on its pid must not be signalled or waited
  // on, as the system may give the number to another process.
  bool done = false;

  Program(const std::string& program, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      // execv wants a null-terminated list of non-const pointers. They point into the caller's
      // strings, which live in the child until execv replaces it.
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
      // the buffers that fork copied from the test program; 127 is the shell's code for a command
      // not found.
      _exit(127);
    }
    // The parent gives up its write end, otherwise the pipe would not report its end after the
    // child has gone.
    close(fds[1]);
    out = fds[0];
    // Without blocking, the read loop in Poll stops when the pipe is empty instead of waiting for
    // the next output.
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
  }
  // A failed ASSERT returns from a test with its programs still running; this ends them, and the
  // wait leaves no zombie behind.
  ~Program() {
    if (pid > 0 && !done) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (out >= 0) close(out);
  }
  // Reads what is there; true once the program has ended and its output is drained.
  bool Poll(int waitMs) {
    pollfd p{out, POLLIN, 0};
    // Waits at most waitMs and returns sooner when output arrives or the pipe closes, so the
    // callers' loops need no sleep of their own.
    if (poll(&p, 1, waitMs) > 0) {
      char buf[4096];
      ssize_t n;
      while ((n = read(out, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    }
    // WNOHANG gives 0 while the child runs. Checking done first makes further calls after the end
    // harmless.
    if (!done && waitpid(pid, &status, WNOHANG) == pid) done = true;
    return done;
  }
  // Asks the program to end and blocks until it has. Setting done keeps the destructor from
  // signalling it again; text keeps just what Poll had read.
  void Stop() {
    if (pid > 0 && !done) {
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
      done = true;
    }
  }
};

// The relay is built beside the game unless the server programs are left out.
fs::path RelayProgram() {
#ifdef BW_TEST_ROOMS
  return BW_TEST_ROOMS;
#else
  // The empty path is what the race tests check to skip themselves.
  return {};
#endif
}

// The pointer leads into the document itself, so writing through it edits the scene. It holds
// until the array around it grows or is replaced. A node without children yields null.
json* ChildNamed(json& node, const std::string& name) {
  for (auto& c : node["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

// The shipped content with the race's objects in the main scene: the stand-in boxes
// give way to the race's prefabs (same names, so every link to them holds) and the
// room manager joins the scene.
void SpliceRaceObjects(const fs::path& content) {
  const fs::path scene = content / "scenes" / "MainGame.json";
  json doc = json::parse(std::ifstream(scene));
  // This and the pointers below lead into the objects array. Every swap must be finished before
  // the push_back further down, which may move the array's elements and leave them dangling.
  json* ui = nullptr;
  for (auto& o : doc["objects"])
    if (o.value("name", "") == "UI") ui = &o;
  ASSERT_NE(ui, nullptr);
  json* boxes = ChildNamed(*ui, "Boxes");
  json* contain = ChildNamed(*ui, "ContainMainGame");
  ASSERT_TRUE(boxes && contain);
  json* play = ChildNamed(*contain, "UIPlay");
  ASSERT_NE(play, nullptr);
  const std::pair<json*, const char*> swaps[] = {{boxes, "FindOpponentsBox"},
                                                 {boxes, "ResultOnlineBox"},
                                                 {boxes, "NetworkBox"},
                                                 {boxes, "RoomBox"},
                                                 {play, "PanelViewEnemy"},
                                                 {play, "ParentResultOnline"}};
  for (const auto& [parent, name] : swaps) {
    // The replacement is written over the old child, so it keeps its place among its siblings and
    // the other pointers in the table stay good.
    json* old = ChildNamed(*parent, name);
    ASSERT_NE(old, nullptr) << name;
    *old = json{{"prefab", std::string("multiplayer/") + name}, {"name", name}};
  }
  doc["objects"].push_back(json::parse(R"({
    "prefab": "multiplayer/NetworkManager", "name": "NetworkManager",
    "overrides": [{"component": "NetworkMagnager", "fields": {
      "messageFindBox": "@UI/Boxes/FindOpponentsBox",
      "imageShowLive": "@UI/ContainMainGame/UIPlay/PanelViewEnemy/ImageShowLive:Image",
      "roomBox": "@UI/Boxes/RoomBox"}}]})"));
  // The temporary stream closes at the end of this statement, so the scene is complete on disk
  // before a player is started on it.
  std::ofstream(scene) << doc.dump(1);
}

// Takes the first match: "result": "win" gives win. Output without such a field gives an empty
// string, which equals neither expected result.
std::string ResultOf(const std::string& out) {
  std::smatch m;
  static const std::regex re("\"result\": \"([a-z]*)\"");
  return std::regex_search(out, m, re) ? m[1].str() : "";
}

// For the field score, the text "score": 1234 gives 1234; a missing field gives -1. The opening
// quote in the pattern keeps a longer name that merely ends in the field's name from matching.
long long NumberOf(const std::string& out, const char* field) {
  std::smatch m;
  const std::regex re(std::string("\"") + field + "\": (-?[0-9]+)");
  return std::regex_search(out, m, re) ? std::stoll(m[1]) : -1;
}

struct Saved {
  int wins = -1;
  long long best = -1;
};

// What the next start reads back from a player's folder: the race counter and the run.
Saved SavedRace(const fs::path& folder) {
  // The game code reads its device, store and random source through globals, so this sets them up
  // in the test's own process. Call it after the player has ended.
  bw::DesktopDevice device(folder);
  bw::SetCurrentDevice(&device);
  auto store = bw::OpenSqlitePrefStore(folder / "prefs.sqlite");
  bw::SetPrefs(store.get());
  bw::SetCurrentRandom(&bw::Random::Global());
  AllLanguages::EnsureLoaded();
  // The Modules values are static and outlive a call, so the first player's figures must be wiped
  // before the second player's are loaded.
  Modules::ResetToDefaults();
  Modules::LoadDataSave();
  const Saved saved{Modules::totalWin, static_cast<long long>(Modules::totalScore)};
  // The globals are cleared before the store and device they point to are destroyed on return.
  bw::SetCurrentRandom(nullptr);
  bw::SetPrefs(nullptr);
  bw::SetCurrentDevice(nullptr);
  return saved;
}

TEST(OnlineRaceTest, TwoPlayersRaceThroughTheRelayOneWinsOneLoses) {
  if (RelayProgram().empty()) GTEST_SKIP() << "built without the room relay";
  ASSERT_TRUE(fs::exists(RelayProgram())) << RelayProgram();
  // Declared before the programs, so it is destroyed after them, when none of them is still using
  // the folder.
  bwtest::TempDir dir;
  const fs::path content = dir / "content";
  fs::copy(fs::path(BW_TEST_SOURCE_DIR) / "data", content, fs::copy_options::recursive);
  SpliceRaceObjects(content);
  // An ASSERT inside a helper returns from the helper only; the test has to stop itself.
  if (HasFatalFailure()) return;

  // Port 0 lets the system choose a free port, so the real address has to be read from the relay's
  // first line.
  Program relay(RelayProgram().string(), {"--listen", "127.0.0.1:0"});
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  // Ends at the first full line, when the relay exits or at the deadline; the check below tells
  // which.
  while (relay.text.find('\n') == std::string::npos && !relay.Poll(50) && Clock::now() < deadline) {
  }
  ASSERT_EQ(relay.text.rfind("listening on 127.0.0.1:", 0), 0u) << relay.text;
  const std::string address = relay.text.substr(std::string("listening on ").size(),
                                                relay.text.find('\n') - std::string("listening on ").size());

  // The first player lets go after 30 s of racing; the second plays on.
  std::vector<fs::path> folders{dir / "one", dir / "two"};
  const char* playSeconds[] = {"30", "600"};
  std::vector<std::unique_ptr<Program>> players;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    fs::create_directories(folders[i]);
    players.push_back(std::make_unique<Program>(
        BW_TEST_APP, std::vector<std::string>{"--headless", "--bot", "--online", "--rooms", address, "--seed",
                                              std::to_string(11 + i), "--data-dir", folders[i].string(), "--content",
                                              content.string(), "--seconds", playSeconds[i]}));
    // Two players who both find no room make one each and wait apart: the second
    // starts once the first has made its room.
    if (i == 0) {
      // The search word must match the program's output letter for letter, odd spelling included.
      while (players[0]->text.find("cretate") == std::string::npos && !players[0]->Poll(20) &&
             Clock::now() < deadline) {
      }
      ASSERT_NE(players[0]->text.find("cretate"), std::string::npos) << players[0]->text;
    }
  }
  bool allDone = false;
  while (!allDone && Clock::now() < deadline) {
    allDone = true;
    // Poll comes before allDone so that both players are read in each round. The other way round,
    // a running first player would leave the second's pipe unread, and a full pipe blocks its
    // writer.
    for (auto& p : players) allDone = p->Poll(20) && allDone;
  }
  ASSERT_TRUE(allDone) << "the race did not end within 120 s:\n" << players[0]->text << "\n---\n" << players[1]->text;
  relay.Stop();

  std::vector<std::string> results;
  for (auto& p : players) {
    EXPECT_TRUE(WIFEXITED(p->status) && WEXITSTATUS(p->status) == 0) << p->text;
    results.push_back(ResultOf(p->text));
  }
  // Either player may win, but two equal results or a missing one fail. The extra parentheses keep
  // the macro from splitting its argument at the commas inside the braces.
  ASSERT_TRUE((results == std::vector<std::string>{"win", "lose"} || results == std::vector<std::string>{"lose", "win"}))
      << players[0]->text << "\n---\n" << players[1]->text;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const Saved saved = SavedRace(folders[i]);
    // Each folder was new, so one race leaves the counter at 1 for the winner and 0 for the loser.
    EXPECT_EQ(saved.wins, results[i] == "win" ? 1 : 0) << "player " << i << " keeps its race result";
    EXPECT_EQ(saved.best, NumberOf(players[i]->text, "score")) << "player " << i << " banks its race\n" << players[i]->text;
  }
}

// The master is killed once both race: the other player is given the win, shows its
// result and ends, within the relay's time to notice the lost link.
TEST(OnlineRaceTest, WhenTheMasterIsKilledMidRaceTheOtherWinsAndEnds) {
  if (RelayProgram().empty()) GTEST_SKIP() << "built without the room relay";
  bwtest::TempDir dir;
  const fs::path content = dir / "content";
  fs::copy(fs::path(BW_TEST_SOURCE_DIR) / "data", content, fs::copy_options::recursive);
  SpliceRaceObjects(content);
  if (HasFatalFailure()) return;
  Program relay(RelayProgram().string(), {"--listen", "127.0.0.1:0"});
  const auto deadline = Clock::now() + std::chrono::seconds(150);
  while (relay.text.find('\n') == std::string::npos && !relay.Poll(50) && Clock::now() < deadline) {
  }
  ASSERT_EQ(relay.text.rfind("listening on 127.0.0.1:", 0), 0u) << relay.text;
  const std::string address = relay.text.substr(std::string("listening on ").size(),
                                                relay.text.find('\n') - std::string("listening on ").size());
  std::vector<std::unique_ptr<Program>> players;
  for (int i = 0; i < 2; ++i) {
    const fs::path folder = dir / (i ? "two" : "one");
    fs::create_directories(folder);
    // The seeds are 42 for the first player and 7 for the second. Both get 600 seconds, unlike the
    // race above, so neither is set to let go early.
    players.push_back(std::make_unique<Program>(
        BW_TEST_APP, std::vector<std::string>{"--headless", "--bot", "--online", "--rooms", address, "--seed",
                                              std::to_string(42 - 35 * i), "--data-dir", folder.string(), "--content",
                                              content.string(), "--seconds", "600"}));
    if (i == 0) {
      while (players[0]->text.find("cretate") == std::string::npos && !players[0]->Poll(20) && Clock::now() < deadline) {
      }
      ASSERT_NE(players[0]->text.find("cretate"), std::string::npos) << players[0]->text;
    }
  }
  // Both race once the second has been given the list; two seconds in, the master goes.
  while (players[1]->text.find("join room") == std::string::npos && !players[1]->Poll(20) && Clock::now() < deadline) {
  }
  // Counted from the moment the second player's "join room" line was seen.
  const auto raced = Clock::now() + std::chrono::seconds(8);
  // Only the first Poll waits; the second takes what is there, so both pipes are drained in each
  // round. An early end of either player stops the loop and fails the next check.
  while (Clock::now() < raced && !players[0]->Poll(20) && !players[1]->Poll(0)) {
  }
  ASSERT_FALSE(players[0]->done || players[1]->done) << players[0]->text << "\n---\n" << players[1]->text;
  // The first player made the room. SIGKILL cannot be caught, so it sends no farewell. Its done
  // flag stays false, which leaves the destructor to wait for it.
  kill(players[0]->pid, SIGKILL);
  while (!players[1]->Poll(50) && Clock::now() < deadline) {
  }
  ASSERT_TRUE(players[1]->done) << "no result after the master was killed:\n" << players[1]->text;
  EXPECT_TRUE(WIFEXITED(players[1]->status) && WEXITSTATUS(players[1]->status) == 0) << players[1]->text;
  EXPECT_EQ(ResultOf(players[1]->text), "win") << players[1]->text;
}

// Needs no relay program, so it also runs in builds without one.
TEST(OnlineRaceTest, ASceneWithoutARoomManagerRefusesTheRace) {
  bwtest::TempDir dir;
  const fs::path content = dir / "content";
  fs::copy(fs::path(BW_TEST_SOURCE_DIR) / "data", content, fs::copy_options::recursive);
  const fs::path scene = content / "scenes" / "MainGame.json";
  json doc = json::parse(std::ifstream(scene));
  auto& objects = doc["objects"];
  // erase returns the element after the removed one, so the loop header has no step of its own;
  // stepping as well would skip an element.
  for (auto it = objects.begin(); it != objects.end();)
    it = it->value("name", "") == "NetworkManager" ? objects.erase(it) : it + 1;
  std::ofstream(scene) << doc.dump(1);
  fs::create_directories(dir / "save");
  Program player(BW_TEST_APP, {"--headless", "--bot", "--online", "--rooms", "127.0.0.1:9", "--data-dir",
                               (dir / "save").string(), "--content", content.string()});
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!player.Poll(20) && Clock::now() < deadline) {
  }
  ASSERT_TRUE(player.done) << player.text;
  // Exit code 1 marks this refusal, while the malformed addresses below end with 2.
  EXPECT_TRUE(WIFEXITED(player.status) && WEXITSTATUS(player.status) == 1) << player.text;
  EXPECT_NE(player.text.find("no room manager"), std::string::npos) << player.text;
}

TEST(OnlineRaceTest, AMalformedRelayAddressIsRefused) {
  // One port above the limit of 65535, one that is not a number, and port 0, which can be listened
  // on but not connected to.
  for (const char* bad : {"127.0.0.1:99999", "127.0.0.1:x", "127.0.0.1:0"}) {
    const std::string cmd = std::string(BW_TEST_APP) + " --headless --rooms " + bad + " >/dev/null 2>&1";
    // std::system returns a wait status here, not the exit code, hence the same macros as for the
    // child programs.
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << bad;
  }
}

}  // namespace
