// POPConnection and IMAPConnection against scripted servers, for what a
// real server will not do: stalls, negative and unreadable replies, hostile
// sizes, and the stop from the user-interface thread.

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "mail/IMAPConnection.h"
#include "mail/POPConnection.h"
#include "platform/message/MailMessage.h"
#include "platform/net/NetError.h"
#include "support/ScriptedServer.h"
#include "support/SecretLeak.h"
#include "support/ThrownText.h"

namespace qnf::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPrompt = 2s;
constexpr auto kServerWait = 10s;
const std::string kSecret = "top secret";

std::vector<std::string> LoggedIn(Protocol protocol, std::vector<std::string> rest) {
  std::vector<std::string> script;
  if (protocol == Protocol::Pop3) {
    script = {"S: +OK ready", "C: USER bob", "S: +OK", "C: PASS " + kSecret, "S: +OK"};
  } else {
    script = {"S: * OK ready", "C: A1 LOGIN bob \"" + kSecret + "\"", "S: A1 OK"};
  }
  script.insert(script.end(), rest.begin(), rest.end());
  return script;
}

// One scripted conversation and a connection aimed at it.
struct Scene {
  Scene(Protocol protocol, std::vector<std::string> script)
      : server(LoggedIn(protocol, std::move(script))) {
    std::string error;
    started = server.Start(&error);
    account = std::make_unique<AccountElement>(server.Host(), std::to_string(server.Port()),
                                               "bob", kSecret);
    connection = MakeConnection(protocol, *account);
  }
  ScriptedServer server;
  std::unique_ptr<AccountElement> account;
  std::unique_ptr<MailConnection> connection;
  bool started = false;
};

// What each protocol sends for one message step, and its goodbye.
struct Step {
  const char *name;
  std::function<bool(MailConnection &, MailMessage &)> call;
  const char *pop3;
  const char *imap4;
};

const std::vector<Step> &Steps() {
  static const std::vector<Step> steps = {
      {"header", [](MailConnection &c, MailMessage &m) { return c.RetrieveHeader(m); },
       "TOP 1 0", "A2 FETCH 1 (UID FLAGS RFC822.HEADER)"},
      {"message", [](MailConnection &c, MailMessage &m) { return c.Retrieve(m); }, "RETR 1",
       "A2 FETCH 1 (RFC822)"},
      {"size", [](MailConnection &c, MailMessage &) { return c.MessageSize() >= 0; }, "LIST 1",
       "A2 FETCH 1 (RFC822.SIZE)"},
  };
  return steps;
}

class ConnectionFaults : public ::testing::TestWithParam<Protocol> {
 protected:
  bool Pop3() const { return GetParam() == Protocol::Pop3; }
};

// A stop from the interface thread while the server stalls mid-reply: the
// blocked step fails at once with the closed connection's text, the server
// receives the goodbye whole and nothing after it, and the Disconnect
// before destruction finds nothing left to do.
TEST_P(ConnectionFaults, StopMakesABlockedStepFailAtOnce) {
  for (const Step &step : Steps()) {
    SCOPED_TRACE(step.name);
    const std::string command = Pop3() ? step.pop3 : step.imap4;
    const std::string goodbye = Pop3() ? "QUIT" : "A3 LOGOUT";
    Scene scene(GetParam(), {"C: " + command, Pop3() ? "R: +OK" : "R: * 1 FETCH (", "STALL"});
    ASSERT_TRUE(scene.started);
    ASSERT_TRUE(scene.connection->Connect()) << scene.connection->LastError;
    scene.connection->Next();
    MailMessage message;
    auto result = std::async(std::launch::async,
                             [&] { return step.call(*scene.connection, message); });
    ASSERT_TRUE(scene.server.WaitStalled(kServerWait));
    std::this_thread::sleep_for(20ms);  // the step is now blocked (it fails the same way if not)
    const auto stopped = Clock::now();
    std::thread([&] { scene.connection->Disconnect(); }).join();
    ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
    EXPECT_LT(Clock::now() - stopped, kPrompt);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(scene.connection->LastError, "Connection closed.");
    ASSERT_TRUE(scene.server.WaitFinished(kServerWait));
    const std::vector<std::string> lines = scene.server.ReceivedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), goodbye);
    EXPECT_EQ(scene.server.Received().substr(scene.server.Received().size() - 2), "\r\n");
    // Every later step fails the same way; the last Disconnect sends nothing.
    EXPECT_EQ(scene.connection->MessageCount(), -1);
    EXPECT_EQ(scene.connection->LastError, "Connection closed.");
    scene.connection->Disconnect();
    scene.connection.reset();
    EXPECT_EQ(scene.server.ReceivedLines(), lines);
  }
}

