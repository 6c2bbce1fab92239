// The IMAP4 client against scripted servers: greetings, LOGIN forms,
// literals, untagged responses in between, negative and unreadable replies,
// the bounded LOGOUT and the stop. Conversations with a real server are in
// tests/mail.

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/Imap4Client.h"
#include "platform/net/LongLineError.h"
#include "platform/net/NetError.h"
#include "support/ScriptedServer.h"
#include "support/SecretLeak.h"
#include "support/ThrownText.h"

namespace qnf {
namespace {

using test::ScriptedServer;
using test::ThrownText;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs Imap4Client through scripted dialogues and checks its results, its error texts and whether
// the connection stays open. In a script "S:" is a line the server sends, "C:" a line it expects,
// with "*" for any, and "R:" raw octets without an added line end; "DROP" closes the connection
// and "STALL" leaves the client waiting. Most tests build a Session from such a script, connect,
// and issue commands in the script's order, since the tags count up with each command. Mismatch is
// empty as long as the client sent what the script expected.
constexpr auto kPrompt = 2s;
// Longer than kPrompt, as it only bounds the wait for the server's side and is not itself a
// measure of the client's speed.
constexpr auto kServerWait = 10s;

// Tags are A1, A2, ... in command order; LOGIN is A1.
std::vector<std::string> LoggedIn(std::vector<std::string> rest) {
  // Takes up tag A1, so the first command in `rest` has to be A2. The user and password must match
  // those that Session sets by default.
  std::vector<std::string> script = {"S: * OK IMAP4rev1 ready", "C: A1 LOGIN alice secret",
                                     "S: A1 OK logged in"};
  script.insert(script.end(), rest.begin(), rest.end());
  return script;
}

// Holds a scripted server and a client set up to reach it, but not yet connected, so a test can
// still change limits or callbacks. The client is declared after the server and is therefore
// destroyed first.
struct Session {
  explicit Session(std::vector<std::string> script, std::string password = "secret")
      : server(std::move(script)) {
    std::string error;
    // The result is kept in a field because ASSERT macros cannot be used in a constructor; each
    // test asserts `started` before it connects. Host and Port are read only after the start.
    started = server.Start(&error);
    client.Host = server.Host();
    client.Port = server.Port();
    client.Username = "alice";
    client.Password = std::move(password);
  }
  ScriptedServer server;
  Imap4Client client;
  bool started = false;
};

TEST(Imap4Client, GreetingsAndLogin) {
  struct Case {
    const char *name;
    std::vector<std::string> script;
    std::string password;
    std::string error;  // "" = logs in
  };
  // The literal's count is in octets: a, b, 0xE9, CR, LF and d make six, and the CR LF among them
  // is why the script sees two lines. Where the server refuses the literal, the password is never
  // sent. The quoted form puts a backslash before each quote and backslash.
  const std::vector<Case> cases = {
      {"plain", {"S: * OK hi", "C: A1 LOGIN alice secret", "S: A1 OK done"}, "secret", ""},
      {"untagged data before the reply",
       {"S: * OK hi", "C: A1 LOGIN alice secret", "S: * CAPABILITY IMAP4rev1 IDLE",
        "S: A1 OK [CAPABILITY IMAP4rev1] done"},
       "secret",
       ""},
      {"preauth", {"S: * PREAUTH welcome back"}, "secret", ""},
      {"quoted password",
       {"S: * OK hi", "C: A1 LOGIN alice \"p w\\\"x\\\\y\"", "S: A1 OK done"},
       "p w\"x\\y",
       ""},
      {"literal password",
       {"S: * OK hi", "C: A1 LOGIN alice {6}", "S: + go ahead", "C: ab\xe9", "C: d",
        "S: A1 OK done"},
       "ab\xe9\r\nd",
       ""},
      {"bye greeting", {"S: * BYE too many connections"}, "secret",
       "* BYE too many connections"},
      {"no greeting", {"S: hello there"}, "secret",
       "The server sent a response that cannot be read (no status): hello there"},
      {"rejected",
       {"S: * OK hi", "C: *", "S: A1 NO [AUTHENTICATIONFAILED] Authentication failed."},
       "secret",
       "NO [AUTHENTICATIONFAILED] Authentication failed."},
      {"rejected, password echoed",
       {"S: * OK hi", "C: *", "S: A1 NO wrong password: secret"}, "secret",
       "NO wrong password: ***"},
      {"literal refused",
       {"S: * OK hi", "C: A1 LOGIN alice {6}", "S: A1 BAD no literals here"},
       "ab\xe9\r\nd",
       "BAD no literals here"},
      {"bye then close",
       {"S: * OK hi", "C: *", "S: * BYE shutting down", "DROP"},
       "secret",
       "BYE shutting down"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.script, c.password);
    ASSERT_TRUE(s.started);
    // ThrownText gives the exception's text, or "(nothing thrown)" if the call returned normally.
    const std::string error = ThrownText([&] { s.client.Connect(); });
    if (c.error.empty()) {
      EXPECT_EQ(error, "(nothing thrown)");
      EXPECT_TRUE(s.client.Connected());
    } else {
      EXPECT_EQ(error, c.error);
      EXPECT_FALSE(s.client.Connected());
    }
    // No error may quote the LOGIN command, since that line carries the password.
    EXPECT_EQ(error.find("LOGIN"), std::string::npos);
    EXPECT_EQ(s.server.Mismatch(), "");
  }
}

TEST(Imap4Client, SelectCountsExistsAmongOtherResponses) {
  // The first count is above 2147483647 and would not fit a signed 32-bit number. In the LIST
  // response the literal takes the five octets of INBOX, and the CR LF after them ends the
  // response.
  Session s(LoggedIn({"C: A2 SELECT \"INBOX\"", "S: * FLAGS (\\Answered \\Seen)",
                      "S: * OK [PERMANENTFLAGS (\\Seen \\*)] Flags permitted.",
                      "S: * 3000000000 EXISTS", "S: * 0 RECENT",
                      "S: * LIST () \"/\" {5}", "R: INBOX\r\n",
                      "S: A2 OK [READ-WRITE] Select completed.", "C: A3 SELECT \"INBOX\"",
                      "S: * 0 EXISTS", "S: * 2 EXISTS", "S: A3 OK done",
                      "C: A4 SELECT \"INBOX\"", "S: A4 NO Mailbox doesn't exist: INBOX",
                      "C: A5 SELECT \"INBOX\"", "S: A5 OK no count"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  EXPECT_EQ(s.client.Select("INBOX"), 3000000000LL);
  // Of the two counts sent, 0 and then 2, the later one holds.
  EXPECT_EQ(s.client.Select("INBOX"), 2);
  EXPECT_EQ(ThrownText([&] { s.client.Select("INBOX"); }), "NO Mailbox doesn't exist: INBOX");
  EXPECT_EQ(ThrownText([&] { s.client.Select("INBOX"); }),
            "The server did not tell how many messages INBOX holds.");
  // A refused selection and a missing count are failures of one command and leave the session
  // usable.
  EXPECT_TRUE(s.client.Connected());
}

TEST(Imap4Client, FetchTakesTheLiteralByItsCountAmidOtherData) {
  // The literal holds lines that look like responses and a ')' of its own:
  // only its count says where it ends.
  const std::string body = "Subject: x\r\n\r\n)\r\nA3 OK not the end\r\n* 1 EXISTS\r\n";
  // Data for message 7 and the EXISTS and EXPUNGE responses must be passed over. The later fetches
  // give the header as a quoted string, whose escapes are undone, as NIL, which reads as empty,
  // and as a literal under a lower-case name with the "{2+}" form and more items after it.
  Session s(LoggedIn(
      {"C: A2 FETCH 2 (RFC822)", "S: * 7 FETCH (FLAGS (\\Seen))", "S: * 4 EXISTS",
       "S: * 2 FETCH (FLAGS (\\Seen \\Recent) RFC822 {" + std::to_string(body.size()) + "}",
       "R: " + body, "S: )", "S: * 1 EXPUNGE", "S: A2 OK Fetch completed.",
       "C: A3 FETCH 2 (RFC822.HEADER)", "S: * 2 FETCH (UID 9)",
       "S: * 2 FETCH (RFC822.HEADER \"Subject: quoted\\\\\\\"\")", "S: A3 OK",
       "C: A4 FETCH 2 (RFC822.HEADER)", "S: * 2 FETCH (RFC822.HEADER NIL)", "S: A4 OK",
       "C: A5 FETCH 2 (RFC822.HEADER)", "S: * 2 FETCH (rfc822.header {2+}", "R: ab",
       "S:  FLAGS (\\Seen))", "S: A5 OK"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  EXPECT_EQ(s.client.FetchMessage(2), body);
  EXPECT_EQ(s.client.FetchHeader(2), "Subject: quoted\\\"");
  EXPECT_EQ(s.client.FetchHeader(2), "");
  EXPECT_EQ(s.client.FetchHeader(2), "ab");
}

// The flags come with the header, in one command: \Deleted in any case of
// letters, flags in a response of their own, other messages' flags in
// between, and no flags at all.
TEST(Imap4Client, FetchHeaderWithFlagsTellsADeletedMessage) {
  // The second command has \Deleted set on message 1 only, which must not count for message 3. The
  // last one brings flags but no header.
  Session s(LoggedIn(
      {"C: A2 FETCH 3 (FLAGS RFC822.HEADER)", "S: * 3 FETCH (FLAGS (\\Seen \\Deleted) RFC822.HEADER {3}",
       "R: a\r\n", "S: )", "S: A2 OK",
       "C: A3 FETCH 3 (FLAGS RFC822.HEADER)", "S: * 1 FETCH (FLAGS (\\Deleted))",
       "S: * 3 FETCH (RFC822.HEADER \"b\")", "S: * 3 FETCH (FLAGS (\\seen))", "S: A3 OK",
       "C: A4 FETCH 3 (FLAGS RFC822.HEADER)", "S: * 3 FETCH (RFC822.HEADER \"c\" FLAGS (\\DELETED))",
       "S: A4 OK",
       "C: A5 FETCH 3 (FLAGS RFC822.HEADER)", "S: * 3 FETCH (RFC822.HEADER \"d\")", "S: A5 OK",
       "C: A6 FETCH 3 (FLAGS RFC822.HEADER)", "S: * 3 FETCH (FLAGS (\\Deleted))", "S: A6 OK"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  const std::vector<std::pair<std::string, bool>> expected = {
      {"a\r\n", true}, {"b", false}, {"c", true}, {"d", false}};
  for (const auto &[header, deleted] : expected) {
    // Starts as the opposite of what is expected, so a call that left the flag untouched would
    // fail the test.
    bool flagged = !deleted;
    EXPECT_EQ(s.client.FetchHeader(3, &flagged), header);
    EXPECT_EQ(flagged, deleted) << header;
  }
  bool flagged = false;
  // Flags alone do not make the fetch succeed: without the header item the call throws.
  EXPECT_EQ(ThrownText([&] { s.client.FetchHeader(3, &flagged); }),
            "The server sent no RFC822.HEADER for message 3.");
  EXPECT_EQ(s.server.Mismatch(), "");
}

TEST(Imap4Client, FetchFailures) {
  Session s(LoggedIn({"C: A2 FETCH 1 (RFC822)", "S: A2 NO Message gone",
                      "C: A3 FETCH 1 (RFC822.HEADER)", "S: * 2 FETCH (RFC822.HEADER {1}",
                      "R: x", "S: )", "S: A3 OK", "C: A4 FETCH 1 (RFC822)",
                      "S: A4 BAD Error in IMAP command FETCH: Invalid messageset"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  EXPECT_EQ(ThrownText([&] { s.client.FetchMessage(1); }), "NO Message gone");
  // Data for another message is not this one's header.
  EXPECT_EQ(ThrownText([&] { s.client.FetchHeader(1); }),
            "The server sent no RFC822.HEADER for message 1.");
  EXPECT_EQ(ThrownText([&] { s.client.FetchMessage(1); }),
            "BAD Error in IMAP command FETCH: Invalid messageset");
  // NO, BAD and missing data all end with the tagged reply read, so the dialogue is still in step
  // and the connection stays.
  EXPECT_TRUE(s.client.Connected());
}

TEST(Imap4Client, FetchSizeIsSixtyFourBitAndUnreadableSizesGiveMinusOne) {
  struct Case {
    const char *data;
    std::int64_t size;
  };
  // 2147483648 and 4294967296 are the first values that no longer fit signed and unsigned 32-bit
  // numbers. The twenty-digit size is too large even for 64 bits and gives -1, as do a quoted
  // number, a negative one and a missing item.
  const std::vector<Case> cases = {
      {"S: * 1 FETCH (RFC822.SIZE 2048)", 2048},
      {"S: * 1 FETCH (RFC822.SIZE 2147483648)", 2147483648LL},
      {"S: * 1 FETCH (RFC822.SIZE 4294967296)", 4294967296LL},
      {"S: * 1 FETCH (RFC822.SIZE 12x)", -1},
      {"S: * 1 FETCH (RFC822.SIZE -3)", -1},
      {"S: * 1 FETCH (RFC822.SIZE \"12\")", -1},
      {"S: * 1 FETCH (RFC822.SIZE 99999999999999999999)", -1},
      {"S: * 1 FETCH (FLAGS ())", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.data);
    Session s(LoggedIn({"C: A2 FETCH 1 (RFC822.SIZE)", c.data, "S: A2 OK"}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    EXPECT_EQ(s.client.FetchSize(1), c.size);
  }
}

TEST(Imap4Client, HugeLiteralFailsClearlyAndKeepsTheDialogueInStep) {
  // The literal is twice the limit set below. Its 2000 octets and the closing parenthesis still
  // arrive and have to be read off before the next command.
  Session s(LoggedIn({"C: A2 FETCH 1 (RFC822)", "S: * 1 FETCH (RFC822 {2000}",
                      "R: " + std::string(2000, 'm'), "S: )", "S: A2 OK",
                      "C: A3 FETCH 1 (RFC822.SIZE)", "S: * 1 FETCH (RFC822.SIZE 2000)",
                      "S: A3 OK"}));
  ASSERT_TRUE(s.started);
  s.client.MaxLiteralOctets = 1000;
  s.client.Connect();
  EXPECT_EQ(ThrownText([&] { s.client.FetchMessage(1); }),
            "The server offered 2000 octets of RFC822 for message 1, more than the limit of "
            "1000 octets; it was not fetched.");
  // Works only if the refused literal was consumed to its last octet; otherwise the remaining text
  // would be taken for the reply to this command.
  EXPECT_EQ(s.client.FetchSize(1), 2000);
}

TEST(Imap4Client, UnreadableResponsesCloseTheConnection) {
  struct Case {
    const char *name;
    std::string data;
  };
  // After any of these the client cannot tell where the next response begins or which command it
  // belongs to, so going on could pair a reply with the wrong command. The forty parentheses are
  // balanced, so the depth alone is what makes that row unreadable.
  const std::vector<Case> cases = {
      {"literal size beyond any number", "S: * 1 FETCH (RFC822 {99999999999999999999}"},
      {"literal size not a number", "S: * 1 FETCH (RFC822 {12x}"},
      {"literal not at the end", "S: * 1 FETCH (RFC822 {5} x)"},
      {"list not closed", "S: * 1 FETCH (RFC822 \"abc\""},
      {"string not closed", "S: * 1 FETCH (RFC822 \"abc)"},
      {"stray parenthesis", "S: * 1 FETCH )"},
      {"nested too deeply", "S: * 1 FETCH " + std::string(40, '(') + std::string(40, ')')},
      {"number out of range", "S: * 99999999999999999999 EXISTS"},
      {"tag of another command", "S: A9 OK done"},
      {"unasked continuation", "S: + more please"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The server stalls and does not close, so it is the client that ends the connection.
    Session s(LoggedIn({"C: A2 FETCH 1 (RFC822)", c.data, "STALL"}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    const std::string error = ThrownText([&] { s.client.FetchMessage(1); });
    EXPECT_NE(error, "(nothing thrown)");
    EXPECT_FALSE(s.client.Connected()) << error;
  }
}

// A line of two megabytes, twice the socket's line limit.
std::string LongLine(char fill) { return std::string(2 * 1024 * 1024, fill); }

// A response with a line over the limit is skipped (a literal announced at
// the end of a dropped line counted off), the command fails at its tagged
// reply with a clear text, and the next command works.
TEST(Imap4Client, LineOverTheLimitFailsOneCommandAndTheDialogueGoesOn) {
  // The limit lies below the 2097152 octets that LongLine gives, so one such filler is enough to
  // pass it.
  const std::string limit = " has a line longer than 1022976 octets.";
  const std::string fetch = "The server's response to FETCH 1 (RFC822)" + limit;
  struct Case {
    const char *name;
    std::vector<std::string> exchange;  // after the command, up to its tagged reply
    std::function<void(Imap4Client &)> step;
    std::string error;
  };
  auto message = [](Imap4Client &c) { c.FetchMessage(1); };
  // A literal announced at the end of a dropped line must be counted off, or its octets would be
  // read as lines. In the row with "{6}" the literal is "A2 OK" and LF, six octets that would
  // otherwise pass for the tagged reply. Braces followed by more text announce nothing, so nothing
  // is counted off there. A NO from the server takes precedence over the error about the long
  // line.
  const std::vector<Case> cases = {
      {"untagged data",
       {"S: * 1 FETCH (FLAGS (" + LongLine('f') + "))", "S: A2 OK"},
       message,
       fetch},
      {"a literal announced at its end, holding what looks like the reply",
       {"S: * 1 FETCH (X " + LongLine('f') + " RFC822 {14}", "R: A2 OK fake\r\n", "S: )",
        "S: A2 OK"},
       message,
       fetch},
      {"literals after dropped lines, one after the other",
       {"S: * 1 FETCH (A " + LongLine('a') + " {3+}", "R: )\r\n", "S:  B " + LongLine('b') + " {2}",
        "R: xy", "S: )", "S: A2 OK"},
       message,
       fetch},
      {"a line after a literal",
       {"S: * 1 FETCH (RFC822 {5}", "R: hello", "S:  FLAGS (" + LongLine('f') + ")", "S: A2 OK"},
       message,
       fetch},
      {"a line after a literal that announces one more",
       {"S: * 1 FETCH (RFC822 {5}", "R: hello", "S:  X " + LongLine('x') + " {6}", "R: A2 OK\n",
        "S: )", "S: A2 OK"},
       message,
       fetch},
      {"braces that are not a literal at the end",
       {"S: * 1 FETCH (" + LongLine('f') + " {5} x)", "S: A2 OK"},
       message,
       fetch},
      {"the tagged reply itself", {"S: A2 OK " + LongLine('o')}, message, fetch},
      {"a negative tagged reply after a skipped response",
       {"S: * 1 FETCH (" + LongLine('f') + ")", "S: A2 NO Message gone"},
       message,
       "NO Message gone"},
      {"the selection, though the count came",
       {"S: * 3 EXISTS", "S: * OK [" + LongLine('k') + "]", "S: A2 OK"},
       [](Imap4Client &c) { c.Select("INBOX"); },
       "The server's response to SELECT \"INBOX\"" + limit},
      {"the size",
       {"S: * 1 FETCH (RFC822.SIZE 12 X " + LongLine('s') + ")", "S: A2 OK"},
       [](Imap4Client &c) { c.FetchSize(1); },
       "The server's response to FETCH 1 (RFC822.SIZE)" + limit},
      {"the deletion",
       {"S: * 1 FETCH (FLAGS (" + LongLine('f') + "))", "S: A2 OK"},
       [](Imap4Client &c) { c.StoreDeleted(1); },
       "The server's response to STORE 1 +FLAGS.SILENT (\\Deleted)" + limit},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Any command is accepted here, since the steps send different ones; the expected error texts
    // name the command instead.
    std::vector<std::string> script = {"C: *"};
    script.insert(script.end(), c.exchange.begin(), c.exchange.end());
    // A further command, the same for all rows, to prove that the replies still match their tags.
    script.insert(script.end(),
                  {"C: A3 FETCH 1 (RFC822.SIZE)", "S: * 1 FETCH (RFC822.SIZE 42)", "S: A3 OK"});
    Session s(LoggedIn(script));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    EXPECT_EQ(ThrownText([&] { c.step(s.client); }), c.error);
    EXPECT_TRUE(s.client.Connected());
    EXPECT_EQ(s.client.FetchSize(1), 42);
    EXPECT_EQ(s.server.Mismatch(), "");
  }
}

// A dropped line that leaves the dialogue out of step closes the
// connection, as any response that cannot be followed.
TEST(Imap4Client, LineOverTheLimitThatCannotBeFollowedClosesTheConnection) {
  struct Case {
    const char *name;
    std::string line;
    std::string error;
  };
  // These lines are too long and also belong to no command in progress. The second one has no
  // blank at all, so the whole line is its tag.
  const std::vector<Case> cases = {
      {"another command's tag", "A9 OK " + LongLine('o'),
       "The server answered a command it was not given: A9 OK ooo"},
      {"a tag that never ends", LongLine('t'),
       "The server answered a command it was not given: ttt"},
      {"an unasked continuation", "+ " + LongLine('c'),
       "The server asked for data it was not offered: + ccc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(LoggedIn({"C: A2 FETCH 1 (RFC822)", "S: " + c.line, "STALL"}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    const std::string error = ThrownText([&] { s.client.FetchMessage(1); });
    // rfind with position 0 tests whether the error begins with the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    // The error quotes only the start of the line and marks the cut with dots.
    EXPECT_EQ(error.substr(error.size() - 3), "...");
    EXPECT_FALSE(s.client.Connected());
  }
}

TEST(Imap4Client, LineOverTheLimitDuringTheLoginFailsTheConnect) {
  const std::string limit = " has a line longer than 1022976 octets.";
  struct Case {
    const char *name;
    std::vector<std::string> script;
    std::string error;
  };
  // Here the long line ends the connection, unlike in a later command. In the last row the login
  // fails even though the server's tagged reply is OK.
  const std::vector<Case> cases = {
      {"greeting", {"S: * OK " + LongLine('g')}, "The server's greeting" + limit},
      {"reply to LOGIN",
       {"S: * OK hi", "C: *", "S: A1 NO " + LongLine('n')},
       "The server's response to LOGIN" + limit},
      {"untagged data before the reply to LOGIN",
       {"S: * OK hi", "C: *", "S: * CAPABILITY " + LongLine('c'), "S: A1 OK"},
       "The server's response to LOGIN" + limit},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.script);
    ASSERT_TRUE(s.started);
    EXPECT_EQ(ThrownText([&] { s.client.Connect(); }), c.error);
    EXPECT_FALSE(s.client.Connected());
  }
}

// A server that echoes the LOGIN line, on every path that quotes a
// response, for passwords sent as an atom, a quoted string and a literal,
// of every length: no form of the password is in the error.
TEST(Imap4Client, AnEchoedPasswordIsInNoErrorText) {
  // Chosen to cover the three ways a password is sent, and lengths down to a single octet, where a
  // partly shown password is hardest to spot.
  const std::vector<std::string> passwords = {"secret", "a",  "ab",      "abc",     "p w\"x\\y",
                                              "q\"",    "\\", "caf\xe9", "ab\xe9 z"};
  // Where the echoed form must begin for the cut at `at` to split it.
  auto fillerFor = [](std::size_t at, std::size_t before, std::size_t form) {
    // Puts the middle of the echoed password at the cut. With `before` = 15 and the six octets of
    // "secret" the filler is at - 18 long, the password begins at at - 3, and the cut leaves "sec"
    // in the text. A single octet is placed just before the cut and so stays whole.
    return std::string(at - before - (form > 1 ? form / 2 : 1), '~');
  };
  // One way in which the echoed LOGIN text can get into an error. `reply` builds the rest of the
  // script from the echo, and `step` is the command that should fail after a login that succeeded.
  struct Path {
    const char *name;
    // The server's part after LOGIN, given the echoed LOGIN text ("LOGIN
    // alice <password as sent>") and the octets before the password in it.
    std::function<std::vector<std::string>(const std::string &echo, std::size_t before,
                                           std::size_t form)>
        reply;
    std::function<void(Imap4Client &)> step;  // null: the login fails
  };
  const std::size_t cut = NetError::kMaxTextLength;
  // The 3 added to `before` in the two cut rows stands for the octets ahead of the filler, "NO "
  // in one and "A7 " in the other. Without it the cut would miss the middle of the password.
  const std::vector<Path> paths = {
      {"unreadable",
       [](const std::string &e, std::size_t, std::size_t) {
         return std::vector<std::string>{"S: A1 " + e};
       },
       nullptr},
      {"NO",
       [](const std::string &e, std::size_t, std::size_t) {
         return std::vector<std::string>{"S: A1 NO " + e};
       },
       nullptr},
      {"BAD",
       [](const std::string &e, std::size_t, std::size_t) {
         return std::vector<std::string>{"S: A1 BAD " + e};
       },
       nullptr},
      {"BYE, then the close",
       [](const std::string &e, std::size_t, std::size_t) {
         return std::vector<std::string>{"S: * BYE " + e, "DROP"};
       },
       nullptr},
      {"another tag",
       [](const std::string &e, std::size_t, std::size_t) {
         return std::vector<std::string>{"S: A7 OK " + e};
       },
       nullptr},
      {"NO cut at the text limit",
       [&](const std::string &e, std::size_t before, std::size_t form) {
         // The error is "NO " and the text.
         return std::vector<std::string>{"S: A1 NO " + fillerFor(cut, 3 + before, form) + e};
       },
       nullptr},
      {"another tag on a line over the limit, cut at the kept start",
       [&](const std::string &e, std::size_t before, std::size_t form) {
         return std::vector<std::string>{"S: A7 " +
                                         fillerFor(LongLineError::kKeptOctets, 3 + before, form) +
                                         e + LongLine('~')};
       },
       nullptr},
      {"NO to a later command",
       [](const std::string &e, std::size_t, std::size_t) {
         return std::vector<std::string>{"S: A1 OK", "C: *", "S: A2 NO you said " + e};
       },
       [](Imap4Client &c) { c.Select("INBOX"); }},
      {"unreadable data of a later command",
       [](const std::string &e, std::size_t, std::size_t) {
         return std::vector<std::string>{"S: A1 OK", "C: *", "S: * 1 FETCH (\"" + e};
       },
       [](Imap4Client &c) { c.FetchMessage(1); }},
  };
  for (const std::string &password : passwords) {
    const bool literal = Imap4Client::FormOf(password) == Imap4Client::StringForm::Literal;
    const std::string quoted = Imap4Client::Quoted(password);
    // The quoted form without its outer quotes, in which quotes and backslashes are still escaped.
    // An echo may show this form, so it has to be searched for as well as the plain password.
    const std::string escaped = quoted.substr(1, quoted.size() - 2);
    const bool atom = Imap4Client::FormOf(password) == Imap4Client::StringForm::Atom;
    // As the LOGIN line carried it; a literal's octets as they came.
    const std::string sent = atom || literal ? password : quoted;
    // "LOGIN alice " has 12 octets, and a quoted password begins one later, after its opening
    // quote.
    const std::size_t before = std::string("LOGIN alice ").size() + (sent == quoted ? 1 : 0);
    // Counts octets as sent: p w"x\y has seven, but nine once its quote and backslash are escaped.
    const std::size_t form = sent == quoted ? escaped.size() : password.size();
    for (const Path &path : paths) {
      SCOPED_TRACE(std::string(path.name) + ", password " + password);
      std::vector<std::string> script = {"S: * OK hi"};
      if (literal) {
        // The literal is sent only after the server's "+" line, and it is expected as one line, so
        // no password in the list may hold a line break.
        script.insert(script.end(), {"C: A1 LOGIN alice {" + std::to_string(password.size()) + "}",
                                     "S: + go", "C: " + password});
      } else {
        script.push_back("C: A1 LOGIN alice " + sent);
      }
      const std::vector<std::string> reply = path.reply("LOGIN alice " + sent, before, form);
      script.insert(script.end(), reply.begin(), reply.end());
      Session s(script, password);
      ASSERT_TRUE(s.started);
      std::string error = ThrownText([&] { s.client.Connect(); });
      // For these rows the login has to succeed first; the error to examine is that of the later
      // command.
      if (path.step) {
        ASSERT_EQ(error, "(nothing thrown)");
        error = ThrownText([&] { path.step(s.client); });
      }
      EXPECT_NE(error, "(nothing thrown)");
      // Both the plain and the escaped password are looked for, and an empty result means that no
      // part of either was found.
      EXPECT_EQ(test::LeakedPart(error, {password, escaped}), "") << error;
      EXPECT_EQ(s.server.Mismatch(), "");
    }
  }
}

// Over a socketpair and no listener, as a fuzz target plays the server:
// the same dialogue as over TCP.
TEST(Imap4Client, ConnectOverASocketpairPlaysTheSameDialogue) {
  ScriptedServer server(
      LoggedIn({"C: A2 SELECT \"INBOX\"", "S: * 3 EXISTS", "S: * OK [" + LongLine('k') + "]",
                "S: A2 OK", "C: A3 SELECT \"INBOX\"", "S: * 3 EXISTS", "S: A3 OK"}));
  int fd = -1;
  std::string error;
  ASSERT_TRUE(server.StartPaired(&fd, &error)) << error;
  Imap4Client client;
  client.Username = "alice";
  client.Password = "secret";
  // Host and Port stay unset, as the client is handed a connected descriptor and has no address to
  // look up.
  client.ConnectOver(fd);
  // The count of 3 had already come, but a response with a dropped line in it fails the whole
  // command. The second selection shows that the session goes on.
  EXPECT_EQ(ThrownText([&] { client.Select("INBOX"); }),
            "The server's response to SELECT \"INBOX\" has a line longer than 1022976 octets.");
  EXPECT_EQ(client.Select("INBOX"), 3);
  EXPECT_EQ(server.Mismatch(), "");
}

TEST(Imap4Client, StoreFlagsOneMessageOnly) {
  // Each command names a single message number, and the script would report a mismatch if the
  // client sent any other.
  Session s(LoggedIn({"C: A2 STORE 3 +FLAGS.SILENT (\\Deleted)", "S: A2 OK Store completed.",
                      "C: A3 STORE 4 +FLAGS.SILENT (\\Deleted)", "S: A3 NO read-only"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  s.client.StoreDeleted(3);
  EXPECT_EQ(ThrownText([&] { s.client.StoreDeleted(4); }), "NO read-only");
  EXPECT_EQ(s.server.Mismatch(), "");
}

// With the UID asked for too, it comes in the same command; a UID that is
// not a positive 32-bit number reads as none.
TEST(Imap4Client, FetchHeaderWithTheUid) {
  // 4294967296 is one more than the largest 32-bit number, and 0 is not positive; both give -1, as
  // does a missing UID. The items may come in a different order from the one asked for.
  Session s(LoggedIn(
      {"C: A2 FETCH 2 (UID FLAGS RFC822.HEADER)",
       "S: * 2 FETCH (UID 4711 FLAGS (\\Deleted) RFC822.HEADER \"a\")", "S: A2 OK",
       "C: A3 FETCH 2 (UID FLAGS RFC822.HEADER)", "S: * 2 FETCH (RFC822.HEADER \"b\" UID 0)",
       "S: A3 OK", "C: A4 FETCH 2 (UID FLAGS RFC822.HEADER)",
       "S: * 2 FETCH (FLAGS () RFC822.HEADER \"c\" UID 4294967296)", "S: A4 OK",
       "C: A5 FETCH 2 (UID FLAGS RFC822.HEADER)", "S: * 2 FETCH (RFC822.HEADER \"d\")",
       "S: A5 OK"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  const std::vector<std::tuple<std::string, bool, std::int64_t>> expected = {
      {"a", true, 4711}, {"b", false, -1}, {"c", false, -1}, {"d", false, -1}};
  for (const auto &[header, deleted, uid] : expected) {
    bool flagged = !deleted;
    // 7 is none of the expected values, so a UID that was never written shows up.
    std::int64_t got = 7;
    EXPECT_EQ(s.client.FetchHeader(2, &flagged, &got), header);
    EXPECT_EQ(flagged, deleted) << header;
    EXPECT_EQ(got, uid) << header;
  }
  EXPECT_EQ(s.server.Mismatch(), "");
}

TEST(Imap4Client, SequenceSetsWriteRunsAsRanges) {
  // Numbers are sorted and duplicates dropped before runs are joined: 7, 3, 4, 5 becomes 3, 4, 5,
  // 7 and is written "3:5,7". Two neighbours already make a range. The last row holds the two
  // largest 32-bit values.
  const std::vector<std::pair<std::vector<std::int64_t>, std::string>> cases = {
      {{7}, "7"},
      {{7, 3, 4, 5}, "3:5,7"},
      {{1, 2, 4, 5, 9, 10, 11, 13}, "1:2,4:5,9:11,13"},
      {{5, 5, 6}, "5:6"},
      {{4294967295, 4294967294}, "4294967294:4294967295"},
  };
  for (const auto &[ids, set] : cases) EXPECT_EQ(Imap4Client::SequenceSet(ids), set);
}

// One UID STORE flags a set; each message is confirmed by a FETCH of its
// UID whose flags hold \Deleted (in any order, with other items, among
// other responses); one the reply leaves out or shows unflagged is not. An
// EXPUNGE that comes meanwhile is passed on. A negative reply fails it.
TEST(Imap4Client, StoreDeletedByUidConfirmsEachFromTheReply) {
  // UID 4 is reported without \Deleted, UID 5 is not reported at all, and UID 12 was never asked
  // for. The "5 EXISTS" in between must not be taken for a confirmation.
  Session s(LoggedIn(
      {"C: A2 UID STORE 3:5,9 +FLAGS (\\Deleted)",
       "S: * 1 FETCH (UID 3 FLAGS (\\Seen \\Deleted))", "S: * 7 EXPUNGE",
       "S: * 2 FETCH (FLAGS (\\Deleted) UID 9)", "S: * 3 FETCH (FLAGS (\\Seen) UID 4)",
       "S: * 4 FETCH (UID 12 FLAGS (\\Deleted))", "S: * 5 EXISTS", "S: A2 OK Store completed.",
       "C: A3 STORE 2,4 +FLAGS (\\Deleted)", "S: * 4 FETCH (FLAGS (\\Deleted))",
       "S: * 2 FETCH (FLAGS (\\Deleted \\Seen))", "S: A3 OK",
       "C: A4 UID STORE 6 +FLAGS (\\Deleted)", "S: A4 NO [READ-ONLY] Mailbox is read-only"}));
  ASSERT_TRUE(s.started);
  std::vector<std::int64_t> expunged;
  s.client.OnExpunge = [&](std::int64_t number) { expunged.push_back(number); };
  s.client.Connect();
  // The results follow the order of the argument, not that of the sorted set in the command: 9 and
  // 3 are confirmed, 4 and 5 are not.
  EXPECT_EQ(s.client.StoreDeletedSet({9, 3, 4, 5}, true),
            (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(expunged, (std::vector<std::int64_t>{7}));
  // With false the numbers are message numbers, so a reply without a UID is matched by the number
  // after the "*".
  EXPECT_EQ(s.client.StoreDeletedSet({4, 2}, false), (std::vector<bool>{true, true}));
  // An empty set sends nothing. The script shows it, since the next command still has tag A4.
  EXPECT_TRUE(s.client.StoreDeletedSet({}, true).empty());
  EXPECT_EQ(ThrownText([&] { s.client.StoreDeletedSet({6}, true); }),
            "NO [READ-ONLY] Mailbox is read-only");
  EXPECT_EQ(s.server.Mismatch(), "");
}

TEST(Imap4Client, LogoutReadsItsReplyButNotForever) {
  {
    Session s(LoggedIn({"C: A2 LOGOUT", "S: * BYE bye", "S: A2 OK Logout completed."}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    s.client.Logout(5s);
    EXPECT_FALSE(s.client.Connected());
  }
  {
    Session s(LoggedIn({"C: A2 LOGOUT", "STALL"}));
    ASSERT_TRUE(s.started);
    s.client.Connect();
    const auto start = Clock::now();
    // The server never answers, so Logout has to give up by itself after the time it was given and
    // close the connection all the same.
    s.client.Logout(300ms);
    EXPECT_LT(Clock::now() - start, 300ms + kPrompt);
    EXPECT_FALSE(s.client.Connected());
    // Only when the server has finished is its record of the dialogue complete enough to be
    // checked.
    ASSERT_TRUE(s.server.WaitFinished(kServerWait));
    EXPECT_EQ(s.server.Mismatch(), "");
  }
}

TEST(Imap4Client, StopWhileTheServerStallsSendsLogoutWholeAndNothingMore) {
  // The literal announces 100 octets but only the four of "part" come, so the fetch has to wait
  // for the other 96.
  Session s(LoggedIn({"C: A2 FETCH 1 (RFC822)", "R: * 1 FETCH (RFC822 {100}\r\npart",
                      "STALL"}));
  ASSERT_TRUE(s.started);
  s.client.Connect();
  // The fetch blocks, so it runs in a thread of its own and Stop is called from this one, as the
  // two must work across threads.
  auto result =
      std::async(std::launch::async, [&] { return ThrownText([&] { s.client.FetchMessage(1); }); });
  // Makes sure that the command and the partial literal are through before the stop; otherwise the
  // test could stop a fetch that had not begun.
  ASSERT_TRUE(s.server.WaitStalled(kServerWait));
  std::this_thread::sleep_for(20ms);  // the fetch is now blocked (it fails the same way if not)
  const auto stopped = Clock::now();
  s.client.Stop();
  ASSERT_EQ(result.wait_for(kPrompt), std::future_status::ready);
  EXPECT_LT(Clock::now() - stopped, kPrompt);
  // The blocked fetch ends with this text and does not return the part it had received.
  EXPECT_EQ(result.get(), "Connection closed.");
  ASSERT_TRUE(s.server.WaitFinished(kServerWait));
  const std::vector<std::string> lines = s.server.ReceivedLines();
  // LOGIN, FETCH and LOGOUT, and nothing after them.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "A3 LOGOUT");
  // Splitting into lines would hide a missing line end, so the raw octets are checked for the
  // final CR LF.
  EXPECT_EQ(s.server.Received().substr(s.server.Received().size() - 2), "\r\n");
}

}  // namespace
}  // namespace qnf
