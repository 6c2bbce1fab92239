// Holds a data folder's lock from another process, for the tests of the
// lock and of the openers that honour it.
//
//   qnf_folder_holder FOLDER
//
// Takes the lock of FOLDER and writes one line: "held", "in use" or
// "failed: REASON". While it holds the lock it waits for its standard input
// to end, then exits 0 (exit 1 when the lock was not held).

#include <unistd.h>

#include <cstdio>

#include "platform/os/DataFolderLock.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qnf_folder_holder FOLDER\n");
    return 2;
  }
  const qnf::DataFolderLock lock = qnf::DataFolderLock::Take(argv[1]);
  if (lock.InUse())
    std::printf("in use\n");
  else if (!lock.Held())
    std::printf("failed: %s\n", lock.Reason().c_str());
  else
    std::printf("held\n");
  std::fflush(stdout);
  if (!lock.Held()) return 1;
  char byte;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}
