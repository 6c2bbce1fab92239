// The socket under the mail clients: connect deadline, line reading and its
// limit, the stop from another thread, and no SIGPIPE.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/NetError.h"
#include "platform/net/TcpSocket.h"
#include "support/ScriptedServer.h"
#include "support/ThrownText.h"

namespace qnf {
namespace {

using test::ScriptedServer;
using test::ThrownText;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous bounds: the figures that matter are measured in bench/.
constexpr auto kPrompt = 2s;
constexpr auto kServerWait = 10s;

void Start(ScriptedServer &server) {
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
}

// A listener whose accept queue is full, so a further connect is never
// answered: the only way to see the connect deadline work on loopback.
class Unanswering {
 public:
  Unanswering() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    listen(listen_, 0);
    getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    for (int i = 0; i < 8; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
      fillers_.push_back(fd);
    }
  }
  ~Unanswering() {
    for (int fd : fillers_) close(fd);
    close(listen_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
};

TEST(TcpSocket, RefusedConnectionFailsWithOneLineOfSystemText) {
  TcpSocket socket;
  const std::string error =
      ThrownText([&] { socket.Connect("127.0.0.1", ScriptedServer::RefusedPort(), 5000ms); });
  EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_FALSE(socket.IsOpen());
}

// A listener on 127.0.0.1:`port`, or -1.
int ListenOn(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(TcpSocket, RetryingReachesAServerThatStartsLate) {
  const std::uint16_t port = ScriptedServer::RefusedPort();
  int listener = -1;
  std::thread late([&] {
    std::this_thread::sleep_for(300ms);
    listener = ListenOn(port);
  });
  TcpSocket socket;
  const std::string error = ThrownText([&] { socket.Connect("127.0.0.1", port, 5000ms, true); });
  late.join();
  EXPECT_EQ(error, "(nothing thrown)");
  EXPECT_TRUE(socket.IsOpen());
  socket.Close();
  if (listener >= 0) close(listener);
}

TEST(TcpSocket, RetryingStillFailsAtItsDeadlineAndOnAStop) {
  const std::uint16_t port = ScriptedServer::RefusedPort();
  {
    TcpSocket socket;
    const auto start = Clock::now();
    const std::string error = ThrownText([&] { socket.Connect("127.0.0.1", port, 300ms, true); });
    EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_LT(Clock::now() - start, 300ms + kPrompt);
  }
  {
    TcpSocket socket;
    auto result = std::async(std::launch::async, [&] {
      return ThrownText([&] { socket.Connect("127.0.0.1", port, 5000ms, true); });
    });
    std::this_thread::sleep_for(120ms);  // a few refused rounds
    const auto stopped = Clock::now();
    socket.Stop("QUIT");
    ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
    EXPECT_LT(Clock::now() - stopped, kPrompt);
    EXPECT_EQ(result.get(), "Connection closed.");
  }
}

TEST(TcpSocket, UnknownHostAndEmptyHostFail) {
  TcpSocket socket;
  EXPECT_NE(ThrownText([&] { socket.Connect("", 110, 5000ms); }), "(nothing thrown)");
  EXPECT_NE(ThrownText([&] { socket.Connect("no-such-host.invalid", 110, 5000ms); }),
            "(nothing thrown)");
}

TEST(TcpSocket, ConnectGivesUpAtItsDeadline) {
  Unanswering peer;
  TcpSocket socket;
  const auto start = Clock::now();
  const std::string error = ThrownText([&] { socket.Connect("127.0.0.1", peer.Port(), 300ms); });
  const auto took = Clock::now() - start;
  EXPECT_NE(error.find("no answer within 300 ms"), std::string::npos) << error;
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 300ms + kPrompt);
}

TEST(TcpSocket, StopEndsAConnectInProgress) {
  Unanswering peer;
  TcpSocket socket;
  auto result = std::async(std::launch::async, [&] {
    return ThrownText([&] { socket.Connect("127.0.0.1", peer.Port(), 5000ms); });
  });
  std::this_thread::sleep_for(50ms);  // let the connect get under way
  const auto stopped = Clock::now();
  socket.Stop("QUIT");
  ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
  EXPECT_LT(Clock::now() - stopped, kPrompt);
  EXPECT_EQ(result.get(), "Connection closed.");
  // A stop is final.
  EXPECT_EQ(ThrownText([&] { socket.Connect("127.0.0.1", peer.Port(), 100ms); }),
            "Connection closed.");
}

TEST(TcpSocket, ReadsLinesWithEitherLineEndAndAcrossPackets) {
  ScriptedServer server({"R: one\r\ntwo\nthr", "R: ee\r", "R: \n\r\nlast", "DROP"});
  Start(server);
  TcpSocket socket;
  socket.Connect(server.Host(), server.Port(), 5000ms);
  EXPECT_EQ(socket.ReadLine(), "one");
  EXPECT_EQ(socket.ReadLine(), "two");
  EXPECT_EQ(socket.ReadLine(), "three");
  EXPECT_EQ(socket.ReadLine(), "");
  // The peer closes before "last" ends its line.
  EXPECT_EQ(ThrownText([&] { socket.ReadLine(); }), "Connection closed by the server.");
  EXPECT_FALSE(socket.IsOpen());
}

TEST(TcpSocket, LineLimitIsTheLongestLineExactly) {
  const std::string longest(TcpSocket::kMaxLineLength, 'x');
  struct Case {
    const char *name;
    std::string line;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"longest with CR LF", longest + "\r\n", true},
      {"longest with LF", longest + "\n", true},
      {"one octet over", longest + "y\r\n", false},
      {"one octet over, no line end yet", longest + "yz", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({"R: " + c.line, "S: after"});
    Start(server);
    TcpSocket socket;
    socket.Connect(server.Host(), server.Port(), 5000ms);
    if (c.accepted) {
      EXPECT_EQ(socket.ReadLine().size(), TcpSocket::kMaxLineLength);
      EXPECT_EQ(socket.ReadLine(), "after");
    } else {
      const std::string error = ThrownText([&] { socket.ReadLine(); });
      EXPECT_NE(error.find("longer than 1022976 octets"), std::string::npos) << error;
      EXPECT_FALSE(socket.IsOpen());
    }
  }
}

TEST(TcpSocket, ReadExactTakesBufferedAndLaterOctets) {
  ScriptedServer server({"R: head\r\n0123", "R: 456789tail\r\n"});
  Start(server);
  TcpSocket socket;
  socket.Connect(server.Host(), server.Port(), 5000ms);
  EXPECT_EQ(socket.ReadLine(), "head");
  std::string octets = ">";
  socket.ReadExact(6, &octets);
  EXPECT_EQ(octets, ">012345");
  socket.ReadExact(4, nullptr);
  EXPECT_EQ(socket.ReadLine(), "tail");
}

// A block larger than the read buffer, with lines after it in the same
// arrival: the buffer is refilled and compacted under the block, and the
// line search must start over behind it.
TEST(TcpSocket, LinesAfterALargeBlockAreFound) {
  const std::string block(300000, 'b');
  ScriptedServer server({"R: one\r\n" + block + "two\r\nthree\r\n"});
  Start(server);
  TcpSocket socket;
  socket.Connect(server.Host(), server.Port(), 5000ms);
  EXPECT_EQ(socket.ReadLine(), "one");
  std::string octets;
  socket.ReadExact(block.size(), &octets);
  EXPECT_TRUE(octets == block);
  EXPECT_EQ(socket.ReadLine(), "two");
  EXPECT_EQ(socket.ReadLine(), "three");
}

TEST(TcpSocket, ReadLineBeforeGivesUpAtTheDeadline) {
  ScriptedServer server({"R: partial", "STALL"});
  Start(server);
  TcpSocket socket;
  socket.Connect(server.Host(), server.Port(), 5000ms);
  std::string_view line;
  const auto start = Clock::now();
  EXPECT_FALSE(socket.ReadLineBefore(Clock::now() + 200ms, line));
  EXPECT_GE(Clock::now() - start, 150ms);
  EXPECT_TRUE(socket.IsOpen());
}

// A stop while the owner waits for a reply that never comes: the wait ends
// at once, the server sees the goodbye line whole and nothing after it.
TEST(TcpSocket, StopFromAnotherThreadEndsABlockedRead) {
  ScriptedServer server({"C: LIST 1", "STALL"});
  Start(server);
  TcpSocket socket;
  socket.Connect(server.Host(), server.Port(), 5000ms);
  socket.WriteLine("LIST 1");
  ASSERT_TRUE(server.WaitStalled(kServerWait));
  auto result = std::async(std::launch::async, [&] { return ThrownText([&] { socket.ReadLine(); }); });
  std::this_thread::sleep_for(50ms);  // let the read block
  const auto stopped = Clock::now();
  socket.Stop("QUIT");
  ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
  EXPECT_LT(Clock::now() - stopped, kPrompt);
  EXPECT_EQ(result.get(), "Connection closed.");
  ASSERT_TRUE(server.WaitFinished(kServerWait));
  EXPECT_EQ(server.Received(), "LIST 1\r\nQUIT\r\n");
  // Writing on the stopped socket fails with an error, not a signal.
  EXPECT_EQ(ThrownText([&] { socket.WriteLine("NOOP"); }), "Connection closed.");
  socket.Stop("QUIT");  // a second stop does nothing
}

TEST(TcpSocket, WithheldGoodbyeIsNotSent) {
  ScriptedServer server({"C: DELE 1", "STALL"});
  Start(server);
  TcpSocket socket;
  socket.Connect(server.Host(), server.Port(), 5000ms);
  socket.WriteLine("DELE 1", true);
  ASSERT_TRUE(server.WaitStalled(kServerWait));
  socket.Stop("QUIT");
  EXPECT_FALSE(socket.ReleaseGoodbye());
  ASSERT_TRUE(server.WaitFinished(kServerWait));
  EXPECT_EQ(server.Received(), "DELE 1\r\n");
}

TEST(TcpSocket, WritingToAPeerThatLeftFailsWithoutSigpipe) {
  ScriptedServer server({"DROP"});
  Start(server);
  TcpSocket socket;
  socket.Connect(server.Host(), server.Port(), 5000ms);
  ASSERT_TRUE(server.WaitFinished(kServerWait));
  // The first write may still be taken by the kernel; one of the next ones
  // meets the reset. The process must live through it.
  std::string error;
  for (int i = 0; i < 50 && error.empty(); ++i) {
    try {
      socket.WriteLine(std::string(4096, 'x'));
    } catch (const NetError &e) {
      error = e.what();
    }
  }
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(socket.IsOpen());
}

TEST(TcpSocket, NotConnectedOperationsFail) {
  TcpSocket socket;
  EXPECT_EQ(ThrownText([&] { socket.ReadLine(); }), "Not connected.");
  EXPECT_EQ(ThrownText([&] { socket.WriteLine("NOOP"); }), "Not connected.");
  socket.Close();
  socket.Stop("QUIT");
}

}  // namespace
}  // namespace qnf
