#include "support/x11/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "support/ServerProcess.h"

extern char **environ;

namespace qnf::test {

namespace {
// The descriptor on which Xvfb writes its display number once it is ready.
constexpr int kDisplayFd = 3;
}  // namespace

XvfbDisplay::~XvfbDisplay() { StopServerProcess(pid_); }

bool XvfbDisplay::Start(std::string *error) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    *error = "no pipe for Xvfb";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // dup2 clears close-on-exec on the copy, so only the write end goes along.
  posix_spawn_file_actions_adddup2(&actions, ready[1], kDisplayFd);
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0",
                                   "1280x1024x24", "-nolisten", "tcp", "-noreset"};
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(ready[0]);
    *error = "Xvfb cannot be started (is it installed?)";
    return false;
  }

  // The number comes as decimal digits and a line feed; end of file first
  // means the server gave up.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool complete = false;
  while (!complete) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd waiting{ready[0], POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[16];
    const ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') complete = true;
      else if (buffer[i] >= '0' && buffer[i] <= '9') number += buffer[i];
    }
  }
  close(ready[0]);
  if (!complete || number.empty()) {
    StopServerProcess(pid_);
    *error = "Xvfb did not get ready";
    return false;
  }
  name_ = ":" + number;
  return true;
}

}  // namespace qnf::test