TEST_P(ConnectionFaults, StopWhileConnectingFailsTheConnect) {
  ScriptedServer server({"STALL"});  // accepts, never greets
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  AccountElement account(server.Host(), std::to_string(server.Port()), "bob", kSecret);
  auto connection = MakeConnection(GetParam(), account);
  auto result = std::async(std::launch::async, [&] { return connection->Connect(); });
  ASSERT_TRUE(server.WaitStalled(kServerWait));
  std::this_thread::sleep_for(20ms);
  connection->Disconnect();
  ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
  EXPECT_FALSE(result.get());
  EXPECT_EQ(connection->LastError, "Connection closed.");
}

TEST_P(ConnectionFaults, DisconnectOfANeverConnectedConnectionSendsNothing) {
  ScriptedServer server({"S: +OK"});
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  AccountElement account(server.Host(), std::to_string(server.Port()), "bob", kSecret);
  {
    auto connection = MakeConnection(GetParam(), account);
    connection->Disconnect();
  }
  EXPECT_FALSE(server.Connected());
}

TEST_P(ConnectionFaults, DestroyingAConnectedConnectionSaysGoodbye) {
  Scene scene(GetParam(), {Pop3() ? "C: QUIT" : "C: A2 LOGOUT",
                           Pop3() ? "S: +OK bye" : "S: A2 OK bye"});
  ASSERT_TRUE(scene.started);
  ASSERT_TRUE(scene.connection->Connect()) << scene.connection->LastError;
  scene.connection.reset();
  ASSERT_TRUE(scene.server.WaitFinished(kServerWait));
  EXPECT_EQ(scene.server.Mismatch(), "");
}

TEST_P(ConnectionFaults, SizesOfTwoGigabytesAndMoreDoNotWrap) {
  const std::vector<std::int64_t> sizes = {2147483647LL, 2147483648LL, 4294967295LL,
                                           4294967296LL, 1099511627776LL};
  for (std::int64_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string n = std::to_string(size);
    Scene scene(GetParam(),
                Pop3() ? std::vector<std::string>{"C: LIST 1", "S: +OK 1 " + n}
                       : std::vector<std::string>{"C: A2 FETCH 1 (RFC822.SIZE)",
                                                  "S: * 1 FETCH (RFC822.SIZE " + n + ")",
                                                  "S: A2 OK"});
    ASSERT_TRUE(scene.started);
    ASSERT_TRUE(scene.connection->Connect());
    scene.connection->Next();
    EXPECT_EQ(scene.connection->MessageSize(), size);
  }
}

// A size the reply does not hold readably is reported by the result alone;
// LastError keeps the text of the earlier failure.
TEST_P(ConnectionFaults, UnreadableSizeLeavesLastError) {
  Scene scene(GetParam(),
              Pop3() ? std::vector<std::string>{"C: LIST 1", "S: +OK 1 lots"}
                     : std::vector<std::string>{"C: A2 FETCH 1 (RFC822.SIZE)",
                                                "S: * 1 FETCH (RFC822.SIZE lots)", "S: A2 OK"});
  ASSERT_TRUE(scene.started);
  ASSERT_TRUE(scene.connection->Connect());
  scene.connection->LastError = "earlier failure";
  scene.connection->Next();
  EXPECT_EQ(scene.connection->MessageSize(), -1);
  EXPECT_EQ(scene.connection->LastError, "earlier failure");
}

