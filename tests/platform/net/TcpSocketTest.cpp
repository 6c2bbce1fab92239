// The socket under the mail clients: connect deadline, line reading and its
// limit, the stop from another thread, and no SIGPIPE.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/LongLineError.h"
#include "platform/net/NetError.h"
#include "platform/net/TcpSocket.h"
#include "support/ScriptedServer.h"
#include "support/ShortSilenceLimit.h"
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

// A line of `length` octets that starts with "HEAD" and ends with "TAIL",
// without a line end.
std::string MarkedLine(std::size_t length) {
  std::string line(length, 'x');
  line.replace(0, 4, "HEAD");
  line.replace(length - 4, 4, "TAIL");
  return line;
}

// A line over the limit is read to its end and dropped; the socket stays
// open and in step, and keeps the ends of the line for the protocol.
TEST(TcpSocket, LineOverTheLimitIsDroppedToItsEndAndTheSocketStaysInStep) {
  const std::size_t max = TcpSocket::kMaxLineLength;
  const std::string longest = MarkedLine(max), over = MarkedLine(max + 1);
  const std::string huge = MarkedLine(20 * max);
  std::vector<std::string> hugeInPieces;
  for (std::size_t at = 0; at < huge.size(); at += 700001)
    hugeInPieces.push_back(huge.substr(at, 700001));
  hugeInPieces.push_back("\r\n");
  struct Case {
    const char *name;
    std::vector<std::string> pieces;  // sent one after the other
    std::uint64_t dropped;            // length of the dropped line; 0 = accepted
  };
  const std::vector<Case> cases = {
      {"longest with CR LF", {longest + "\r\n"}, 0},
      {"longest with LF", {longest + "\n"}, 0},
      {"longest, its CR and LF apart", {longest + "\r", "\n"}, 0},
      {"one octet over with CR LF", {over + "\r\n"}, max + 1},
      {"one octet over with LF", {over + "\n"}, max + 1},
      {"one octet over, its CR and LF apart", {over + "\r", "\n"}, max + 1},
      {"one octet over, its line end much later",
       {over, std::string(3000000, 'y') + "TAIL\n"},
       max + 1 + 3000004},
      {"twenty times the limit in pieces", hugeInPieces, huge.size()},
      {"a CR inside, not before the LF", {over + "\rTAIL\r\n"}, max + 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> script;
    for (const std::string &piece : c.pieces) script.push_back("R: " + piece);
    script.push_back("S: after");
    ScriptedServer server(script);
    Start(server);
    TcpSocket socket;
    socket.Connect(server.Host(), server.Port(), 5000ms);
    if (c.dropped == 0) {
      EXPECT_TRUE(socket.ReadLine() == longest);
    } else {
      try {
        socket.ReadLine();
        ADD_FAILURE() << "nothing thrown";
      } catch (const LongLineError &e) {
        EXPECT_STREQ(e.what(), "The server sent a line longer than 1022976 octets.");
        EXPECT_EQ(e.Length(), c.dropped);
        EXPECT_EQ(e.Head(), "HEAD" + std::string(LongLineError::kKeptOctets - 4, 'x'));
        ASSERT_EQ(e.Tail().size(), LongLineError::kKeptOctets);
        EXPECT_EQ(e.Tail().substr(e.Tail().size() - 4), "TAIL");
      }
      EXPECT_TRUE(socket.IsOpen());
    }
    EXPECT_EQ(socket.ReadLine(), "after");
    // Memory stays bounded whatever the length of the line.
    EXPECT_LT(socket.BufferCapacity(), 2 * max);
  }
}

TEST(TcpSocket, LineOverTheLimitThatNeverEndsFailsAtTheCloseOrTheStop) {
  const std::string over = MarkedLine(TcpSocket::kMaxLineLength + 100000);
  {
    ScriptedServer server({"R: " + over, "DROP"});
    Start(server);
    TcpSocket socket;
    socket.Connect(server.Host(), server.Port(), 5000ms);
    EXPECT_EQ(ThrownText([&] { socket.ReadLine(); }), "Connection closed by the server.");
    EXPECT_FALSE(socket.IsOpen());
  }
  {
    ScriptedServer server({"R: " + over, "STALL"});
    Start(server);
    TcpSocket socket;
    socket.Connect(server.Host(), server.Port(), 5000ms);
    auto result =
        std::async(std::launch::async, [&] { return ThrownText([&] { socket.ReadLine(); }); });
    ASSERT_TRUE(server.WaitStalled(kServerWait));  // the line is on its way or read
    std::this_thread::sleep_for(20ms);
    socket.Stop("QUIT");
    ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
    EXPECT_EQ(result.get(), "Connection closed.");
  }
}

// A deadline that passes in the middle of a line over the limit: the next
// read goes on dropping the same line.
TEST(TcpSocket, ReadLineBeforeThatGivesUpMidDropLeavesTheDropToTheNextRead) {
  const std::string over = MarkedLine(TcpSocket::kMaxLineLength + 500000);
  ScriptedServer server({"R: " + over, "C: go on", "R: TAIL\r\n", "S: after"});
  Start(server);
  TcpSocket socket;
  socket.Connect(server.Host(), server.Port(), 5000ms);
  std::string_view line;
  EXPECT_FALSE(socket.ReadLineBefore(Clock::now() + 300ms, line));
  socket.WriteLine("go on");
  try {
    socket.ReadLine();
    ADD_FAILURE() << "nothing thrown";
  } catch (const LongLineError &e) {
    EXPECT_EQ(e.Length(), over.size() + 4);
    EXPECT_EQ(e.Head().substr(0, 4), "HEAD");
    EXPECT_EQ(e.Tail().substr(e.Tail().size() - 8), "TAILTAIL");
  }
  EXPECT_EQ(socket.ReadLine(), "after");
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

// A peer that goes silent in the middle of a line or of a counted block
// fails the read at the silence limit, with a text that says how long it
// was; the socket is closed then (the dialogue is out of step).
TEST(TcpSocket, ASilentPeerFailsTheReadAtTheSilenceLimit) {
  test::ShortSilenceLimit limit(300ms);
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "ReadExact" : "ReadLine");
    ScriptedServer server({"R: partial", "STALL"});
    Start(server);
    TcpSocket socket;
    socket.Connect(server.Host(), server.Port(), 5000ms);
    const auto start = Clock::now();
    EXPECT_EQ(ThrownText([&] {
                if (exact)
                  socket.ReadExact(100, nullptr);
                else
                  socket.ReadLine();
              }),
              "The server did not answer for 300 ms.");
    EXPECT_GE(Clock::now() - start, 250ms);
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_TRUE(server.WaitFinished(kServerWait));
  }
}

