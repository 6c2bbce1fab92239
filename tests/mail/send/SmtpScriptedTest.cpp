// Sends against scripted servers: the exact exchange, and the replies a
// real server does not give on demand (a refused EHLO, refusals at every
// step, unreadable replies, a dropped connection, hostile addresses).

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SmtpTestSupport.h"
#include "platform/message/MailMessage.h"
#include "platform/net/LongLineError.h"
#include "platform/net/NetError.h"
#include "platform/net/SmtpClient.h"
#include "support/ScriptedServer.h"
#include "support/SecretLeak.h"
#include "support/ThrownText.h"

namespace qnf {
namespace {

using namespace std::chrono_literals;
using test::RecordingSendHost;
using test::ScriptedServer;

// The blank and the quote show up any step that trims, splits or quotes the password on its way to
// the wire, since the script compares all ten octets in their encoded form.
const char kPassword[] = "pa ss\"word";
const char kUserBase64[] = "YWxpY2U=";                // alice
const char kPasswordBase64[] = "cGFpb4Wer68kGC==";  // pa ss"word

// The host name comes from SmtpClient itself, so the expected line fits whatever machine runs the
// test. The "C: " mark belongs to the script and is not sent.
std::string Ehlo() { return "C: EHLO " + SmtpClient::LocalHostName(); }
std::string Helo() { return "C: HELO " + SmtpClient::LocalHostName(); }

// Flattens the parts in their order. An empty part adds nothing, which lets a table case leave out
// the log-in without a second script.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Follows the reply to RSET. The client sends the user name and the password as separate lines,
// each only after its own 334 reply.
const std::vector<std::string> kLogin = {
    "C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", std::string("C: ") + kUserBase64,
    "S: 334 UGFzc3dvcmQ6", std::string("C: ") + kPasswordBase64, "S: 235 2.7.0 Authenticated"};
// Sender and recipient are the same address because Send gives its message no other one.
const std::vector<std::string> kEnvelope = {
    "C: MAIL FROM:<me@example.org>", "S: 250 2.1.0 Ok", "C: RCPT TO:<me@example.org>",
    "S: 250 2.1.5 Ok"};
// The body line ".dot" goes out as "..dot", since a line of a single dot ends the data. The script
// stops at QUIT without a reply to it, so a send has to finish without waiting for one.
const std::vector<std::string> kData = {
    "C: DATA", "S: 354 End data with <CR><LF>.<CR><LF>", "C: To: me@example.org", "C: Subject: hi", "C: ",
    "C: ..dot", "C: body", "C: .", "S: 250 2.0.0 Ok: queued", "C: QUIT"};

// One send by ThreadSendMail to a scripted server, set up but not yet started, so a test can still
// change the message or the thread before Run. The thread holds the address of `message`, so a
// Send must stay where it was built.
struct Send {
  explicit Send(std::vector<std::string> script, const std::string &user = "alice")
      : server(std::move(script)), host(loop), thread(loop, host) {
    std::string error;
    // A constructor cannot use the ASSERT macros, which return from the function they stand in.
    // The result is kept instead, and each test asserts `started` before it calls Run.
    started = server.Start(&error);
    message.LoadMessage("To: me@example.org\r\nSubject: hi\r\n\r\n.dot\r\nbody\r\n");
    message.Recipients = {{"", "me@example.org"}};
    thread.SmtpHost = server.Host();
    thread.SmtpPort = server.Port();
    thread.SmtpUser = user;
    thread.SmtpUserPassword = kPassword;
    thread.MessageToSend = &message;
  }
  // The client does not wait for an answer to QUIT, so the send can be over before the server has
  // read that line. Waiting for the server as well lets Mismatch and ReceivedLines be read after
  // the last line came in.
  test::SendOutcome Run() {
    test::SendOutcome outcome = test::RunSend(loop, thread);
    server.WaitFinished(10s);
    return outcome;
  }

