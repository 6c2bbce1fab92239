// The gateway holder and the child process under it, against the fake
// gateway: exact arguments, no inherited descriptors, quit on stop, no
// zombies, and the refusals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "GatewayTestSupport.h"
#include "mail/LeaveProcess.h"
#include "mapi/TestFiles.h"

namespace qnf {
namespace {

// One row of the command table. Name becomes part of the test's name, so it must be unique and
// made of letters and digits; an empty Expected means that the folder gives no command at all.
struct CommandCase {
  const char *Name;
  std::string Folder;
  std::vector<std::string> Expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const CommandCase &c, std::ostream *os) { *os << c.Name; }

class GatewayCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(GatewayCommand, FromTheInstallFolderOnly) {
  EXPECT_EQ(LeaveProcess::GatewayCommandLine(GetParam().Folder), GetParam().Expected);
}

// Each expected list is the program's path followed by the single argument "c". Slashes at the end
// are dropped before the name is added, so "/opt/quenfold//" gives "/opt/quenfold/orvel" and "/"
// gives "/orvel" rather than "//orvel". A relative or empty folder gives an empty list, which
// StartProcess refuses.
INSTANTIATE_TEST_SUITE_P(
    Folders, GatewayCommand,
    ::testing::Values(
        CommandCase{"Plain", "/opt/quenfold", {"/opt/quenfold/orvel", "c"}},
        CommandCase{"TrailingSlashes", "/opt/quenfold//", {"/opt/quenfold/orvel", "c"}},
        CommandCase{"SpacesAndSemicolons", "/opt/my app;x", {"/opt/my app;x/orvel", "c"}},
        CommandCase{"Root", "/", {"/orvel", "c"}},
        CommandCase{"Relative", "bin", {}},
        CommandCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.Name); });

class LeaveProcessTest : public ::testing::Test {
 protected:
  // The fake gateway is steered through the environment it inherits. The two unsetenv calls matter
  // because tests in one process share that environment: the test of the ignored request sets its
  // variable and leaves it set.
  void SetUp() override {
        Record = Temp.Path() + "/record";
    setenv("QNF_FAKE_ORVEL_RECORD", Record.c_str(), 1);
    unsetenv("QNF_FAKE_ORVEL_POP3");
    unsetenv("QNF_FAKE_ORVEL_IGNORE_TERM");
  }
  // Looks at whatever Record names at the time of the call, so a test can switch to another file
  // by assigning Record. "ready" is the last line the fake writes while starting, so the lines
  // before it are complete once this returns true.
  bool Started() {
    return WaitFor([&] { return HasLine(RecordLines(Record), "ready"); });
  }
  // Whether `pid` is still a child of ours that waitpid could reap.
  static bool StillOurs(pid_t pid) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running and -1 when there is no
    // such child any more.
    return waitpid(pid, &status, WNOHANG) == 0;
  }

  test::TempDir Temp{"qnf-mapi"};
  std::string Record;
};

TEST_F(LeaveProcessTest, StartsTheGatewayWithExactlyItsArgumentsAndNothingElse) {
  // Descriptors that a careless start would hand down.
  const int plain = open("/dev/zero", O_RDONLY);
  // None of these four descriptors has the close-on-exec flag, so exec alone would leave them open
  // in the gateway.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(plain, 0);
  ASSERT_GE(socketFd, 0);

  LeaveProcess gateway;
  const auto command = LeaveProcess::GatewayCommandLine(kFakeGatewayFolder);
  ASSERT_TRUE(gateway.StartProcess(command)) << gateway.Child().LastError;
  EXPECT_EQ(gateway.CommandLine(), command);
  ASSERT_TRUE(Started());
  const pid_t pid = gateway.Child().ProcessId();

  std::vector<std::string> lines = RecordLines(Record);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The whole record is compared, so one more argument or one more open descriptor fails the test.
  // The folder's space and semicolon must come through inside argument 0, which shows that no
  // shell split the command.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "arg 0 " + kFakeGatewayFolder + "/orvel", "arg 1 c", "fd 0 /dev/null",
                       "fd 1 /dev/null", "fd 2 /dev/null", "cwd " + std::string(cwd), "ready"}));

  gateway.StopProcess();
  EXPECT_TRUE(gateway.CommandLine().empty());
  EXPECT_FALSE(gateway.Child().Running());
  EXPECT_TRUE(HasLine(RecordLines(Record), "quit")) << "asked to quit, not killed";
  EXPECT_FALSE(StillOurs(pid)) << "reaped";
  gateway.StopProcess();  // twice: nothing happens

  close(plain);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  close(socketFd);
}

