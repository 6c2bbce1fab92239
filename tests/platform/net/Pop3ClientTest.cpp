// The POP3 client against scripted servers: the replies a real server does
// not give (negative replies, unreadable numbers, drops, hostile sizes).
// Conversations with a real server are in tests/mail.

#include <algorithm>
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
#include "support/SecretLeak.h"
#include "support/ThrownText.h"

namespace qnf {
namespace {

using test::ScriptedServer;
using test::ThrownText;
using namespace std::chrono_literals;

// Runs a Pop3Client against conversations written as string lists, in which "S: " entries are
// lines the server sends and "C: " entries are lines it expects from the client. LoggedIn puts a
// successful login in front of a test's own exchange, and Session starts the server and aims a
// client at it without connecting. A test then calls Connect and the steps in the order of its
// script, since the server plays the entries one after another. Results are judged from three
// sides: the return value or error text, whether the client still counts as connected, and what
// the server received.
constexpr auto kPrompt = 2s;
// Upper bound for waits on the server's side. It is longer than kPrompt because it only guards
// against a hang, while kPrompt is itself part of what the stop tests check.
constexpr auto kServerWait = 10s;
// The space is deliberate: PASS has to carry the password whole to the end of the line, as in
// "PASS s3cret pw".
const char kPassword[] = "s3cret pw";

// Returns the five lines of an accepted login followed by `rest`, so `rest` starts with the first
// command after the login. The user name and password here have to stay equal to those Session
// gives its client, or the scripted login no longer matches what is sent.
std::vector<std::string> LoggedIn(std::vector<std::string> rest) {
  std::vector<std::string> script = {"S: +OK ready", "C: USER alice", "S: +OK",
                                     std::string("C: PASS ") + kPassword, "S: +OK logged in"};
  script.insert(script.end(), rest.begin(), rest.end());
  return script;
}

// The constructor only prepares: nothing is connected yet, so a test can still change credentials
// or limits before it calls Connect. A gtest ASSERT cannot be used in a constructor, so the
// outcome of Start is kept in `started` for the test to assert. Members are destroyed in reverse
// order, which ends the client before its server.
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
  // Each script stops at the reply that ends the login. A greeting such as "* OK imap here", which
  // is neither +OK nor -ERR, counts as a refusal and is quoted like one. "C: *" stands where the
  // PASS line is due without spelling it out. In the echo row the server's "-ERR bad password
  // s3cret pw" has to come out as "-ERR bad password ***".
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
    // These two checks state the rule apart from the table, so a row whose expected text itself
    // held the password or the PASS command would still fail.
    EXPECT_EQ(error.find(kPassword), std::string::npos);
    EXPECT_EQ(error.find("PASS"), std::string::npos);
    EXPECT_FALSE(s.client.Connected());
  }
}

TEST(Pop3Client, LineBreaksInTheLoginAreRefusedBeforeConnecting) {
  // Sent as it stands, the first value would put a second command, DELE 1, on the wire behind
  // USER. The NUL case needs the explicit length 3, because a string built from the bare literal
  // would end at "a". It is refused with the same "line break" text.
  for (const std::string &bad : {std::string("alice\r\nDELE 1"), std::string("a\nb"),
                                 std::string("a\0b", 3)}) {
    // Only one field is spoiled at a time; the other keeps the valid value from Session, so each
    // field's own check is exercised.
    for (bool inPassword : {false, true}) {
      Session s({"S: +OK"});
      ASSERT_TRUE(s.started);
      (inPassword ? s.client.Password : s.client.Username) = bad;
      const std::string error = ThrownText([&] { s.client.Connect(); });
      EXPECT_NE(error.find("line break"), std::string::npos) << error;
      // Shows the order: the values are checked before a connection is opened, not when the USER
      // or PASS line is written.
      EXPECT_FALSE(s.server.Connected());
    }
  }
}

TEST(Pop3Client, MessageCountReadsTheFirstNumberStrictly) {
  struct Case {
    const char *reply;
    std::int64_t count;  // -1: throws
  };
  // Several spaces before the number are accepted, and 3000000000 has to survive although it does
  // not fit in 32 bits. A number must be whole and unsigned: "5x" is not read as 5, "-5" is
  // refused, and twenty nines exceed the 64-bit range and throw instead of wrapping.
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
      // The error has to quote the server's line, so that a count that cannot be read can be
      // traced to what the server said.
      EXPECT_NE(error.find(c.reply), std::string::npos) << error;
    }
  }
}

