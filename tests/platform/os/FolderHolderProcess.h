#pragma once
// qnf_folder_holder as a child process of a test: started on a folder, its
// first line read, and ended by closing its input or by a signal.

#include <sys/types.h>

#include <string>

namespace qnf::test {

class FolderHolderProcess {
 public:
  FolderHolderProcess() = default;
  // Kills a child still running and reaps it.
  ~FolderHolderProcess();
  FolderHolderProcess(const FolderHolderProcess &) = delete;
  FolderHolderProcess &operator=(const FolderHolderProcess &) = delete;

  // Starts the holder on `folder` and returns its line ("held", "in use",
  // "failed: ..."); "" when it could not be started or said nothing. A
  // holder that did not get the lock has ended when this returns.
  std::string Start(const std::string &folder);
  // Closes its input, so it releases the lock and exits; waits for it.
  // Its exit status as waitpid gives it; -1 when none was running.
  int Finish();
  // Sends `signal` and waits for the end.
  int Kill(int signal);

 private:
  int Reap();

  pid_t pid_ = -1;
  int input_ = -1;  // the write end of its standard input
};

}  // namespace qnf::test
