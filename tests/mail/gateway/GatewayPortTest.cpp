// The road of a Hotmail/MSN account: the gateway is started and a POP3
// client pointed at 127.0.0.1:52150 reaches the POP3 server it serves. The
// port is fixed by the gateway's contract, so these tests hold a lock on it
// (no two run at once) and skip when another program has it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CheckTestSupport.h"
#include "GatewayTestSupport.h"
#include "engine/MessageStore.h"
#include "engine/ThreadCheckMsg.h"
#include "mail/LeaveProcess.h"
#include "mapi/TestFiles.h"
#include "platform/thread/LoopDispatcher.h"

namespace qnf {
namespace {

constexpr int kGatewayPort = 52150;

sockaddr_in GatewayAddress() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kGatewayPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Whether something already listens on the gateway's port.
bool PortBusy() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = GatewayAddress();
  const bool busy =
      bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 &&
      errno == EADDRINUSE;
  close(fd);
  return busy;
}

// A plain POP3 line client with a receive limit, so a silent server fails
// the test instead of hanging it.
class LineClient {
 public:
  bool Connect() {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{10, 0};
    setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const sockaddr_in address = GatewayAddress();
    return connect(Fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
  }
  ~LineClient() {
    if (Fd >= 0) close(Fd);
  }
  std::string ReadLine() {
    std::string line;
    char c;
    while (line.size() < 4096 && recv(Fd, &c, 1, 0) == 1) {
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
    return line;
  }
  std::string Command(const std::string &line) {
    const std::string text = line + "\r\n";
    if (send(Fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
      return "send failed";
    return ReadLine();
  }

 private:
  int Fd = -1;
};

TEST(GatewayPort, CheckReachesThePop3ServerOfTheGateway) {
  if (PortBusy()) GTEST_SKIP() << "127.0.0.1:52150 is in use by another program";
  test::TempDir temp{"qnf-gateway"};
  const std::string record = temp.Path() + "/record";
  setenv("QNF_FAKE_ORVEL_RECORD", record.c_str(), 1);
  setenv("QNF_FAKE_ORVEL_POP3", "1", 1);

  LeaveProcess gateway;
  ASSERT_TRUE(gateway.StartProcess(LeaveProcess::GatewayCommandLine(kFakeGatewayFolder)));
  ASSERT_TRUE(WaitFor([&] { return HasLine(RecordLines(record), "ready"); }));
  ASSERT_TRUE(HasLine(RecordLines(record), "listening")) << "the fake could not take the port";

  {
    LineClient client;
    ASSERT_TRUE(client.Connect()) << std::strerror(errno);
    EXPECT_EQ(client.ReadLine().substr(0, 3), "+OK");
    EXPECT_EQ(client.Command("USER someone@hotmail.example"), "+OK");
    EXPECT_EQ(client.Command("PASS secret"), "+OK");
    EXPECT_EQ(client.Command("STAT"), "+OK 0 0");
    EXPECT_EQ(client.Command("QUIT"), "+OK bye");
  }
  gateway.StopProcess();
  EXPECT_TRUE(HasLine(RecordLines(record), "quit"));
  EXPECT_EQ(ZombieChildren(), 0);
}

// The whole road of a Hotmail/MSN account: the check starts the gateway of
// the install folder and, without waiting for it to listen, logs in to the
// POP3 server it serves on 127.0.0.1:52150; the stop at the end quits it.
TEST(GatewayPort, AHotmailCheckLogsInToTheGatewayItStarted) {
  if (PortBusy()) GTEST_SKIP() << "127.0.0.1:52150 is in use by another program";
  test::TempDir temp{"qnf-gateway"};
  const std::string record = temp.Path() + "/record";
  setenv("QNF_FAKE_ORVEL_RECORD", record.c_str(), 1);
  setenv("QNF_FAKE_ORVEL_POP3", "1", 1);

  test::TempDir data{"qnf-gateway-data"};
  MessageStore store(data.Path());
  store.CreateTables();
  test::TestConfig config;
  TalqElement *account =
      config.AddAccount("Hotmail", "2", "", "", "someone@hotmail.example", "secret", "someone@hotmail.example");
  LoopDispatcher loop;
  test::RecordingHost host;
  ThreadCheckMsg thread(CheckContext{&loop, &host, &store, config.Root(), data.Path(), kFakeGatewayFolder});
  const test::CheckOutcome outcome = test::RunCheck(loop, thread, account);

  ASSERT_TRUE(outcome.Notified);
  EXPECT_FALSE(outcome.Succeeded);  // an empty mailbox gives no summary
  const std::vector<test::LogLine> expected = {{"", LogKind::Plain},
                                               {"Check account Hotmail", LogKind::Heading},
                                               {"0 Message(s)", LogKind::Count},
                                               {"Completed", LogKind::Heading}};
  EXPECT_EQ(host.Log, expected);
  EXPECT_TRUE(HasLine(RecordLines(record), "listening"));
  // FinishCheck stopped the gateway (before closing the session it was
  // still serving) and reaped it.
  EXPECT_EQ(ZombieChildren(), 0);
}

}  // namespace
}  // namespace qnf
