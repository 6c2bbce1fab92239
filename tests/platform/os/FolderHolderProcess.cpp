/*
 * Spawns the holder program with pipes as its standard input and output, so that closing the input
 * pipe is what tells it to let go. A pid_ above 0 means a child is still to be reaped. Kill and a
 * Start that did not read "held" both go through Finish to Reap, which sets pid_ back to -1.
 */
#include "FolderHolderProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char **environ;

namespace qnf::test {

FolderHolderProcess::~FolderHolderProcess() {
  if (pid_ > 0) Kill(SIGKILL);
}

std::string FolderHolderProcess::Start(const std::string &folder) {
  if (pid_ > 0) Kill(SIGKILL);
  int in[2], out[2];
  // Close-on-exec keeps the child from inheriting the write end of its own input, which would hide
  // the end-of-file from it. The dup2 copies stay open.
  if (::pipe2(in, O_CLOEXEC) != 0) return std::string();
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return std::string();
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string program = std::string(QNF_BIN_DIR) + "/qnf_folder_holder";
  std::string argument = folder;
  std::vector<char *> argv = {program.data(), argument.data(), nullptr};
  const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(in[1]);
    ::close(out[0]);
    return std::string();
  }
  input_ = in[1];
  std::string line;
  char c;
  ssize_t n;
  while ((n = ::read(out[0], &c, 1)) == 1 || (n < 0 && errno == EINTR))
    if (n == 1) {
      if (c == '\n') break;
      line += c;
    }
  ::close(out[0]);
  if (line != "held") Finish();
  return line;
}

int FolderHolderProcess::Finish() {
  // Closed before the wait: the holder exits on end-of-file, so waiting first would hang.
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  return Reap();
}

int FolderHolderProcess::Kill(int signal) {
  // With -1, kill would signal every process it may.
  if (pid_ > 0) ::kill(pid_, signal);
  return Finish();
}

int FolderHolderProcess::Reap() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

}  // namespace qnf::test