TEST_F(LeaveProcessTest, MissingGatewayIsNotSearchedForElsewhere) {
  // An `orvel` on PATH and in the current folder must not be taken.
  const std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
  // PATH and the current folder now both lead to a real `orvel`, so a search in either place would
  // find one and start it.
  setenv("PATH", kFakeGatewayFolder.c_str(), 1);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(kFakeGatewayFolder.c_str()), 0);

  LeaveProcess gateway;
  // Four refusals: a folder without the program, a relative folder (which gives an empty command),
  // a bare program name passed without GatewayCommandLine, and an empty command.
  EXPECT_FALSE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(Temp.Path())));
  EXPECT_FALSE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(".")));
  EXPECT_FALSE(gateway.StartProcess({"orvel", "c"}));
  EXPECT_FALSE(gateway.StartProcess({}));
  EXPECT_TRUE(gateway.CommandLine().empty());
  EXPECT_FALSE(gateway.Child().Running());
  gateway.StopProcess();
  EXPECT_FALSE(HasLine(RecordLines(Record), "ready"));

  // The current folder and PATH belong to the whole process, so they are put back for the tests
  // that follow.
  ASSERT_EQ(chdir(cwd), 0);
  setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(LeaveProcessTest, NotAnExecutableFile) {
  // Two things named `orvel` that exist but cannot be run: a file without the execute bit, and a
  // folder. The folder normally has execute bits, so a look at the permissions alone would accept
  // it.
  WriteFile(Temp.Path() + "/orvel", "#!/bin/sh\nexit 0\n");  // mode 0644
  std::filesystem::create_directories(Temp.Path() + "/folder/orvel");
  LeaveProcess gateway;
  EXPECT_FALSE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(Temp.Path())));
  EXPECT_FALSE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(Temp.Path() + "/folder")));
  EXPECT_FALSE(gateway.Child().LastError.empty());
}

TEST_F(LeaveProcessTest, ManyChecksLeaveNoZombies) {
  for (int check = 0; check < 20; ++check) {
    SCOPED_TRACE(check);
    // Without this, Started() would find the "ready" of an earlier round and return before the new
    // gateway is up.
    std::remove(Record.c_str());
    LeaveProcess gateway;
    ASSERT_TRUE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(kFakeGatewayFolder)));
    // Even rounds stop a gateway that is fully up; in odd rounds the stop may arrive while it is
    // still starting.
    if (check % 2 == 0) {
      ASSERT_TRUE(Started());  // the others are stopped at once
    }
    gateway.StopProcess();
  }
  EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(LeaveProcessTest, DestructionStopsTheGateway) {
  pid_t pid;
  {
    // StopProcess is not called here: the end of this block runs the destructor, and the pid is
    // kept outside for the checks after it.
    LeaveProcess gateway;
    ASSERT_TRUE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(kFakeGatewayFolder)));
    ASSERT_TRUE(Started());
    pid = gateway.Child().ProcessId();
  }
  EXPECT_TRUE(HasLine(RecordLines(Record), "quit"));
  EXPECT_FALSE(StillOurs(pid));
}

TEST_F(LeaveProcessTest, StartingAgainStopsTheFirstGateway) {
  LeaveProcess gateway;
  ASSERT_TRUE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(kFakeGatewayFolder)));
  ASSERT_TRUE(Started());
  const pid_t first = gateway.Child().ProcessId();
  const std::string firstRecord = Record;
  // A child gets its environment when it starts, so the first gateway goes on writing to the old
  // file while Started() now reads the new one. With one file for both, the first "ready" would
  // satisfy the last wait.
  Record = Temp.Path() + "/second";
  setenv("QNF_FAKE_ORVEL_RECORD", Record.c_str(), 1);
  ASSERT_TRUE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(kFakeGatewayFolder)));
  // Checked before the second gateway is known to be ready: the first must be gone by the time
  // StartProcess returns.
  EXPECT_FALSE(StillOurs(first));
  EXPECT_TRUE(HasLine(RecordLines(firstRecord), "quit"));
  ASSERT_TRUE(Started());
}

TEST_F(LeaveProcessTest, GatewayThatIgnoresTheRequestIsKilled) {
  setenv("QNF_FAKE_ORVEL_IGNORE_TERM", "1", 1);
  // ChildProcess is used directly because its Stop takes the time to wait before killing, here 100
  // ms.
  ChildProcess child;
  ASSERT_TRUE(child.Start({kFakeGatewayFolder + "/orvel", "c"}));
  ASSERT_TRUE(Started());
  const pid_t pid = child.ProcessId();
  child.Stop(std::chrono::milliseconds(100));
  EXPECT_FALSE(child.Running());
  EXPECT_FALSE(StillOurs(pid));
  EXPECT_FALSE(HasLine(RecordLines(Record), "quit"));
  EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(LeaveProcessTest, SignalsBlockedOrIgnoredHereStillReachTheGateway) {
  // A blocked signal stays blocked and an ignored one stays ignored across fork and exec. The
  // start has to undo both for the child, or SIGTERM would not reach it and no "quit" would be
  // recorded.
  sigset_t term, previous;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &previous), 0);
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ignore, &before);

  LeaveProcess gateway;
  ASSERT_TRUE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(kFakeGatewayFolder)));
  ASSERT_TRUE(Started());
  gateway.StopProcess();
  EXPECT_TRUE(HasLine(RecordLines(Record), "quit"));

  sigaction(SIGTERM, &before, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TEST_F(LeaveProcessTest, GatewayThatEndedByItselfIsReapedOnStop) {
  unsetenv("QNF_FAKE_ORVEL_RECORD");  // the fake then ends at once
  LeaveProcess gateway;
  ASSERT_TRUE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(kFakeGatewayFolder)));
  const pid_t pid = gateway.Child().ProcessId();
  ASSERT_TRUE(WaitFor([&] {
    // WNOWAIT leaves the ended child unreaped, so that StopProcess still has something to reap.
    // While the child runs, waitid also returns 0, but si_pid stays 0, hence the second
    // comparison.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  }));
  gateway.StopProcess();
  EXPECT_FALSE(StillOurs(pid));
}

}  // namespace
}  // namespace qnf