TEST(TcpSocket, TheSilenceTextNamesTheLimitInWholeUnits) {
  EXPECT_EQ(TcpSocket::SilenceText(TcpSocket::kSilenceLimit),
            "The server did not answer for 10 minutes.");
  const std::vector<std::pair<std::chrono::milliseconds, std::string>> cases = {
      {60000ms, "1 minute"}, {120000ms, "2 minutes"}, {1000ms, "1 second"},
      {90000ms, "90 seconds"}, {1500ms, "1500 ms"}, {300ms, "300 ms"}};
  for (const auto &[limit, amount] : cases)
    EXPECT_EQ(TcpSocket::SilenceText(limit), "The server did not answer for " + amount + ".");
  EXPECT_EQ(TcpSocket::SilenceLimit(), TcpSocket::kSilenceLimit);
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

// A withheld command holds the goodbye back, unless the stop's caller knows
// it may follow; the socket tells whether it went.
TEST(TcpSocket, WithheldGoodbyeIsNotSentUnlessTheStopSaysSo) {
  for (const bool despite : {false, true}) {
    ScriptedServer server({"C: DELE 1", "STALL"});
    Start(server);
    TcpSocket socket;
    socket.Connect(server.Host(), server.Port(), 5000ms);
    socket.WriteLine("DELE 1", true);
    ASSERT_TRUE(server.WaitStalled(kServerWait));
    socket.Stop("QUIT", despite);
    EXPECT_FALSE(socket.ReleaseGoodbye());
    EXPECT_EQ(socket.GoodbyeSent(), despite);
    ASSERT_TRUE(server.WaitFinished(kServerWait));
    EXPECT_EQ(server.Received(), despite ? "DELE 1\r\nQUIT\r\n" : "DELE 1\r\n");
  }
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

// One end of a socketpair taken over: lines go both ways as over TCP, the
// peer's close ends it, and after a stop an adopted descriptor is closed at
// once.
TEST(TcpSocket, AdoptedSocketpairEndCarriesTheDialogue) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  TcpSocket socket;
  socket.Adopt(ends[0]);
  EXPECT_TRUE(socket.IsOpen());
  const std::string replies = "+OK one\r\ntwo\n";
  ASSERT_EQ(write(ends[1], replies.data(), replies.size()), static_cast<ssize_t>(replies.size()));
  EXPECT_EQ(socket.ReadLine(), "+OK one");
  EXPECT_EQ(socket.ReadLine(), "two");
  socket.WriteLine("STAT");
  std::string written;
  char octets[16];
  while (written.size() < 6) {
    const ssize_t n = read(ends[1], octets, sizeof octets);
    ASSERT_GT(n, 0);
    written.append(octets, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(written, "STAT\r\n");
  close(ends[1]);
  EXPECT_EQ(ThrownText([&] { socket.ReadLine(); }), "Connection closed by the server.");
  EXPECT_FALSE(socket.IsOpen());

  int more[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, more), 0);
  socket.Stop("QUIT");
  EXPECT_EQ(ThrownText([&] { socket.Adopt(more[0]); }), "Connection closed.");
  char c;
  EXPECT_EQ(read(more[1], &c, 1), 0);  // the adopted end is closed
  close(more[1]);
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
