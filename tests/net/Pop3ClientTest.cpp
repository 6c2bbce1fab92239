// The POP3 client against scripted servers: the replies a real server does
// not give (negative replies, unreadable numbers, drops, hostile sizes).
// Conversations with a real server are in tests/mail.

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/NetError.h"
#include "platform/net/Pop3Client.h"
#include "support/ScriptedServer.h"
#include "support/ThrownText.h"

namespace qnf {
namespace {

using test::ScriptedServer;
using test::ThrownText;
using namespace std::chrono_literals;

constexpr auto kPrompt = 2s;
constexpr auto kServerWait = 10s;
const char kPassword[] = "s3cret pw";

std::vector<std::string> LoggedIn(std::vector<std::string> rest) {
  std::vector<std::string> script = {"S: +OK ready", "C: USER alice", "S: +OK",
                                     std::string("C: PASS ") + kPassword, "S: +OK logged in"};
  script.insert(script.end(), rest.begin(), rest.end());
  return script;
}

struct Session {
  explicit Session(std::vector<std::string> script) : server(std::move(script)) {
    std::string error;
    started = server.Start(&error);
    client.Host = server.Host();
    client.Port = server.Port();
    client.Username = "alice";
    client.Password = kPassword;
  }
  ScriptedServer server;
  Pop3Client client;
  bool started = false;
};

TEST(Pop3Client, LoginFailuresGiveTheServerLineWithoutThePassword) {
  struct Case {
    const char *name;
    std::vector<std::string> script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"greeting", {"S: -ERR go away"}, "-ERR go away"},
      {"greeting not a reply", {"S: * OK imap here"}, "* OK imap here"},
      {"user", {"S: +OK", "C: USER alice", "S: -ERR no such user"}, "-ERR no such user"},
      {"password",
       {"S: +OK", "C: USER alice", "S: +OK", "C: *", "S: -ERR [AUTH] Authentication failed."},
       "-ERR [AUTH] Authentication failed."},
      {"password echoed",
       {"S: +OK", "C: USER alice", "S: +OK", "C: *",
        std::string("S: -ERR bad password ") + kPassword},
       "-ERR bad password ***"},
      {"dropped", {"S: +OK", "C: USER alice", "DROP"}, "Connection closed by the server."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.script);
    ASSERT_TRUE(s.started);
    const std::string error = ThrownText([&] { s.client.Connect(); });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find(kPassword), std::string::npos);
    EXPECT_EQ(error.find("PASS"), std::string::npos);
    EXPECT_FALSE(s.client.Connected());
  }
}

TEST(Pop3Client, LineBreaksInTheLoginAreRefusedBeforeConnecting) {
  for (const std::string &bad : {std::string("alice\r\nDELE 1"), std::string("a\nb"),
                                 std::string("a\0b", 3)}) {
    for (bool inPassword : {false, true}) {
      Session s({"S: +OK"});
      ASSERT_TRUE(s.started);
      (inPassword ? s.client.Password : s.client.Username) = bad;
      const std::string error = ThrownText([&] { s.client.Connect(); });
      EXPECT_NE(error.find("line break"), std::string::npos) << error;
      EXPECT_FALSE(s.server.Connected());
    }
  }
}

