// The data folder's lock: one process at a time, shared within a process,
// released however its holder ends, never inherited by a child program.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FolderHolderProcess.h"
#include "platform/os/DataFolderLock.h"
#include "support/TempDir.h"

extern char **environ;

namespace {

using qnf::DataFolderLock;
using qnf::test::FolderHolderProcess;
using qnf::test::TempDir;

TEST(DataFolderLock, OneProcessAtATime) {
  TempDir folder("qnf-lock");
  FolderHolderProcess holder;
  ASSERT_EQ(holder.Start(folder.Path()), "held");
  const DataFolderLock refused = DataFolderLock::Take(folder.Path());
  EXPECT_EQ(refused.Status(), DataFolderLock::State::InUse);
  EXPECT_EQ(refused.Reason(), "the data folder \"" + refused.Folder() + "\" is in use by another program");
  FolderHolderProcess second;
  EXPECT_EQ(second.Start(folder.Path()), "in use");

  EXPECT_EQ(holder.Finish(), 0);
  const DataFolderLock taken = DataFolderLock::Take(folder.Path());
  EXPECT_TRUE(taken.Held()) << taken.Reason();
  EXPECT_EQ(taken.Reason(), "");
  EXPECT_EQ(second.Start(folder.Path()), "in use");
}

// Every spelling of the folder is the same lock, shared by its holders in
// this process until the last one goes.
TEST(DataFolderLock, SharedWithinOneProcessWhateverThePath) {
  TempDir base("qnf-lock");
  const std::string folder = base.File("data");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(folder.c_str(), base.File("link").c_str()), 0);
  const std::vector<std::string> spellings = {folder, folder + "/", folder + "/.",
                                              base.Path() + "/./data", base.File("link")};
  FolderHolderProcess other;
  std::vector<DataFolderLock> locks;
  for (const std::string &spelling : spellings) {
    SCOPED_TRACE(spelling);
    locks.push_back(DataFolderLock::Take(spelling));
    EXPECT_TRUE(locks.back().Held()) << locks.back().Reason();
    EXPECT_EQ(locks.back().Folder(), locks.front().Folder());
    EXPECT_EQ(other.Start(spelling), "in use");
  }
  // Released one by one: held until the last, in every order of moves.
  DataFolderLock moved = std::move(locks.back());
  locks.pop_back();
  EXPECT_FALSE(locks.empty());
  while (!locks.empty()) {
    locks.pop_back();
    EXPECT_EQ(other.Start(folder), "in use");
  }
  moved.Release();
  EXPECT_EQ(moved.Status(), DataFolderLock::State::None);
  EXPECT_EQ(other.Start(base.File("link")), "held");
}

// A holder that ends in any way, a kill included, leaves nothing that
// blocks the next one.
TEST(DataFolderLock, TheEndOfItsHolderReleasesIt) {
  struct End {
    const char *Name;
    int Signal;  // 0: its input ends and it exits
  };
  const End ends[] = {{"exit", 0}, {"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}, {"SIGABRT", SIGABRT}};
  TempDir folder("qnf-lock");
  for (const End &end : ends) {
    SCOPED_TRACE(end.Name);
    FolderHolderProcess holder;
    ASSERT_EQ(holder.Start(folder.Path()), "held");
    ASSERT_FALSE(DataFolderLock::Take(folder.Path()).Held());
    const int status = end.Signal ? holder.Kill(end.Signal) : holder.Finish();
    if (end.Signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == end.Signal) << status;
    }
    // The lock file stays behind, and means nothing.
    struct stat info;
    EXPECT_EQ(::stat(folder.File(DataFolderLock::kLockFileName).c_str(), &info), 0);
    const DataFolderLock next = DataFolderLock::Take(folder.Path());
    EXPECT_TRUE(next.Held()) << next.Reason();
  }
}

// A program started while the lock is held does not carry it on once this
// process lets it go.
TEST(DataFolderLock, AChildProgramDoesNotInheritIt) {
  TempDir folder("qnf-lock");
  DataFolderLock lock = DataFolderLock::Take(folder.Path());
  ASSERT_TRUE(lock.Held()) << lock.Reason();
  std::string sleep = "/bin/sleep", seconds = "60";
  std::vector<char *> argv = {sleep.data(), seconds.data(), nullptr};
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, sleep.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  lock.Release();
  FolderHolderProcess holder;
  EXPECT_EQ(holder.Start(folder.Path()), "held");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(DataFolderLock, AFolderThatCannotBeLockedSaysWhy) {
  TempDir base("qnf-lock");
  struct Case {
    const char *Name;
    std::string Folder;
    const char *Says;
  };
  qnf::test::WriteWholeFile(base.File("file"), "");
  ASSERT_EQ(::mkdir(base.File("dirlock").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(base.File("dirlock/quenfold.lock").c_str(), 0700), 0);
  const Case cases[] = {
      {"missing", base.File("missing"), "cannot be examined"},
      {"a file", base.File("file"), "is not a folder"},
      {"no name", "", "no data folder"},
      {"a folder as its lock file", base.File("dirlock"), "cannot be opened"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const DataFolderLock lock = DataFolderLock::Take(c.Folder);
    EXPECT_EQ(lock.Status(), DataFolderLock::State::Failed);
    EXPECT_NE(lock.Reason().find(c.Says), std::string::npos) << lock.Reason();
  }
}

}  // namespace