  // The order of the members matters. `loop` and `host` are built before the thread that takes
  // references to them, and destruction runs backwards, so the thread goes before the host, the
  // loop and the message it uses.
  ScriptedServer server;
  MailMessage message;
  LoopDispatcher loop;
  RecordingSendHost host;
  ThreadSendMail thread;
  bool started = false;
};

// The EHLO reply spans three lines: "250-" announces another one and "250 " ends the reply. RSET
// may come only after that last line, and LOGIN is chosen although PLAIN is named first.
TEST(SmtpScripted, TheExchangeIsRsetLoginEnvelopeDataAndQuitUnawaited) {
  Send send(Join({{"S: 220 scripted ESMTP", Ehlo(), "S: 250-scripted", "S: 250-SIZE 10240000",
                   "S: 250 AUTH PLAIN LOGIN", "C: RSET", "S: 250 2.0.0 Ok"},
                  kLogin, kEnvelope, kData}));
  ASSERT_TRUE(send.started);
  const test::SendOutcome outcome = send.Run();
  ASSERT_TRUE(outcome.Notified);
  EXPECT_EQ(send.server.Mismatch(), "");
  EXPECT_EQ(outcome.Error, "");
  EXPECT_EQ(send.host.Statuses, test::kAllStatuses);
  EXPECT_EQ(send.server.ReceivedLines().back(), "QUIT");
}

// Every case has the user name "alice", so the EHLO lines alone decide whether a log-in takes
// place.
TEST(SmtpScripted, LoginIsUsedWhenAnAuthLineOfEhloNamesIt) {
  struct Case {
    const char *name;
    std::vector<std::string> ehlo;
    bool login;
  };
  // AUTH and LOGIN have to match as whole words, in either case of letters, with a blank or "="
  // after AUTH. A plain search for the text would also log in for "XAUTH LOGIN" and "AUTH LOGINX",
  // which are both expected to go without.
  const std::vector<Case> cases = {
      {"AUTH with blanks", {"S: 250-scripted", "S: 250 AUTH PLAIN LOGIN CRAM-MD5"}, true},
      {"AUTH=", {"S: 250-scripted", "S: 250-AUTH=LOGIN", "S: 250 8BITMIME"}, true},
      {"lower case", {"S: 250-scripted", "S: 250 auth login"}, true},
      {"LOGIN not among them", {"S: 250-scripted", "S: 250 AUTH PLAIN CRAM-MD5"}, false},
      {"another keyword", {"S: 250-scripted", "S: 250 XAUTH LOGIN"}, false},
      {"no AUTH line", {"S: 250 scripted"}, false},
      {"a longer mechanism name", {"S: 250-scripted", "S: 250 AUTH LOGINX"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Without a log-in the script goes from the RSET reply straight to MAIL FROM, so an AUTH
    // command sent by mistake shows as a mismatch. The missing log-in is not an error: the message
    // is still delivered.
    Send send(Join({{"S: 220 scripted", Ehlo()}, c.ehlo, {"C: RSET", "S: 250 Ok"},
                    c.login ? kLogin : std::vector<std::string>{}, kEnvelope, kData}));
    ASSERT_TRUE(send.started);
    const test::SendOutcome outcome = send.Run();
    EXPECT_EQ(send.server.Mismatch(), "");
    EXPECT_EQ(outcome.Error, "");
  }
}

// A HELO reply lists no extensions, so the client learns of no AUTH and skips the log-in although
// a user name is set. The refused EHLO leaves no trace in the error text or the statuses.
TEST(SmtpScripted, ARefusedEhloFallsBackToHeloAndTheSendGoesOnWithoutLogin) {
  Send send(Join({{"S: 220 old server", Ehlo(), "S: 502 5.5.2 Error: command not recognized",
                   Helo(), "S: 250 old server", "C: RSET", "S: 250 Ok"},
                  kEnvelope, kData}));
  ASSERT_TRUE(send.started);
  const test::SendOutcome outcome = send.Run();
  EXPECT_EQ(send.server.Mismatch(), "");
  EXPECT_EQ(outcome.Error, "");
  EXPECT_EQ(send.host.Statuses, test::kAllStatuses);
}

TEST(SmtpScripted, ARefusalEndsTheSendWithTheServersLineAndNeverThePassword) {
  const std::vector<std::string> greeted = {"S: 220 scripted", Ehlo(), "S: 250-scripted",
                                            "S: 250 AUTH LOGIN", "C: RSET", "S: 250 Ok"};
  const std::vector<std::string> loggedIn = Join({greeted, kLogin});
  // Failures in the greeting, EHLO or HELO leave only the first status. RSET and the log-in
  // already belong to the sending step, so a refused log-in shows two. The third status, for
  // disconnecting, is not shown after a refusal.
  const std::vector<std::string> connecting = {test::kAllStatuses[0]};
  const std::vector<std::string> sending = {test::kAllStatuses[0], test::kAllStatuses[1]};
  // An error text is one line of at most 1000 octets and "...".
  const std::string yyy(60, 'y');
  // 2 MiB is 2097152 octets, well over the limit of 1022976 that the error text names.
  const std::string overLimit(2 * 1024 * 1024, 'x');
  const std::string hasLongLine = " has a line longer than 1022976 octets.";
  // The expected text of a reply of many lines, joined by blanks. One piece is 4 + 60 + 1 = 65
  // octets, so 20 of them make 1300, enough to cut 1000 from: 15 whole pieces and 25 octets of the
  // next.
  std::string manyLines;
  for (int i = 0; i < 20; ++i) manyLines += "550-" + yyy + " ";
  struct Case {
    const char *name;
    std::vector<std::string> script;
    std::string error;
    std::vector<std::string> statuses;
    bool quit;  // QUIT written after the refusal
  };
  // "C: *" accepts any one client line; the five in a row after DATA stand for two headers, the
  // blank line and two body lines. QUIT is expected after a refused log-in, envelope or data step,
  // but not after a failure while connecting or an unreadable reply. The cut refusal keeps "550 "
  // and 996 more octets, which makes 1000 before the "...".
  const std::vector<Case> cases = {
      {"greeting",
       {"S: 554 5.3.2 no service here"},
       "554 5.3.2 no service here",
       connecting,
       false},
      {"HELO after EHLO",
       {"S: 220 scripted", Ehlo(), "S: 500 what?", Helo(), "S: 550 go away"},
       "550 go away",
       connecting,
       false},
      {"log-in, the password echoed",
       Join({greeted,
             {"C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", "C: *", "S: 334 UGFzc3dvcmQ6", "C: *",
              std::string("S: 535 5.7.8 bad password ") + kPassword + " (" + kPasswordBase64 +
                  ")"}}),
       "535 5.7.8 bad password *** (***)", sending, true},
      {"sender, a reply of two lines",
       Join({loggedIn, {"C: *", "S: 550-5.7.1 Sender rejected", "S: 550 5.7.1 see the policy"}}),
       "550-5.7.1 Sender rejected 550 5.7.1 see the policy", sending, true},
      {"recipient",
       Join({loggedIn,
             {"C: *", "S: 250 Ok", "C: *",
              "S: 550 5.1.1 <me@example.org>: Recipient address rejected"}}),
       "550 5.1.1 <me@example.org>: Recipient address rejected", sending, true},
      {"DATA", Join({loggedIn, kEnvelope, {"C: DATA", "S: 554 5.5.1 Error: no valid recipients"}}),
       "554 5.5.1 Error: no valid recipients", sending, true},
      {"the end line",
       Join({loggedIn,
             kEnvelope,
             {"C: DATA", "S: 354 go", "C: *", "C: *", "C: *", "C: *", "C: *", "C: .",
              "S: 552 5.3.4 Message size exceeds fixed limit"}}),
       "552 5.3.4 Message size exceeds fixed limit", sending, true},
      {"an unreadable reply", Join({loggedIn, {"C: *", "S: hello there"}}),
       "The server sent an unreadable reply: hello there", sending, false},
      {"a code without its blank", Join({loggedIn, {"C: *", "S: 250Ok"}}),
       "The server sent an unreadable reply: 250Ok", sending, false},
      {"dropped", Join({loggedIn, {"C: *", "DROP"}}), "Connection closed by the server.", sending,
       false},
      {"a refusal of 200000 octets",
       Join({loggedIn, {"C: *", "S: 550 " + std::string(200000, 'x')}}),
       "550 " + std::string(996, 'x') + "...", sending, true},
      {"a long refusal of many lines",
       Join({loggedIn, {"C: *"}, std::vector<std::string>(3000, "S: 550-" + yyy), {"S: 550 end"}}),
       manyLines.substr(0, 1000) + "...", sending, true},
      // A line over the socket's limit fails its step once the reply has
      // been read to its end; the connection is still fit for QUIT.
      {"a greeting line over the line limit",
       {"S: 220 " + overLimit},
       "The server's 220 reply" + hasLongLine,
       connecting,
       false},
      {"an EHLO reply line over the line limit",
       {"S: 220 scripted", Ehlo(), "S: 250-" + overLimit, "S: 250 AUTH LOGIN"},
       "The server's 250 reply" + hasLongLine,
       connecting,
       false},
      {"a refusal line over the line limit",
       Join({loggedIn, {"C: *", "S: 550-" + overLimit, "S: 550 5.7.1 no"}}),
       "The server's 550 reply" + hasLongLine, sending, true},
      {"the end line's reply over the line limit",
       Join({loggedIn,
             kEnvelope,
             {"C: DATA", "S: 354 go", "C: *", "C: *", "C: *", "C: *", "C: *", "C: .",
              "S: 250 " + overLimit}}),
       "The server's 250 reply" + hasLongLine, sending, false},
      {"an unreadable line over the line limit", Join({loggedIn, {"C: *", "S: x" + overLimit}}),
       "The server sent an unreadable reply: " + std::string(64, 'x') + "...", sending, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Send send(c.script);
    ASSERT_TRUE(send.started);
    const test::SendOutcome outcome = send.Run();
    ASSERT_TRUE(outcome.Notified);
    EXPECT_EQ(outcome.Error, c.error);
    // The first five octets of the password are enough to find it, even where the text was cut
    // inside it.
    EXPECT_EQ(outcome.Error.find("pa ss"), std::string::npos);
    EXPECT_EQ(send.host.Statuses, c.statuses);
    const std::vector<std::string> received = send.server.ReceivedLines();
    // A refused greeting ends the send before the client has written a line, so the list may be
    // empty, and back() must not be called on an empty vector.
    EXPECT_EQ(!received.empty() && received.back() == "QUIT", c.quit);
  }
}

// A server that echoes the password, as typed and in the Base64 form AUTH
// LOGIN sent, on every path that quotes a reply, for passwords of every
// length: the client's errors show neither form.
TEST(SmtpScripted, AnEchoedPasswordIsInNoErrorOfTheClient) {
  struct Password {
    std::string raw, base64;
  };
  // Lengths of one, two and three octets give Base64 forms with two, one and no padding
  // characters. The last password holds an octet outside ASCII.
  const std::vector<Password> passwords = {{kPassword, kPasswordBase64},
                                           {"a", "YQ=="},
                                           {"ab", "YWI="},
                                           {"abc", "YWJj"},
                                           {"caf\xe9", "Y2Fm6Q=="}};
  // Filler that puts the Base64 form across a cut at `at`.
  auto fillerFor = [](std::size_t at, std::size_t before, const std::string &form) {
    return std::string(at - before - form.size() / 2, '~');
  };
  struct Path {
    const char *name;
    std::function<std::vector<std::string>(const Password &)> reply;
  };
  const std::vector<Path> paths = {
      {"refused",
       [](const Password &p) {
         return std::vector<std::string>{"S: 535 5.7.8 you sent " + p.base64 + " = " + p.raw};
       }},
      {"unreadable",
       [](const Password &p) { return std::vector<std::string>{"S: hello " + p.base64}; }},
      {"refused, cut at the text limit",
       [&](const Password &p) {
         // The 4 is the length of "535 ", the text ahead of the filler.
         return std::vector<std::string>{
             "S: 535 " + fillerFor(NetError::kMaxTextLength, 4, p.base64) + p.base64};
       }},
      {"unreadable over the line limit, cut at the kept start",
       [&](const Password &p) {
         // The leading "x" keeps the line from being read as a reply code and is the one octet
         // counted as `before`. The 2 MiB behind the form push the line over the limit.
         return std::vector<std::string>{"S: x" +
                                         fillerFor(LongLineError::kKeptOctets, 1, p.base64) +
                                         p.base64 + std::string(2 * 1024 * 1024, '~')};
       }},
      {"sender refused",
       [](const Password &p) {
         // The log-in succeeds here and the sender is refused, so the password has to stay hidden
         // in replies to later commands too.
         return std::vector<std::string>{"S: 235 ok", "C: *", "S: 550 " + p.raw + " " + p.base64};
       }},
  };
  for (const Password &password : passwords) {
    for (const Path &path : paths) {
      SCOPED_TRACE(std::string(path.name) + ", password " + password.raw);
      // The script runs up to the client's password line; the reply of the path under test is
      // added behind it.
      std::vector<std::string> script = {"S: 220 scripted",     Ehlo(),
                                         "S: 250 AUTH LOGIN",   "C: RSET",
                                         "S: 250 Ok",           "C: AUTH LOGIN",
                                         "S: 334 VXNlcm5hbWU6", std::string("C: ") + kUserBase64,
                                         "S: 334 UGFzc3dvcmQ6", "C: " + password.base64};
      const std::vector<std::string> reply = path.reply(password);
      script.insert(script.end(), reply.begin(), reply.end());
      ScriptedServer server(script);
      std::string error;
      ASSERT_TRUE(server.Start(&error)) << error;
      SmtpClient client;
      client.Host = server.Host();
      client.Port = server.Port();
      client.Username = "alice";
      client.Password = password.raw;
      // Connect stands outside ThrownText because it ends with the EHLO reply and has to succeed.
      // The log-in happens inside Send, so the refusals surface there.
      client.Connect();
      error = test::ThrownText([&] { client.Send("me@example.org", {"me@example.org"}, "x\r\n"); });
      // Without this check a path that raised no error would pass the leak check for want of any
      // text to search.
      EXPECT_NE(error, "(nothing thrown)");
      EXPECT_EQ(test::LeakedPart(error, {password.raw, password.base64}), "") << error;
      // Read before Quit, which could send a line that the script does not hold.
      EXPECT_EQ(server.Mismatch(), "");
      client.Quit();
    }
  }
}

// Over a socketpair and no listener, as a fuzz target plays the server:
// the same exchange as over TCP.
TEST(SmtpScripted, ConnectOverASocketpairPlaysTheSameExchange) {
  // No user name is set and EHLO names no AUTH, so MAIL FROM follows RSET directly. The text given
  // to Send has no headers and goes out as it is.
  ScriptedServer server(
      Join({{"S: 220 paired", Ehlo(), "S: 250 paired", "C: RSET", "S: 250 Ok"},
            kEnvelope,
            {"C: DATA", "S: 354 go", "C: body", "C: .", "S: 250 queued", "C: QUIT"}}));
  int fd = -1;
  std::string error;
  ASSERT_TRUE(server.StartPaired(&fd, &error)) << error;
  SmtpClient client;
  client.ConnectOver(fd);
  client.Send("me@example.org", {"me@example.org"}, "body\r\n");
  client.Quit();
  // The script ends with QUIT, so the server can finish only once Quit has been called.
  ASSERT_TRUE(server.WaitFinished(10s));
  EXPECT_EQ(server.Mismatch(), "");
}

TEST(SmtpScripted, AnAddressThatWouldChangeTheCommandIsRefusedBeforeTheEnvelope) {
  // The first address would add a second RCPT command if it were written as it stands. The last
  // one needs its length of 16 given, 14 + 1 + 1, because a string built from the bare literal
  // would stop at the zero octet and be a valid address.
  const std::vector<std::string> hostile = {
      "me@example.org>\r\nRCPT TO:<evil@example.net", "me@example.org\nDATA",
      "<me@example.org>", std::string("me@example.org\0x", 16)};
  for (const std::string &address : hostile) {
    for (bool asSender : {true, false}) {
      SCOPED_TRACE(address + (asSender ? " as the sender" : " as a Cc recipient"));
      Send send({"S: 220 scripted", Ehlo(), "S: 250 scripted"}, "");
      ASSERT_TRUE(send.started);
      if (asSender)
        send.message.Recipients = {{"", address}};
      else
        send.message.CcList = {{"", address}};
      const test::SendOutcome outcome = send.Run();
      ASSERT_TRUE(outcome.Notified);
      // rfind from position 0 tests for a prefix. The error quotes the address, so the next check
      // makes sure that its line breaks do not come through into the text.
      EXPECT_EQ(outcome.Error.rfind("The address \"", 0), 0u) << outcome.Error;
      EXPECT_EQ(outcome.Error.find('\n'), std::string::npos);
      // Neither RSET nor MAIL reached the server: the addresses are checked before the first
      // command of the sending step. substr(3) takes off the "C: " mark, which received lines do
      // not have.
      EXPECT_EQ(send.server.ReceivedLines(),
                (std::vector<std::string>{Ehlo().substr(3), "QUIT"}));
    }
  }
}

// The connecting status is shown before the attempt, so it is there even when no connection comes
// about. The system's reason ends the error text.
TEST(SmtpScripted, ARefusedPortFailsAtConnecting) {
  LoopDispatcher loop;
  RecordingSendHost host(loop);
  ThreadSendMail thread(loop, host);
  MailMessage message;
  message.Recipients = {{"", "me@example.org"}};
  thread.SmtpHost = "127.0.0.1";
  thread.SmtpPort = ScriptedServer::RefusedPort();
  thread.MessageToSend = &message;
  const test::SendOutcome outcome = test::RunSend(loop, thread);
  ASSERT_TRUE(outcome.Notified);
  EXPECT_EQ(outcome.Error, "Cannot connect to 127.0.0.1 port " + std::to_string(thread.SmtpPort) +
                               ": Connection refused");
  EXPECT_EQ(host.Statuses, std::vector<std::string>{test::kAllStatuses[0]});
}

}  // namespace
}  // namespace qnf