TEST_P(ConnectionFaults, TooLargeMessageFailsTheStepWithAClearError) {
  const std::string big(5000, 'b');
  Scene scene(GetParam(),
              Pop3() ? std::vector<std::string>{"C: RETR 1", "S: +OK", "S: " + big, "S: .",
                                                "C: STAT", "S: +OK 1 5002"}
                     : std::vector<std::string>{"C: A2 FETCH 1 (RFC822)",
                                                "S: * 1 FETCH (RFC822 {5000}", "R: " + big,
                                                "S: )", "S: A2 OK", "C: A3 SELECT \"INBOX\"",
                                                "S: * 1 EXISTS", "S: A3 OK"});
  ASSERT_TRUE(scene.started);
  if (Pop3())
    static_cast<POPConnection &>(*scene.connection).Client().MaxMessageOctets = 1000;
  else
    static_cast<IMAPConnection &>(*scene.connection).Client().MaxLiteralOctets = 1000;
  ASSERT_TRUE(scene.connection->Connect());
  scene.connection->Next();
  MailMessage message;
  EXPECT_FALSE(scene.connection->Retrieve(message));
  EXPECT_NE(scene.connection->LastError.find("1000 octets"), std::string::npos)
      << scene.connection->LastError;
  EXPECT_NE(scene.connection->LastError.find("not fetched"), std::string::npos);
  // The dialogue is still in step.
  EXPECT_EQ(scene.connection->MessageCount(), 1);
}

bool ClientConnected(MailConnection &connection, Protocol protocol) {
  return protocol == Protocol::Pop3
             ? static_cast<POPConnection &>(connection).Client().Connected()
             : static_cast<IMAPConnection &>(connection).Client().Connected();
}

// A hostile message with a line over the line limit fails that one step;
// the connection stays up and the next message is fetched.
TEST_P(ConnectionFaults, LineOverTheLimitFailsOneMessageAndTheNextIsFetched) {
  const std::string overLimit(2 * 1024 * 1024, 'L');
  Scene scene(GetParam(),
              Pop3() ? std::vector<std::string>{"C: RETR 1", "S: +OK", "S: Subject: a",
                                                "S: ", "S: " + overLimit, "S: .", "C: TOP 2 0",
                                                "S: +OK", "S: Subject: b", "S: ."}
                     : std::vector<std::string>{"C: A2 FETCH 1 (RFC822)",
                                                "S: * 1 FETCH (FLAGS (" + overLimit + "))",
                                                "S: A2 OK", "C: A3 FETCH 2 (UID FLAGS RFC822.HEADER)",
                                                "S: * 2 FETCH (RFC822.HEADER {12}",
                                                "R: Subject: b\r\n", "S: )", "S: A3 OK"});
  ASSERT_TRUE(scene.started);
  ASSERT_TRUE(scene.connection->Connect());
  scene.connection->Next();
  MailMessage message;
  EXPECT_FALSE(scene.connection->Retrieve(message));
  EXPECT_EQ(scene.connection->LastError,
            Pop3() ? "Message 1 has a line longer than 1022976 octets; it was not fetched."
                   : "The server's response to FETCH 1 (RFC822) has a line longer than 1022976 "
                     "octets.");
  EXPECT_TRUE(ClientConnected(*scene.connection, GetParam()));
  scene.connection->Next();
  message.Clear();
  ASSERT_TRUE(scene.connection->RetrieveHeader(message)) << scene.connection->LastError;
  EXPECT_EQ(message.HeaderValue("Subject"), "b");
  EXPECT_EQ(scene.server.Mismatch(), "");
}

