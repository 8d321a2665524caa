// The relay program itself: it listens where told, says where, serves a client, says its
// version and logs with levels.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/rooms/EnetRoomClient.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

// Starts the relay executable as a child process and checks it from outside, through its first
// output line, exit status, log and a real client connection. RunningRelay puts the child's
// standard output on a pipe, and reading one line there both waits for the start and yields the
// port. ServeARoom needs that port, so the tests check it first. The log is read only after the
// relay has been stopped. Each test is skipped when the executable does not exist.
std::filesystem::path RelayProgram() {
  // The game program's build folder sits beside the server's.
  return std::filesystem::path(BW_TEST_APP).parent_path().parent_path() / "server" / "brindlewick-rooms";
}

// The program started with `args`: its first line (where it listens) read; its log goes
// to `logFile` when one is given.
class RunningRelay {
 public:
  RunningRelay(const std::filesystem::path& program, std::vector<std::string> args, const std::string& logFile = {}) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      if (!logFile.empty()) freopen(logFile.c_str(), "w", stderr);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached only when execv fails; _exit keeps the forked copy from going on to run the tests.
      _exit(127);
    }
    // With the parent's write end closed, a child that dies before printing gives fgets an end of
    // file instead of a wait without end.
    close(out[1]);
    lines_ = fdopen(out[0], "r");
    char buffer[128] = {};
    if (fgets(buffer, sizeof buffer, lines_)) firstLine = buffer;
    if (firstLine.rfind("listening on 127.0.0.1:", 0) == 0) port = std::stoi(firstLine.substr(firstLine.rfind(':') + 1));
  }
  // Asks it to stop; its exit status.
  int Stop() {
    // Returns the raw wait status, to be read with WIFEXITED and WEXITSTATUS. Clearing pid_ makes
    // the destructor's second call return -1 without signalling a process already reaped.
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return status;
  }
  ~RunningRelay() {
    Stop();
    // Closed after the relay has ended, since writing to a pipe without a reader raises SIGPIPE.
    if (lines_) fclose(lines_);
  }

  std::string firstLine;
  int port = 0;

 private:
  pid_t pid_ = -1;
  FILE* lines_ = nullptr;
};

// A client of the relay at `port` makes a room and is in it.
bool ServeARoom(int port, const std::string& name) {
  bw::EnetRoomClient client("127.0.0.1", port);
  bw::ConnectSettings s;
  s.appVersion = "v1.0";
  if (!client.Connect(s)) return false;
  bool asked = false;
  for (int i = 0; i < 5000 && !client.InRoom(); ++i) {
    client.PumpFor(1);
    // A request that returns false is tried again on the next pass; once one is accepted, no
    // second is sent.
    if (client.InLobby() && !asked) asked = client.CreateRoom(name, {});
  }
  return client.InRoom() && client.CurrentRoom()->name == name;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RelayProgramTest, ListensOnTheGivenAddressAndServesARoom) {
  const auto program = RelayProgram();
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "not built: " << program;
  // Port 0 lets the system pick a free port, so the real one is known only from the first line.
  RunningRelay relay(program, {"--listen", "127.0.0.1:0"});
  ASSERT_EQ(relay.firstLine.rfind("listening on 127.0.0.1:", 0), 0u) << relay.firstLine;
  ASSERT_GT(relay.port, 0);
  EXPECT_TRUE(ServeARoom(relay.port, "Lane1"));
  const int status = relay.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a stop request ends the relay cleanly";

  // A malformed address is refused before anything is bound.
  const std::string bad = program.string() + " --listen 127.0.0.1:99999 >/dev/null 2>&1";
  // 99999 is above 65535, the highest port.
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
}

TEST(RelayProgramTest, SaysItsVersionAndRefusesAnUnknownLogLevel) {
  const auto program = RelayProgram();
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "not built: " << program;
  std::string out;
  EXPECT_EQ(bwtest::RunCommand("'" + program.string() + "' --version", &out), 0);
  EXPECT_TRUE(std::regex_match(out, std::regex(R"(brindlewick-rooms \d+\.\d+\S* \(room protocol \d+\)\n)"))) << out;
  EXPECT_EQ(bwtest::RunCommand("'" + program.string() + "' --log-level loud --listen 127.0.0.1:0 2>&1", &out), 2);
  EXPECT_NE(out.find("bad --log-level: loud"), std::string::npos) << out;
}

TEST(RelayProgramTest, LogsAtTheLevelAsked) {
  const auto program = RelayProgram();
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "not built: " << program;
  bwtest::TempDir dir;
  struct Case {
    const char* level;
    bool info, debug;
  };
  for (const Case c : {Case{"debug", true, true}, Case{"info", true, false}, Case{"warn", false, false}}) {
    const auto log = dir / (std::string(c.level) + ".log");
    RunningRelay relay(program, {"--listen", "127.0.0.1:0", "--log-level", c.level}, log.string());
    ASSERT_GT(relay.port, 0) << c.level;
    EXPECT_TRUE(ServeARoom(relay.port, "Lane1")) << c.level;
    // Stop waits for the exit, so the log is complete and holds the "stopping" line.
    relay.Stop();
    const std::string text = ReadAll(log);
    // Compared with c.info, so at "warn" the line must be absent.
    EXPECT_EQ(text.find(" info: brindlewick-rooms ") != std::string::npos, c.info) << c.level << ":\n" << text;
    EXPECT_EQ(text.find(" info: stopping: ") != std::string::npos, c.info) << c.level << ":\n" << text;
    EXPECT_EQ(text.find(" debug: client 1 connected from 127.0.0.1:") != std::string::npos, c.debug) << c.level;
    EXPECT_EQ(text.find(" debug: client 1 greeted as \"\"") != std::string::npos, c.debug) << c.level;
    // Every line is one levelled line: a time, a level, the text.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (debug|info|warn|error): .+)"))) << line;
  }
}

}  // namespace
