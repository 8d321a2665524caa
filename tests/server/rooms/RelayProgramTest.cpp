// The relay program itself: it listens where told, says where, and serves a client.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/services/rooms/EnetRoomClient.h"

namespace {

std::filesystem::path RelayProgram() {
  // The game program's build folder sits beside the server's.
  return std::filesystem::path(BW_TEST_APP).parent_path().parent_path() / "server" / "brindlewick-rooms";
}

TEST(RelayProgramTest, ListensOnTheGivenAddressAndServesARoom) {
  const auto program = RelayProgram();
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "not built: " << program;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char buffer[128] = {};
  ASSERT_NE(fgets(buffer, sizeof buffer, lines), nullptr);
  const std::string line = buffer;
  ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
  const int port = std::stoi(line.substr(line.rfind(':') + 1));
  ASSERT_GT(port, 0);

  bw::EnetRoomClient client("127.0.0.1", port);
  bw::ConnectSettings s;
  s.appVersion = "v1.0";
  ASSERT_TRUE(client.Connect(s));
  bool asked = false;
  for (int i = 0; i < 5000 && !client.InRoom(); ++i) {
    client.PumpFor(1);
    if (client.InLobby() && !asked) asked = client.CreateRoom("Lane1", {});
  }
  EXPECT_TRUE(client.InRoom());
  EXPECT_EQ(client.CurrentRoom()->name, "Lane1");

  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(lines);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a stop request ends the relay cleanly";

  // A malformed address is refused before anything is bound.
  const std::string bad = program.string() + " --listen 127.0.0.1:99999 >/dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
}

}  // namespace