// A server that echoes the login line, as a refusal and as a BYE before it
// closes: LastError, which goes to the log, never holds the password.
TEST_P(ConnectionFaults, AnEchoedLoginLeavesNoPasswordInLastError) {
  const std::string login = Pop3() ? "PASS " + kSecret : "A1 LOGIN bob \"" + kSecret + "\"";
  const std::vector<std::string> start =
      Pop3() ? std::vector<std::string>{"S: +OK ready", "C: USER bob", "S: +OK", "C: " + login}
             : std::vector<std::string>{"S: * OK ready", "C: " + login};
  const std::vector<std::vector<std::string>> echoes = {
      {"S: " + std::string(Pop3() ? "-ERR " : "") + login},
      {Pop3() ? "S: -ERR you said " + login : "S: * BYE you said " + login, "DROP"},
      // Cut at the text limit in the middle of the password: the error is
      // the reply line ("NO" and the text for IMAP4).
      {"S: " + std::string(Pop3() ? "-ERR " : "A1 NO ") +
       std::string(NetError::kMaxTextLength - (Pop3() ? 10 : 17) - kSecret.size() / 2, '~') +
       login},
  };
  for (const std::vector<std::string> &echo : echoes) {
    SCOPED_TRACE(echo.front().substr(0, 40));
    std::vector<std::string> script = start;
    script.insert(script.end(), echo.begin(), echo.end());
    ScriptedServer server(script);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    AccountElement account(server.Host(), std::to_string(server.Port()), "bob", kSecret);
    auto connection = MakeConnection(GetParam(), account);
    EXPECT_FALSE(connection->Connect());
    EXPECT_FALSE(connection->LastError.empty());
    EXPECT_EQ(LeakedPart(connection->LastError, {kSecret}), "") << connection->LastError;
  }
}

TEST_P(ConnectionFaults, MessageCountBeyondThirtyTwoBitsFails) {
  Scene scene(GetParam(),
              Pop3() ? std::vector<std::string>{"C: STAT", "S: +OK 2147483648 0"}
                     : std::vector<std::string>{"C: A2 SELECT \"INBOX\"",
                                                "S: * 2147483648 EXISTS", "S: A2 OK"});
  ASSERT_TRUE(scene.started);
  ASSERT_TRUE(scene.connection->Connect());
  EXPECT_EQ(scene.connection->MessageCount(), -1);
  EXPECT_EQ(scene.connection->LastError,
            "The server reports 2147483648 messages, more than can be checked.");
}