TEST(Pop3Client, MessageCountReadsTheFirstNumberStrictly) {
  struct Case {
    const char *reply;
    std::int64_t count;  // -1: throws
  };
  const std::vector<Case> cases = {
      {"+OK 0 0", 0},
      {"+OK 5 1200", 5},
      {"+OK   7 1", 7},
      {"+OK 3000000000 1", 3000000000LL},
      {"+OK", -1},
      {"+OK x 1", -1},
      {"+OK 5x 1", -1},
      {"+OK -5 1", -1},
      {"+OK 99999999999999999999 1", -1},
      {"-ERR locked", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    Session s(LoggedIn({"C: STAT", std::string("S: ") + c.reply}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    if (c.count >= 0) {
      EXPECT_EQ(s.client.MessageCount(), c.count);
    } else {
      const std::string error = ThrownText([&] { s.client.MessageCount(); });
      EXPECT_NE(error.find(c.reply), std::string::npos) << error;
    }
  }
}

TEST(Pop3Client, MessageSizeIsSixtyFourBitAndUnreadableSizesGiveMinusOne) {
  struct Case {
    const char *reply;
    std::int64_t size;
  };
  const std::vector<Case> cases = {
      {"+OK 1 320", 320},
      {"+OK 1 2147483647", 2147483647LL},
      {"+OK 1 2147483648", 2147483648LL},
      {"+OK 1 4294967296", 4294967296LL},
      {"+OK 1 9223372036854775807", 9223372036854775807LL},
      {"+OK 1 9223372036854775808", -1},
      {"+OK 1 12x", -1},
      {"+OK 1", -1},
      {"+OK", -1},
      {"+OK 1 -5", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    Session s(LoggedIn({"C: LIST 1", std::string("S: ") + c.reply}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    EXPECT_EQ(s.client.MessageSize(1), c.size);
  }
  Session negative(LoggedIn({"C: LIST 9", "S: -ERR no such message"}));
  ASSERT_TRUE(negative.started);
  negative.client.Connect();
  EXPECT_EQ(ThrownText([&] { negative.client.MessageSize(9); }), "-ERR no such message");
}

TEST(Pop3Client, MultiLineRepliesAreUnstuffed) {
  Session s(LoggedIn({"C: RETR 1", "S: +OK 99 octets", "S: Subject: dots", "S: ",
                      "S: ..", "S: ...", "S: ..leading", "S: .single", "S: end.", "S: .",
                      "C: TOP 2 0", "S: +OK", "S: Subject: h", "S: .", "C: RETR 3",
                      "S: +OK", "S: ."}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  std::string message;
  ASSERT_TRUE(s.client.Retrieve(1, message));
  EXPECT_EQ(message, "Subject: dots\r\n\r\n.\r\n..\r\n.leading\r\nsingle\r\nend.\r\n");
  EXPECT_EQ(s.client.RetrieveHeader(2), "Subject: h\r\n");
  ASSERT_TRUE(s.client.Retrieve(3, message));
  EXPECT_EQ(message, "");
}

TEST(Pop3Client, NegativeRetrIsAResultTopAndDeleAreErrors) {
  Session s(LoggedIn({"C: RETR 1", "S: -ERR gone", "C: TOP 1 0", "S: -ERR no TOP",
                      "C: DELE 1", "S: -ERR cannot"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  std::string message = "old";
  EXPECT_FALSE(s.client.Retrieve(1, message));
  EXPECT_EQ(ThrownText([&] { s.client.RetrieveHeader(1); }), "-ERR no TOP");
  EXPECT_EQ(ThrownText([&] { s.client.Delete(1); }), "-ERR cannot");
  EXPECT_TRUE(s.client.Connected());
}

TEST(Pop3Client, TooLargeMessageFailsClearlyAndKeepsTheDialogueInStep) {
  Session s(LoggedIn({"C: RETR 1", "S: +OK", "S: " + std::string(600, 'a'),
                      "S: " + std::string(600, 'b'), "S: .", "C: TOP 2 0", "S: +OK",
                      "S: " + std::string(2000, 'h'), "S: .", "C: STAT", "S: +OK 2 2400"}));
  ASSERT_TRUE(s.started);
  s.client.MaxMessageOctets = 1000;
  s.client.Connect();
  std::string message;
  EXPECT_EQ(ThrownText([&] { s.client.Retrieve(1, message); }),
            "Message 1 is larger than 1000 octets; it was not fetched.");
  EXPECT_EQ(ThrownText([&] { s.client.RetrieveHeader(2); }),
            "The header of message 2 is larger than 1000 octets; it was not fetched.");
  EXPECT_EQ(s.client.MessageCount(), 2);
}

TEST(Pop3Client, DropMidReplyFails) {
  Session s(LoggedIn({"C: RETR 1", "S: +OK", "S: Subject: cut", "DROP"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  std::string message;
  EXPECT_EQ(ThrownText([&] { s.client.Retrieve(1, message); }), "Connection closed by the server.");
  EXPECT_FALSE(s.client.Connected());
  EXPECT_EQ(ThrownText([&] { s.client.MessageCount(); }), "Not connected.");
}

TEST(Pop3Client, QuitWritesQuitAndReadsNothing) {
  Session s(LoggedIn({"C: QUIT", "STALL"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  s.client.Quit();
  EXPECT_FALSE(s.client.Connected());
  ASSERT_TRUE(s.server.WaitFinished(kServerWait));
  EXPECT_EQ(s.server.Mismatch(), "");
  s.client.Quit();  // not connected: nothing
}

struct StopCase {
  const char *name;
  std::function<void(Pop3Client &)> blockedCall;
  std::string command;   // what the client sends before it blocks
  std::string afterStop; // what the server then receives
};

// A stop while the server stalls mid-reply: the blocked call fails at
// once; a QUIT follows whole, except while a DELE is unanswered, when a
// QUIT would commit a deletion the caller never saw succeed.
TEST(Pop3Client, StopWhileTheServerStalls) {
  std::string message;
  const std::vector<StopCase> cases = {
      {"header", [](Pop3Client &c) { c.RetrieveHeader(1); }, "TOP 1 0", "QUIT\r\n"},
      {"message", [&](Pop3Client &c) { c.Retrieve(1, message); }, "RETR 1", "QUIT\r\n"},
      {"size", [](Pop3Client &c) { c.MessageSize(1); }, "LIST 1", "QUIT\r\n"},
      {"delete", [](Pop3Client &c) { c.Delete(1); }, "DELE 1", ""},
  };
  for (const StopCase &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(LoggedIn({"C: " + c.command, "R: +OK", "STALL"}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    auto result = std::async(std::launch::async, [&] { return ThrownText([&] { c.blockedCall(s.client); }); });
    ASSERT_TRUE(s.server.WaitStalled(kServerWait));
    std::this_thread::sleep_for(20ms);  // the call is now blocked (it fails the same way if not)
    s.client.Stop();
    ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
    EXPECT_EQ(result.get(), "Connection closed.");
    ASSERT_TRUE(s.server.WaitFinished(kServerWait));
    const std::string received = s.server.Received();
    const std::string tail = c.command + "\r\n" + c.afterStop;
    ASSERT_GE(received.size(), tail.size());
    EXPECT_EQ(received.substr(received.size() - tail.size()), tail);
  }
}

}  // namespace
}  // namespace qnf
