// A stop pressed while the send waits on a stalled server: the thread ends
// soon with SendError set, and the server never receives part of a line,
// nor a QUIT inside the log-in exchange or the message text.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SmtpTestSupport.h"
#include "platform/message/MailMessage.h"
#include "platform/net/SmtpClient.h"
#include "support/ScriptedServer.h"

namespace qnf {
namespace {

using namespace std::chrono_literals;
using test::RecordingSendHost;
using test::ScriptedServer;

// The name differs from machine to machine, so the expected line is built with the client's own
// function.
std::string Ehlo() { return "EHLO " + SmtpClient::LocalHostName(); }

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SendStop, AStopWhileTheServerStallsEndsTheSendBetweenWholeLines) {
  // The opening shared by the later cases: greeting, any line (the EHLO), then RSET. Its EHLO
  // reply offers no AUTH.
  const std::vector<std::string> greeted = {"S: 220 scripted", "C: *", "S: 250 scripted",
                                            "C: RSET", "S: 250 Ok"};
  // What the server has received once the client waits for the reply to RCPT TO.
  const std::vector<std::string> enveloped = {Ehlo(), "RSET", "MAIL FROM:<me@example.org>",
                                              "RCPT TO:<me@example.org>"};
  struct Case {
    const char *name;
    std::vector<std::string> script;
    std::string user;
    std::vector<std::string> before;  // lines received when the stop comes
    bool quit;                        // a QUIT may follow them
  };
  // Each script runs normally up to STALL, and `before` lists what the client has sent by then. In
  // the last case the four "C: *" after the 354 reply take the two header lines, the empty line
  // and "body"; "C: ." then takes the end line. Only the log-in case has a user, since without one
  // the client would not send AUTH LOGIN.
  const std::vector<Case> cases = {
      {"greeting", {"STALL"}, "", {}, true},
      {"reply to EHLO", {"S: 220 scripted", "C: *", "STALL"}, "", {Ehlo()}, true},
      {"inside the log-in exchange",
       {"S: 220 scripted", "C: *", "S: 250-scripted", "S: 250 AUTH LOGIN", "C: RSET",
        "S: 250 Ok", "C: AUTH LOGIN", "STALL"},
       "alice", {Ehlo(), "RSET", "AUTH LOGIN"}, false},
      {"reply to RCPT TO", Join(greeted, {"C: *", "S: 250 Ok", "C: *", "STALL"}), "", enveloped,
       true},
      {"reply to the end line",
       Join(greeted, {"C: *", "S: 250 Ok", "C: *", "S: 250 Ok", "C: DATA", "S: 354 go", "C: *",
                      "C: *", "C: *", "C: *", "C: .", "STALL"}),
       "", Join(enveloped, {"DATA", "To: me@example.org", "Subject: stop", "", "body", "."}), false},
  };

  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    LoopDispatcher loop;
    RecordingSendHost host(loop);
    ThreadSendMail thread(loop, host);
    MailMessage message;
    message.LoadMessage("To: me@example.org\r\nSubject: stop\r\n\r\nbody\r\n");
    message.Recipients = {{"", "me@example.org"}};
    thread.SmtpHost = server.Host();
    thread.SmtpPort = server.Port();
    thread.SmtpUser = c.user;
    thread.SmtpUserPassword = "secret";
    thread.MessageToSend = &message;

    bool stopped = false;
    const test::SendOutcome outcome = test::RunSend(loop, thread, [&] {
      // The stop is given once, and only when the server has received the expected lines and is
      // stalled. WaitStalled(0ms) asks without waiting, because this runs while the loop is being
      // turned and must not hold it up.
      if (!stopped && server.Connected() && server.ReceivedLines().size() >= c.before.size() &&
          server.WaitStalled(0ms)) {
        thread.StopSending();
        stopped = true;
      }
      return false;  // turn the loop until the notification
    });
    // Fails if the send ended by itself before the stall was reached.
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(outcome.Notified);
    EXPECT_EQ(outcome.Error, "Connection closed.");
    ASSERT_TRUE(server.WaitFinished(10s));

    // Looks at the raw octets: a line cut off by the stop would leave something other than CR LF
    // at the end.
    const std::string received = server.Received();
    EXPECT_TRUE(received.empty() || received.compare(received.size() - 2, 2, "\r\n") == 0)
        << received;
    std::vector<std::string> expected = c.before;
    std::vector<std::string> lines = server.ReceivedLines();
    // Whether the QUIT still gets out is left open. One extra line is accepted, and the comparison
    // below then requires it to be QUIT: in the greeting case the server may have received nothing
    // or just that line.
    if (c.quit && lines.size() == expected.size() + 1) expected.push_back("QUIT");
    EXPECT_EQ(lines, expected);
  }
}

TEST(SendStop, AStopBeforeTheSendBeganLeavesAFailureAndNoConnection) {
  ScriptedServer server({"S: 220 scripted"});
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  LoopDispatcher loop;
  RecordingSendHost host(loop);
  ThreadSendMail thread(loop, host);
  MailMessage message;
  message.Recipients = {{"", "me@example.org"}};
  thread.SmtpHost = server.Host();
  thread.SmtpPort = server.Port();
  thread.MessageToSend = &message;
  // The stop is passed as the fourth argument; the third, the callback used while the loop turns,
  // stays empty.
  const test::SendOutcome outcome =
      test::RunSend(loop, thread, {}, [&] { thread.StopSending(); });
  ASSERT_TRUE(outcome.Notified);
  EXPECT_EQ(outcome.Error, "Connection closed.");
  // Not even the first status is reported, unlike a send that fails on its settings.
  EXPECT_TRUE(host.Statuses.empty());
  EXPECT_FALSE(server.Connected());
}

}  // namespace
}  // namespace qnf