TEST_P(ConnectionFaults, NegativeRepliesAndTheirLastError) {
  struct Case {
    const char *name;
    std::vector<std::string> pop3, imap4;
    std::function<void(MailConnection &)> check;
  };
  const std::vector<Case> cases = {
      {"count",
       {"C: STAT", "S: -ERR mailbox locked"},
       {"C: A2 SELECT \"INBOX\"", "S: A2 NO [NONEXISTENT] Mailbox doesn't exist: INBOX"},
       [this](MailConnection &c) {
         EXPECT_EQ(c.MessageCount(), -1);
         EXPECT_EQ(c.LastError, Pop3() ? "-ERR mailbox locked"
                                       : "NO [NONEXISTENT] Mailbox doesn't exist: INBOX");
       }},
      {"header",
       {"C: TOP 1 0", "S: -ERR no such message"},
       {"C: A2 FETCH 1 (UID FLAGS RFC822.HEADER)", "S: A2 NO no such message"},
       [this](MailConnection &c) {
         MailMessage m;
         EXPECT_FALSE(c.RetrieveHeader(m));
         EXPECT_EQ(c.LastError, Pop3() ? "-ERR no such message" : "NO no such message");
       }},
      {"delete throws",
       {"C: DELE 1", "S: -ERR cannot delete"},
       {"C: A2 STORE 1 +FLAGS.SILENT (\\Deleted)", "S: A2 NO read-only mailbox"},
       [this](MailConnection &c) {
         c.LastError = "kept";
         EXPECT_EQ(ThrownText([&] { c.Delete(); }),
                   Pop3() ? "-ERR cannot delete" : "NO read-only mailbox");
         EXPECT_EQ(c.LastError, "kept");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(GetParam(), Pop3() ? c.pop3 : c.imap4);
    ASSERT_TRUE(scene.started);
    ASSERT_TRUE(scene.connection->Connect());
    scene.connection->Next();
    c.check(*scene.connection);
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, ConnectionFaults,
                         ::testing::Values(Protocol::Pop3, Protocol::Imap4),
                         [](const ::testing::TestParamInfo<Protocol> &info) {
                           return ProtocolName(info.param);
                         });

// A negative reply to RETR is reported by the result alone: LastError still
// holds the text of the earlier failure.
TEST(PopConnectionFaults, NegativeRetrLeavesTheEarlierLastError) {
  Scene scene(Protocol::Pop3,
              {"C: LIST 1", "S: -ERR size unknown", "C: RETR 1", "S: -ERR cannot read"});
  ASSERT_TRUE(scene.started);
  ASSERT_TRUE(scene.connection->Connect());
  scene.connection->Next();
  EXPECT_EQ(scene.connection->MessageSize(), -1);
  EXPECT_EQ(scene.connection->LastError, "-ERR size unknown");
  MailMessage message;
  EXPECT_FALSE(scene.connection->Retrieve(message));
  EXPECT_EQ(scene.connection->LastError, "-ERR size unknown");
}

// A stop while a DELE is unanswered must not send the QUIT that would make
// the server commit a deletion the checker never saw succeed.
TEST(PopConnectionFaults, StopDuringAnUnansweredDeleSendsNoQuit) {
  Scene scene(Protocol::Pop3, {"C: DELE 1", "S: +OK deleted", "C: DELE 2", "STALL"});
  ASSERT_TRUE(scene.started);
  ASSERT_TRUE(scene.connection->Connect());
  scene.connection->Next();
  ASSERT_TRUE(scene.connection->Delete());
  scene.connection->Next();
  auto result = std::async(std::launch::async,
                           [&] { return ThrownText([&] { scene.connection->Delete(); }); });
  ASSERT_TRUE(scene.server.WaitStalled(kServerWait));
  std::this_thread::sleep_for(20ms);
  std::thread([&] { scene.connection->Disconnect(); }).join();
  ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
  EXPECT_EQ(result.get(), "Connection closed.");
  ASSERT_TRUE(scene.server.WaitFinished(kServerWait));
  scene.connection.reset();
  const std::vector<std::string> lines = scene.server.ReceivedLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "DELE 2");
  EXPECT_EQ(scene.server.Received().find("QUIT"), std::string::npos);
}

// The Disconnect that waits for the LOGOUT reply runs on the interface
// thread: a server that never answers must not hold it.
TEST(ImapConnectionFaults, DisconnectWaitsForTheLogoutReplyOnlyBriefly) {
  Scene scene(Protocol::Imap4, {"C: A2 LOGOUT", "STALL"});
  ASSERT_TRUE(scene.started);
  ASSERT_TRUE(scene.connection->Connect());
  const auto start = Clock::now();
  std::thread([&] { scene.connection->Disconnect(); }).join();
  EXPECT_LT(Clock::now() - start, IMAPConnection::kLogoutReplyLimit + kPrompt);
  ASSERT_TRUE(scene.server.WaitFinished(kServerWait));
  EXPECT_EQ(scene.server.Mismatch(), "");
  EXPECT_EQ(scene.connection->MessageCount(), -1);
}

TEST(ImapConnectionFaults, PreauthGreetingNeedsNoLogin) {
  ScriptedServer server({"S: * PREAUTH ready", "C: A1 SELECT \"INBOX\"", "S: * 4 EXISTS",
                         "S: A1 OK"});
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  AccountElement account(server.Host(), std::to_string(server.Port()), "bob", kSecret);
  IMAPConnection connection(account.Element());
  ASSERT_TRUE(connection.Connect()) << connection.LastError;
  EXPECT_EQ(connection.MessageCount(), 4);
  EXPECT_EQ(server.Mismatch(), "");
}

}  // namespace
}  // namespace qnf::test

