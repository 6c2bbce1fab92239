#pragma once
// A child program started without a shell and stopped politely: the one
// way this program runs another process and gets rid of it again.
//
// Start runs argv[0] (an absolute path, never searched for on PATH) with
// the arguments exactly as given, the caller's environment and current
// folder, standard input, output and error on /dev/null, no other
// descriptor inherited, default signal handling and an empty signal mask.
// It does not wait for the child. Stop asks it to end with SIGTERM and
// reaps it, with SIGKILL as the last resort, so no zombie is left and
// no stop hangs.
//
// Not thread-safe; one thread at a time may use a ChildProcess.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qnf {

class ChildProcess {
 public:
  static constexpr std::chrono::milliseconds kDefaultGrace{2000};

  ChildProcess() = default;
  // Stops a child still held.
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  // Stops a child still held, then starts a new one. False, with the reason
  // in LastError, when argv is empty, argv[0] is not an absolute path of an
  // executable file, or the child could not be created.
  bool Start(const std::vector<std::string> &argv);

  // SIGTERM, then waits up to `grace` for the child to end; SIGKILL after
  // that. The child is reaped in every case. Nothing held: nothing done.
  void Stop(std::chrono::milliseconds grace = kDefaultGrace);

  bool Running() const { return Pid > 0; }
  pid_t ProcessId() const { return Pid; }

  std::string LastError;

 private:
  // Waits up to `timeout` for the child to end and reaps it; true when it
  // is gone (also when someone else reaped it).
  bool Reap(std::chrono::milliseconds timeout);

  pid_t Pid = -1;
  int PidFd = -1;  // -1 when the kernel offers no process descriptors
};

}  // namespace qnf