TEST(Pop3Client, MessageSizeIsSixtyFourBitAndUnreadableSizesGiveMinusOne) {
  struct Case {
    const char *reply;
    std::int64_t size;
  };
  // The rows sit on both sides of the 31-bit, 32-bit and 63-bit borders. Kept in 32 bits,
  // 4294967296 would turn into 0; 9223372036854775807 is the largest value of the type, and one
  // more gives -1. A cut-off reply, "12x" and "-5" give -1 as well, so a negative result can only
  // mean that the size is unknown.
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
  // A refusal is kept apart from an unreadable size: -ERR throws with the server's line, while a
  // +OK without a usable number returns -1.
  Session negative(LoggedIn({"C: LIST 9", "S: -ERR no such message"}));
  ASSERT_TRUE(negative.started);
  negative.client.Connect();
  EXPECT_EQ(ThrownText([&] { negative.client.MessageSize(9); }), "-ERR no such message");
}

TEST(Pop3Client, MultiLineRepliesAreUnstuffed) {
  // Only a line that is exactly "." ends a reply. From other lines that start with a dot one dot
  // is taken off: ".." becomes ".", "..." becomes ".." and ".single" becomes "single", while the
  // dot in "end." stays. The announced 99 octets do not match the 48 that result, so the announced
  // size must not decide where the message ends.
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
  // `message` still holds the first message here, so the empty result shows that Retrieve replaces
  // the string and does not append to it.
  ASSERT_TRUE(s.client.Retrieve(3, message));
  EXPECT_EQ(message, "");
}