namespace qnf::test {
namespace {

// Over IMAP4 the spam of a batch is flagged by UID, and a UID STORE may tell
// of messages another client expunged meanwhile, which renumbers the later
// ones: the walk then still meets every message that is left, once, at the
// numbers they have now (an expunge ahead of it, then one behind it), and a
// position the expunges moved past the end reads as a message deleted.
TEST(ImapBatches, ExpungesDuringTheStoreKeepTheWalkOnTheMessagesLeft) {
  auto header = [](int number, int uid, const std::string &subject) {
    return "S: * " + std::to_string(number) + " FETCH (UID " + std::to_string(uid) +
           " FLAGS () RFC822.HEADER \"Subject: " + subject + "\")";
  };
  Scene scene(Protocol::Imap4,
              {"C: A2 SELECT \"INBOX\"", "S: * 5 EXISTS", "S: A2 OK",
               "C: A3 FETCH 1 (UID FLAGS RFC822.HEADER)", header(1, 11, "one"), "S: A3 OK",
               "C: A4 FETCH 2 (UID FLAGS RFC822.HEADER)", header(2, 12, "two"), "S: A4 OK",
               "C: A5 UID STORE 11:12 +FLAGS (\\Deleted)", "S: * 1 FETCH (UID 11 FLAGS (\\Deleted))",
               "S: * 3 EXPUNGE", "S: * 2 FETCH (UID 12 FLAGS (\\Deleted))", "S: A5 OK",
               "C: A6 FETCH 3 (UID FLAGS RFC822.HEADER)", header(3, 14, "four"), "S: A6 OK",
               "C: A7 UID STORE 14 +FLAGS (\\Deleted)", "S: * 1 EXPUNGE",
               "S: * 2 FETCH (UID 14 FLAGS (\\Deleted))", "S: A7 OK",
               "C: A8 FETCH 3 (UID FLAGS RFC822.HEADER)", header(3, 15, "five"), "S: A8 OK"});
  ASSERT_TRUE(scene.started);
  MailConnection &connection = *scene.connection;
  ASSERT_TRUE(connection.Connect()) << connection.LastError;
  ASSERT_EQ(connection.MessageCount(), 5);
  ASSERT_EQ(connection.DeletionBatchLimit(), IMAPConnection::kDeletionBatchLimit);
  using Deletion = MailConnection::Deletion;
  std::vector<std::string> met;
  MailMessage message;
  for (int position = 1; position <= 5; ++position) {
    connection.Next();
    message.Clear();
    ASSERT_TRUE(connection.RetrieveHeader(message)) << connection.LastError;
    if (connection.MarkedDeleted()) {
      met.push_back("gone");
      continue;
    }
    met.push_back(message.Subject);
    if (message.Subject != "five") connection.QueueDeletion();
    if (message.Subject == "two") {
      EXPECT_EQ(connection.DeleteQueued(), (std::vector<Deletion>{Deletion::Done, Deletion::Done}));
    }
    if (message.Subject == "four") {
      EXPECT_EQ(connection.DeleteQueued(), (std::vector<Deletion>{Deletion::Done}));
    }
  }
  EXPECT_EQ(met, (std::vector<std::string>{"one", "two", "four", "five", "gone"}));
  EXPECT_EQ(scene.server.Mismatch(), "");
}

// A server that gives no UID with the header: the batch is flagged by the
// messages' numbers instead (in a session of FETCH and STORE alone the
// server never renumbers).
TEST(ImapBatches, WithoutUidsTheBatchGoesByNumber) {
  Scene scene(Protocol::Imap4,
              {"C: A2 SELECT \"INBOX\"", "S: * 2 EXISTS", "S: A2 OK",
               "C: A3 FETCH 1 (UID FLAGS RFC822.HEADER)",
               "S: * 1 FETCH (FLAGS () RFC822.HEADER \"Subject: a\")", "S: A3 OK",
               "C: A4 FETCH 2 (UID FLAGS RFC822.HEADER)",
               "S: * 2 FETCH (FLAGS () RFC822.HEADER \"Subject: b\")", "S: A4 OK",
               "C: A5 STORE 1:2 +FLAGS (\\Deleted)", "S: * 2 FETCH (FLAGS (\\Deleted))",
               "S: A5 OK"});
  ASSERT_TRUE(scene.started);
  MailConnection &connection = *scene.connection;
  ASSERT_TRUE(connection.Connect()) << connection.LastError;
  ASSERT_EQ(connection.MessageCount(), 2);
  MailMessage message;
  for (int position = 1; position <= 2; ++position) {
    connection.Next();
    ASSERT_TRUE(connection.RetrieveHeader(message)) << connection.LastError;
    connection.QueueDeletion();
  }
  using Deletion = MailConnection::Deletion;
  EXPECT_EQ(connection.DeleteQueued(),
            (std::vector<Deletion>{Deletion::Unconfirmed, Deletion::Done}));
  EXPECT_EQ(scene.server.Mismatch(), "");
}

}  // namespace
}  // namespace qnf::test
