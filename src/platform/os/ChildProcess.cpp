#include "platform/os/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char **environ;

namespace qnf {
namespace {

// Process descriptors through the system calls themselves: the C library's
// header for them cannot be used from C++ here.
int OpenPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

void SendSignal(pid_t pid, int pidFd, int signal) {
  if (pidFd < 0 || ::syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0) != 0)
    ::kill(pid, signal);
}

std::string ErrorText(const char *what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// posix_spawn's attribute and file-action records, released on every path.
struct SpawnSetup {
  posix_spawnattr_t Attributes;
  posix_spawn_file_actions_t Actions;
  int Error = 0;

  SpawnSetup() {
    Error = posix_spawnattr_init(&Attributes);
    if (Error != 0) return;
    Error = posix_spawn_file_actions_init(&Actions);
    if (Error != 0) {
      posix_spawnattr_destroy(&Attributes);
      return;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child must not inherit a mask or ignored signals that would keep
    // SIGTERM from reaching it.
    if (Error == 0) Error = posix_spawnattr_setsigmask(&Attributes, &none);
    if (Error == 0) Error = posix_spawnattr_setsigdefault(&Attributes, &all);
    if (Error == 0)
      Error = posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (Error == 0)
      Error = posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (Error == 0)
      Error = posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (Error == 0)
      Error = posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Every other descriptor, whether or not it was opened close-on-exec.
    if (Error == 0) Error = posix_spawn_file_actions_addclosefrom_np(&Actions, STDERR_FILENO + 1);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
  }
  SpawnSetup(const SpawnSetup &) = delete;
  SpawnSetup &operator=(const SpawnSetup &) = delete;
};

}  // namespace

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string> &argv) {
  Stop();
  LastError.clear();
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    LastError = "The program is not named by an absolute path.";
    return false;
  }
  struct stat st {};
  if (::stat(argv[0].c_str(), &st) != 0) {
    LastError = ErrorText(argv[0].c_str(), errno);
    return false;
  }
  if (!S_ISREG(st.st_mode) || ::access(argv[0].c_str(), X_OK) != 0) {
    LastError = argv[0] + ": not an executable file";
    return false;
  }

  std::vector<char *> args;
  args.reserve(argv.size() + 1);
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);

  SpawnSetup setup;
  if (setup.Error != 0) {
    LastError = ErrorText("posix_spawn", setup.Error);
    return false;
  }
  pid_t pid = -1;
  const int error =
      posix_spawn(&pid, argv[0].c_str(), &setup.Actions, &setup.Attributes, args.data(), environ);
  if (error != 0) {
    LastError = ErrorText(argv[0].c_str(), error);
    return false;
  }
  Pid = pid;
  // Until it is reaped the child's number cannot be reused, so the
  // descriptor names our child for sure.
  PidFd = OpenPidFd(pid);
  return true;
}

bool ChildProcess::Reap(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(Pid, &status, WNOHANG);
    if (done == Pid || (done < 0 && errno == ECHILD)) return true;
    if (done < 0 && errno != EINTR) return true;  // nothing left that we could wait for
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (PidFd >= 0) {
      pollfd item{PidFd, POLLIN, 0};
      ::poll(&item, 1, static_cast<int>(left.count()) + 1);
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
}

void ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (Pid <= 0) return;
  SendSignal(Pid, PidFd, SIGTERM);
  if (!Reap(grace)) {
    SendSignal(Pid, PidFd, SIGKILL);
    int status = 0;
    while (::waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (PidFd >= 0) ::close(PidFd);
  PidFd = -1;
  Pid = -1;
}

}  // namespace qnf