TEST(Pop3Client, NegativeRetrIsAResultTopAndDeleAreErrors) {
  // The three refusals run over one connection. A -ERR has no lines after it, so the client must
  // not look for a closing "." and can send the next command at once.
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
  // Neither line of 600 is over the limit of 1000 alone; their sum is, so the client has to add up
  // as it reads. It must go on reading to the "." after giving up, or the rest of the message
  // would be taken for the reply to TOP. The header of 2000 falls under the same limit, and the
  // final STAT shows that the dialogue is still in step.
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

// A line of two megabytes, twice the socket's line limit.
std::string LongLine(char fill) { return std::string(2 * 1024 * 1024, fill); }

// A line over the limit anywhere in a reply fails that one step with a
// clear text; the reply is read to its end and the next command works.
TEST(Pop3Client, LineOverTheLimitFailsOneStepAndTheDialogueGoesOn) {
  std::string message;
  // The figure is written out and not built from the socket's constant, so a change of the limit
  // has to be made here too. LongLine gives 2097152 octets, well over it.
  const std::string limit = "a line longer than 1022976 octets";
  struct Case {
    const char *name;
    std::vector<std::string> exchange;
    // Some steps capture `message` by reference, which is why it is declared ahead of the table.
    std::function<void(Pop3Client &)> step;
    std::string error;
  };
  // The first row also has an overlong line of dots, which must not pass for the closing ".". In
  // the second, 3000 octets already break the limit of 1000, yet the long line decides the text.
  // For an overlong status line the client still has to know how it began: after +OK a message
  // follows and must be read to its ".", after -ERR nothing follows and waiting for a "." would
  // hang. Replies to STAT, LIST and DELE are one line, so nothing more is read.
  const std::vector<Case> cases = {
      {"a message line",
       {"C: RETR 1", "S: +OK", "S: Subject: long", "S: ", "S: " + LongLine('m'), "S: more",
        "S: ." + LongLine('.'), "S: ..", "S: ."},
       [&](Pop3Client &c) { c.Retrieve(1, message); },
       "Message 1 has " + limit + "; it was not fetched."},
      {"a message line and too many octets",
       {"C: RETR 1", "S: +OK", "S: " + std::string(3000, 'b'), "S: " + LongLine('m'), "S: ."},
       [&](Pop3Client &c) { c.Retrieve(1, message); },
       "Message 1 has " + limit + "; it was not fetched."},
      {"a header line",
       {"C: TOP 2 0", "S: +OK", "S: Subject: " + LongLine('h'), "S: ."},
       [](Pop3Client &c) { c.RetrieveHeader(2); },
       "The header of message 2 has " + limit + "; it was not fetched."},
      {"the positive status of RETR, its message read on",
       {"C: RETR 1", "S: +OK " + LongLine('o'), "S: Subject: x", "S: ", "S: body", "S: ."},
       [&](Pop3Client &c) { c.Retrieve(1, message); },
       "The server's reply to RETR 1 has " + limit + "."},
      {"the positive status of TOP, its header read on",
       {"C: TOP 1 0", "S: +OK " + LongLine('o'), "S: Subject: x", "S: ."},
       [](Pop3Client &c) { c.RetrieveHeader(1); },
       "The server's reply to TOP 1 0 has " + limit + "."},
      {"the negative status of RETR",
       {"C: RETR 1", "S: -ERR " + LongLine('e')},
       [&](Pop3Client &c) { c.Retrieve(1, message); },
       "The server's reply to RETR 1 has " + limit + "."},
      {"the reply to STAT",
       {"C: STAT", "S: +OK " + LongLine('1')},
       [](Pop3Client &c) { c.MessageCount(); },
       "The server's reply to STAT has " + limit + "."},
      {"the reply to LIST",
       {"C: LIST 1", "S: +OK 1 " + LongLine('1')},
       [](Pop3Client &c) { c.MessageSize(1); },
       "The server's reply to LIST 1 has " + limit + "."},
      {"the reply to DELE",
       {"C: DELE 1", "S: +OK " + LongLine('d')},
       [](Pop3Client &c) { c.Delete(1); },
       "The server's reply to DELE 1 has " + limit + "."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> script = c.exchange;
    // Every row gets a closing STAT. Lines left unread from the failed step would be taken for its
    // reply, and the count would not be 3.
    script.insert(script.end(), {"C: STAT", "S: +OK 3 300"});
    Session s(LoggedIn(script));
    ASSERT_TRUE(s.started);
    s.client.MaxMessageOctets = 1000;
    s.client.Connect();
    EXPECT_EQ(ThrownText([&] { c.step(s.client); }), c.error);
    EXPECT_TRUE(s.client.Connected());
    EXPECT_EQ(s.client.MessageCount(), 3);
    EXPECT_EQ(s.server.Mismatch(), "");
  }
}

TEST(Pop3Client, LineOverTheLimitDuringTheLoginFailsTheConnect) {
  const std::string limit = "a line longer than 1022976 octets.";
  struct Case {
    const char *name;
    std::vector<std::string> script;
    std::string error;
  };
  // During the login the same fault ends the connection instead of one step. The reply to USER is
  // named with its argument, but the one to PASS without, since the argument is the password.
  const std::vector<Case> cases = {
      {"greeting", {"S: +OK " + LongLine('g')}, "The server's greeting has " + limit},
      {"user",
       {"S: +OK", "C: USER alice", "S: -ERR " + LongLine('u')},
       "The server's reply to USER alice has " + limit},
      {"password",
       {"S: +OK", "C: USER alice", "S: +OK", "C: *", "S: -ERR " + LongLine('p')},
       "The server's reply to PASS has " + limit},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.script);
    ASSERT_TRUE(s.started);
    EXPECT_EQ(ThrownText([&] { s.client.Connect(); }), c.error);
    EXPECT_FALSE(s.client.Connected());
  }
}

// A server that echoes the PASS line, on every path that quotes a reply,
// for passwords of every length and kind: no form of the password is shown.
TEST(Pop3Client, AnEchoedPasswordIsInNoErrorText) {
  // The short ones test that masking has no minimum length. The quote and backslash would change
  // if the text were escaped, and the octets of the last one are not valid UTF-8.
  const std::vector<std::string> passwords = {"s3cret pw", "a",       "ab",
                                              "abc",       "p\"w\\x", "caf\xe9 \xff"};
  struct Path {
    const char *name;
    // Gets the echoed line and returns what follows the client's PASS. A null `step` means that
    // Connect itself has to fail.
    std::function<std::vector<std::string>(const std::string &echo)> exchange;
    std::function<void(Pop3Client &)> step;
  };
  std::string message;
  // In the second row "-ERR " and the tildes take 5 + (limit - 11) octets, which leaves 6 before
  // the limit: "PASS " and the first octet of the password. Masking done after the cut would no
  // longer find the whole password and would let that octet through.
  const std::vector<Path> paths = {
      {"refused login",
       [](const std::string &e) { return std::vector<std::string>{"S: -ERR " + e}; }, nullptr},
      {"refused login cut at the text limit",
       [](const std::string &e) {
         // The echo crosses the cut of the error text.
         return std::vector<std::string>{"S: -ERR " +
                                         std::string(NetError::kMaxTextLength - 11, '~') + e};
       },
       nullptr},
      {"count unreadable",
       [](const std::string &e) {
         // The first +OK accepts the PASS, so the echo arrives in a reply to a later command.
         // Masking therefore has to work after the login too.
         return std::vector<std::string>{"S: +OK", "C: STAT", "S: +OK " + e};
       },
       [](Pop3Client &c) { c.MessageCount(); }},
      {"negative header reply",
       [](const std::string &e) {
         return std::vector<std::string>{"S: +OK", "C: TOP 1 0", "S: -ERR " + e};
       },
       [](Pop3Client &c) { c.RetrieveHeader(1); }},
      {"negative deletion reply",
       [](const std::string &e) {
         return std::vector<std::string>{"S: +OK", "C: DELE 1", "S: -ERR " + e};
       },
       [](Pop3Client &c) { c.Delete(1); }},
  };
  for (const std::string &password : passwords) {
    for (const Path &path : paths) {
      SCOPED_TRACE(std::string(path.name) + ", password " + password);
      // Written out instead of using LoggedIn, which is tied to kPassword.
      std::vector<std::string> script = {"S: +OK", "C: USER alice", "S: +OK",
                                         "C: PASS " + password};
      const std::vector<std::string> rest = path.exchange("PASS " + password);
      script.insert(script.end(), rest.begin(), rest.end());
      Session s(script);
      ASSERT_TRUE(s.started);
      s.client.Password = password;
      std::string error = ThrownText([&] { s.client.Connect(); });
      // With a step, the login has to succeed first; otherwise an error from Connect would be
      // examined in place of the step's own.
      if (path.step) {
        ASSERT_EQ(error, "(nothing thrown)");
        error = ThrownText([&] { path.step(s.client); });
      }
      // Without this check a path that stopped throwing would pass, as the placeholder text holds
      // no password.
      EXPECT_NE(error, "(nothing thrown)");
      EXPECT_EQ(test::LeakedPart(error, {password}), "") << error;
      EXPECT_EQ(s.server.Mismatch(), "");
    }
  }
}

TEST(Pop3Client, DropMidReplyFails) {
  // The reply breaks off without its ".", so the part already read must not be handed over as a
  // message. The drop also closes the client, and the next call fails with "Not connected." and
  // not with a second report of the drop.
  Session s(LoggedIn({"C: RETR 1", "S: +OK", "S: Subject: cut", "DROP"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  std::string message;
  EXPECT_EQ(ThrownText([&] { s.client.Retrieve(1, message); }), "Connection closed by the server.");
  EXPECT_FALSE(s.client.Connected());
  EXPECT_EQ(ThrownText([&] { s.client.MessageCount(); }), "Not connected.");
}

TEST(Pop3Client, QuitWritesQuitAndReadsNothing) {
  // The server never answers the QUIT, so Quit can only return if it does not wait for a reply.
  Session s(LoggedIn({"C: QUIT", "STALL"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  s.client.Quit();
  EXPECT_FALSE(s.client.Connected());
  // The server's record is looked at only once it has finished, so that the QUIT has been read by
  // then.
  ASSERT_TRUE(s.server.WaitFinished(kServerWait));
  EXPECT_EQ(s.server.Mismatch(), "");
  s.client.Quit();  // not connected: nothing
}

// QUIT whose reply is awaited: only a +OK confirms the session's
// deletions; every other ending says no, and the connection is closed.
TEST(Pop3Client, QuitAndConfirmIsTrueOnlyForAPositiveReply) {
  struct Case {
    const char *name;
    std::vector<std::string> ending;
    bool confirmed;
  };
  // No ending throws; all that fall short of a +OK come back as false. That includes an overlong
  // line that begins with "+OK", and "OK" without its plus sign.
  const std::vector<Case> cases = {
      {"+OK", {"C: QUIT", "S: +OK dovecot says bye"}, true},
      {"-ERR", {"C: QUIT", "S: -ERR some deleted messages not removed"}, false},
      {"closed instead of answering", {"C: QUIT", "DROP"}, false},
      {"a reply over the line limit", {"C: QUIT", "S: +OK " + LongLine('q')}, false},
      {"not a reply", {"C: QUIT", "S: OK"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(LoggedIn(c.ending));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    EXPECT_EQ(s.client.QuitAndConfirm(), c.confirmed);
    EXPECT_FALSE(s.client.Connected());
    EXPECT_EQ(s.server.Mismatch(), "");
    EXPECT_FALSE(s.client.QuitAndConfirm());  // closed now: nothing sent
    ASSERT_TRUE(s.server.WaitFinished(kServerWait));
    EXPECT_EQ(s.server.ReceivedLines().back(), "QUIT");
  }
  // A client that was never connected answers false and opens no connection just to say goodbye.
  Session never({"S: +OK"});
  ASSERT_TRUE(never.started);
  EXPECT_FALSE(never.client.QuitAndConfirm());
  EXPECT_FALSE(never.server.Connected());
}

// A stop while the reply to QUIT is awaited ends the wait at once with no
// confirmation, and writes no second QUIT.
TEST(Pop3Client, StopWhileQuitAndConfirmWaitsSaysNotConfirmed) {
  Session s(LoggedIn({"C: QUIT", "STALL"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  // QuitAndConfirm blocks its own thread, so that Stop can be called from this one, as a user
  // interface would do.
  auto result = std::async(std::launch::async, [&] { return s.client.QuitAndConfirm(); });
  ASSERT_TRUE(s.server.WaitStalled(kServerWait));
  std::this_thread::sleep_for(20ms);  // the wait is now blocked (it ends the same way if not)
  s.client.Stop();
  // Checked before get(), which has no time limit of its own.
  ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
  EXPECT_FALSE(result.get());
  ASSERT_TRUE(s.server.WaitFinished(kServerWait));
  // With PASS directly before the last QUIT, exactly one goodbye was written: neither the stop nor
  // the end of the wait added another.
  const std::vector<std::string> lines = s.server.ReceivedLines();
  EXPECT_EQ(lines.back(), "QUIT");
  EXPECT_EQ(lines[lines.size() - 2], "PASS s3cret pw");
}

// Over a socketpair and no listener, as a fuzz target plays the server:
// the same dialogue as over TCP.
TEST(Pop3Client, ConnectOverASocketpairPlaysTheSameDialogue) {
  ScriptedServer server(
      LoggedIn({"C: STAT", "S: +OK 2 10", "C: RETR 1", "S: +OK", "S: " + LongLine('m'), "S: .",
                "C: LIST 2", "S: +OK 2 5", "C: QUIT", "S: +OK"}));
  int fd = -1;
  std::string error;
  ASSERT_TRUE(server.StartPaired(&fd, &error)) << error;
  Pop3Client client;
  client.Username = "alice";
  client.Password = kPassword;
  // Does the whole login over the given descriptor, so neither Host nor Port is set. The test does
  // not close `fd` itself.
  client.ConnectOver(fd);
  EXPECT_EQ(client.MessageCount(), 2);
  std::string message;
  EXPECT_EQ(ThrownText([&] { client.Retrieve(1, message); }),
            "Message 1 has a line longer than 1022976 octets; it was not fetched.");
  EXPECT_EQ(client.MessageSize(2), 5);
  EXPECT_TRUE(client.QuitAndConfirm());
  EXPECT_EQ(server.Mismatch(), "");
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
    // "R: " sends the octets as they are, without a line end, so the client is caught in the
    // middle of a status line that already looks positive.
    Session s(LoggedIn({"C: " + c.command, "R: +OK", "STALL"}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    auto result = std::async(std::launch::async, [&] { return ThrownText([&] { c.blockedCall(s.client); }); });
    ASSERT_TRUE(s.server.WaitStalled(kServerWait));
    std::this_thread::sleep_for(20ms);  // the call is now blocked (it fails the same way if not)
    s.client.Stop();
    ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
    // The text differs from "Connection closed by the server.", so the caller can tell its own
    // stop from a drop.
    EXPECT_EQ(result.get(), "Connection closed.");
    ASSERT_TRUE(s.server.WaitFinished(kServerWait));
    const std::string received = s.server.Received();
    // Comparing the end of the raw octets shows that nothing came between or after. For the header
    // row it must be "TOP 1 0\r\nQUIT\r\n"; for the deletion the record ends with "DELE 1\r\n".
    const std::string tail = c.command + "\r\n" + c.afterStop;
    ASSERT_GE(received.size(), tail.size());
    EXPECT_EQ(received.substr(received.size() - tail.size()), tail);
  }
}

}  // namespace
}  // namespace qnf

namespace qnf {
namespace {

// From the first DELE of a session on, the QUIT that would commit it is
// held back from Quit and Stop until AllowCommit (the caller has the
// copies on the disk), and again after the next DELE; QuitAndConfirm is
// the caller's own commit and always sends it.
TEST(Pop3Client, AfterADeletionOnlyAnAllowedGoodbyeCommits) {
  struct Case {
    const char *name;
    std::function<void(Pop3Client &)> end;
    bool quitSent;
  };
  // The allowance covers only deletions made before it. In the row with a second deletion,
  // Delete(2) withdraws what AllowCommit gave for message 1, so the following Quit is silent and
  // neither deletion is committed.
  const std::vector<Case> cases = {
      {"quit", [](Pop3Client &c) { c.Quit(); }, false},
      {"stop", [](Pop3Client &c) { c.Stop(); }, false},
      {"quit allowed",
       [](Pop3Client &c) {
         c.AllowCommit();
         c.Quit();
       },
       true},
      {"stop allowed",
       [](Pop3Client &c) {
         c.AllowCommit();
         c.Stop();
       },
       true},
      {"allowed, then another deletion",
       [](Pop3Client &c) {
         c.AllowCommit();
         c.Delete(2);
         c.Quit();
       },
       false},
      {"quit and confirm", [](Pop3Client &c) { EXPECT_TRUE(c.QuitAndConfirm()); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> script = {"C: DELE 1", "S: +OK"};
    if (std::string(c.name) == "allowed, then another deletion")
      script.insert(script.end(), {"C: DELE 2", "S: +OK"});
    // The QUIT is scripted even for rows that must not send it, so these rows leave the script
    // unfinished and are judged by the received lines, not by Mismatch.
    script.insert(script.end(), {"C: QUIT", "S: +OK"});
    Session s(LoggedIn(script));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    s.client.Delete(1);
    c.end(s.client);
    // Where the QUIT was held back the server is still waiting for it; closing the connection ends
    // that wait, so WaitFinished can succeed.
    s.client.Close();
    ASSERT_TRUE(s.server.WaitFinished(kServerWait));
    const std::vector<std::string> lines = s.server.ReceivedLines();
    // An exact count, so a goodbye sent twice fails as well.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "QUIT"), c.quitSent ? 1 : 0);
    EXPECT_EQ(s.client.QuitSent(), c.quitSent);
  }
}

// A stop while a DELE waits for its answer: held back, no QUIT follows it
// and the session commits nothing; once the caller allowed the commit
// after that DELE went (its copy is secured), the QUIT follows it, and the
// client tells that both went, so the caller counts the deletion as made.
TEST(Pop3Client, AStopDuringADeletionSendsItsQuitOnlyWhenAllowed) {
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "held back");
    Session s(LoggedIn({"C: DELE 1", "STALL"}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    // Gives an empty string if Delete returns and the error text if it throws, so the outcome can
    // be compared after the thread has ended.
    auto deleting = std::async(std::launch::async, [&] {
      try {
        s.client.Delete(1);
        return std::string();
      } catch (const NetError &e) {
        return std::string(e.what());
      }
    });
    ASSERT_TRUE(s.server.WaitStalled(kServerWait));
    // The server may read the line before the writing thread has noted it.
    const auto until = std::chrono::steady_clock::now() + kServerWait;
    while (!s.client.LastDeletionSent() && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    ASSERT_TRUE(s.client.LastDeletionSent());
    // Has to come after the DELE is noted as sent, because a new DELE withdraws an earlier
    // allowance.
    if (allowed) s.client.AllowCommit();
    s.client.Stop();
    ASSERT_EQ(deleting.wait_for(kServerWait), std::future_status::ready);
    // Delete fails with the same text in both rounds, so its error alone does not tell whether the
    // message will go. QuitSent and LastDeletionSent do, and both must still answer after Close:
    // true and true means the deletion counts as made.
    EXPECT_EQ(deleting.get(), "Connection closed.");
    s.client.Close();
    ASSERT_TRUE(s.server.WaitFinished(kServerWait));
    EXPECT_EQ(s.client.QuitSent(), allowed);
    EXPECT_EQ(s.client.LastDeletionSent(), true);
    const std::vector<std::string> lines = s.server.ReceivedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "QUIT"), allowed ? 1 : 0);
  }
}

// A session without a deletion says goodbye as ever.
TEST(Pop3Client, WithoutADeletionTheGoodbyeIsSent) {
  // The counterpart to the held-back cases: with no DELE in the session there is nothing to
  // commit, so Quit sends its line without any AllowCommit.
  Session s(LoggedIn({"C: STAT", "S: +OK 0 0", "C: QUIT", "S: +OK"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  EXPECT_EQ(s.client.MessageCount(), 0);
  s.client.Quit();
  ASSERT_TRUE(s.server.WaitFinished(kServerWait));
  EXPECT_EQ(s.server.ReceivedLines().back(), "QUIT");
  EXPECT_EQ(s.server.Mismatch(), "");
}

}  // namespace
}  // namespace qnf
