// Account checks against scripted POP3 servers for what a real server does
// not do on purpose: a connection dropped in the middle of a message, and
// the gateway program of a Hotmail/MSN account.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <filesystem>
#include <string>
#include <vector>

#include "CheckTestSupport.h"
#include "engine/MessageStore.h"
#include "mail/MailConnection.h"
#include "support/ScriptedServer.h"
#include "support/ShortSilenceLimit.h"

namespace {

using qnf::test::LogLine;

// A data folder with its store and a rejecting list for spam.example, from
// which accounts of scripted POP3 servers are checked.
struct ScriptedCheck {
  ScriptedCheck() {
    std::filesystem::create_directory(store.MessageFolder());
    store.CreateTables();
    qnf::test::WriteWholeFile(folder.File("qnfRejecting.dat"), "spam.example\r\n");
  }
  // Starts `server` and checks an account of it (user alice, password
  // secret) as the check dialog does; the server's script must match.
  qnf::test::CheckOutcome Run(qnf::test::ScriptedServer &server, qnf::test::RecordingHost &host) {
    std::string error;
    EXPECT_TRUE(server.Start(&error)) << error;
    TalqElement *account = config.AddAccount("Scripted", "0", server.Host(),
                                             std::to_string(server.Port()), "alice", "secret",
                                             "me@example.org");
    qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), ""};
    qnf::ThreadCheckMsg thread(context);
    const auto outcome = qnf::test::RunCheck(loop, thread, account);
    EXPECT_EQ(server.Mismatch(), "");
    return outcome;
  }

  qnf::test::TempDir folder{"qnf-check"};
  qnf::MessageStore store{folder.Path()};
  qnf::test::TestConfig config;
  qnf::LoopDispatcher loop;
};

TEST(CheckScripted, AConnectionDroppedMidMessageEndsTheAccountAtOnceAndDeletesNothing) {
  const std::string clean =
      "From: Bob <bob@work.example>\r\nTo: me@example.org\r\nSubject: Minutes\r\n"
      "Message-Id: <clean-1@work.example>\r\n";
  const std::string spam =
      "From: Mallory <mallory@spam.example>\r\nTo: me@example.org\r\nSubject: Offer\r\n"
      "Message-Id: <spam-2@spam.example>\r\n";
  qnf::test::ScriptedServer server({
      "S: +OK ready", "C: USER alice", "S: +OK", "C: PASS secret", "S: +OK logged in",
      "C: STAT", "S: +OK 3 900",
      "C: TOP 1 0", "R: +OK\r\n" + clean + "\r\n.\r\n",
      "C: LIST 1", "S: +OK 1 300",
      "C: RETR 1", "R: +OK\r\n" + clean + "\r\nSee you on Tuesday.\r\n.\r\n",
      "C: TOP 2 0", "R: +OK\r\n" + spam + "\r\n.\r\n",
      "C: LIST 2", "S: +OK 2 300",
      "C: RETR 2", "R: +OK\r\n" + spam + "\r\nBuy n",
      "DROP"});
  ScriptedCheck check;
  qnf::test::RecordingHost host;
  const auto outcome = check.Run(server, host);
  qnf::MessageStore &store = check.store;
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  EXPECT_TRUE(host.Faults.empty());

  // One red line for the lost connection; message 3 is not tried, and no
  // summary claims the account was checked.
  ASSERT_EQ(host.Log.size(), 6u);
  EXPECT_EQ(host.Log[2], (LogLine{"3 Message(s)", qnf::LogKind::Count}));
  EXPECT_EQ(host.Log[4].Kind, qnf::LogKind::Failure);
  EXPECT_EQ(host.Log[4].Text.rfind("Message (2) getting mail failed.[", 0), 0u) << host.Log[4].Text;
  EXPECT_NE(host.Log[4].Text.find("connection to the server is lost"), std::string::npos)
      << host.Log[4].Text;
  EXPECT_EQ(host.Log.back(), (LogLine{"Completed", qnf::LogKind::Heading}));

  for (const std::string &line : server.ReceivedLines())
    EXPECT_NE(line.rfind("DELE", 0), 0u) << line;
  EXPECT_TRUE(qnf::test::FolderEntries(store.MessageFolder()).empty());
  EXPECT_TRUE(store.LookupSeen("<clean-1@work.example>"));
  EXPECT_FALSE(store.LookupSeen("<spam-2@spam.example>"));  // examined again next time
}

// A POP3 session whose QUIT goes unanswered (the connection drops): its
// deletion is not known to have taken effect. The account fails with a
// line that says so; the next check, against a server that still holds
// the message, deletes it again and lists it once.
TEST(CheckScripted, AnUnansweredQuitLeavesTheDeletionToTheNextCheck) {
  const std::string spam =
      "From: Mallory <mallory@spam.example>\r\nTo: me@example.org\r\nSubject: Offer\r\n"
      "Message-Id: <quit-1@spam.example>\r\n";
  const std::string ham =
      "From: Bob <bob@work.example>\r\nTo: me@example.org\r\nSubject: Minutes\r\n"
      "Message-Id: <quit-2@work.example>\r\n";
  const std::vector<std::string> login = {"S: +OK ready", "C: USER alice", "S: +OK",
                                          "C: PASS secret", "S: +OK logged in",
                                          "C: STAT",        "S: +OK 2 600"};
  auto fetch = [](int n, const std::string &header) {
    const std::string k = std::to_string(n);
    return std::vector<std::string>{"C: TOP " + k + " 0", "R: +OK\r\n" + header + "\r\n.\r\n",
                                    "C: LIST " + k,       "S: +OK " + k + " 300",
                                    "C: RETR " + k,       "R: +OK\r\n" + header + "\r\nBody.\r\n.\r\n"};
  };
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };

  ScriptedCheck checks;
  qnf::MessageStore &store = checks.store;

  qnf::test::ScriptedServer first(join({login, fetch(1, spam), {"C: DELE 1", "S: +OK deleted"},
                                        fetch(2, ham), {"C: QUIT", "DROP"}}));
  qnf::test::RecordingHost firstHost;
  const auto unconfirmed = checks.Run(first, firstHost);
  EXPECT_FALSE(unconfirmed.Succeeded);
  EXPECT_FALSE(unconfirmed.Fatal);
  ASSERT_EQ(firstHost.Log.size(), 6u);
  EXPECT_EQ(firstHost.Log[4],
            (LogLine{"The server did not confirm the deletion of 1 message(s); they stay listed "
                     "and are examined again at the next check.[Connection closed by the server.]",
                     qnf::LogKind::Failure}));
  ASSERT_EQ(firstHost.Stored.size(), 1u);

  // The message is still there; the ham is skipped as examined.
  qnf::test::ScriptedServer second(join({login, fetch(1, spam), {"C: DELE 1", "S: +OK deleted"},
                                         {"C: TOP 2 0", "R: +OK\r\n" + ham + "\r\n.\r\n"},
                                         {"C: QUIT", "S: +OK bye"}}));
  qnf::test::RecordingHost secondHost;
  const auto confirmed = checks.Run(second, secondHost);
  EXPECT_TRUE(confirmed.Succeeded);
  ASSERT_GE(secondHost.Log.size(), 2u);
  EXPECT_EQ(secondHost.Log[secondHost.Log.size() - 2],
            (LogLine{"1 spam, 1 skipped, 0 failed.", qnf::LogKind::Count}));
  EXPECT_TRUE(secondHost.Stored.empty());  // listed once, from the first check
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()),
            (std::vector<std::string>{firstHost.Stored[0].Id + ".eml"}));
  EXPECT_TRUE(store.Journal().All().empty());
}

// A server that stops answering while the check waits for its reply, at
// each exchange of a POP3 session: the account ends with one red line that
// says the server did not answer for the limit (shortened here), it counts
// as failed, and nothing is lost: the spam is deleted only when its copy is
// kept.
struct Stall {
  const char *Name;
  std::size_t After;  // script lines played before the server goes silent
  std::string Line;   // the red line; "%" stands for the silence text
  bool Fatal;         // the silence broke off a deletion
  bool Listed;        // the spam's copy is listed
};
void PrintTo(const Stall &s, std::ostream *os) { *os << s.Name; }

class SilentServerTest : public ::testing::TestWithParam<Stall> {};

// What a failed message step adds when the connection is gone.
const std::string kLost =
    " The connection to the server is lost; the other messages were not checked.";

TEST_P(SilentServerTest, EndsTheAccountWithOneRedLine) {
  const Stall &stall = GetParam();
  const std::string spam =
      "From: Mallory <mallory@spam.example>\r\nTo: me@example.org\r\nSubject: Offer\r\n"
      "Message-Id: <silent-1@spam.example>\r\n";
  std::vector<std::string> script = {
      "S: +OK ready", "C: USER alice", "S: +OK", "C: PASS secret", "S: +OK logged in",
      "C: STAT", "S: +OK 1 300", "C: TOP 1 0", "R: +OK\r\n" + spam + "\r\n.\r\n",
      "C: LIST 1", "S: +OK 1 300", "C: RETR 1", "R: +OK\r\n" + spam + "\r\nBody.\r\n.\r\n",
      "C: DELE 1", "S: +OK deleted", "C: QUIT", "S: +OK bye"};
  script.resize(stall.After);
  script.push_back("STALL");
  qnf::test::ScriptedServer server(script);
  qnf::test::ShortSilenceLimit limit(std::chrono::milliseconds(300));
  ScriptedCheck check;
  qnf::test::RecordingHost host;
  const auto outcome = check.Run(server, host);
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_EQ(outcome.Fatal, stall.Fatal);

  std::string line = stall.Line;
  line.replace(line.find('%'), 1, "The server did not answer for 300 ms.");
  std::vector<LogLine> red;
  for (const LogLine &logged : host.Log) {
    if (logged.Kind == qnf::LogKind::Failure) red.push_back(logged);
    EXPECT_EQ(logged.Text.find(" spam, "), std::string::npos) << logged.Text;
  }
  EXPECT_EQ(red, (std::vector<LogLine>{{line, qnf::LogKind::Failure}}));
  EXPECT_EQ(host.Log.back(), (LogLine{"Completed", qnf::LogKind::Heading}));
  EXPECT_TRUE(server.WaitFinished(std::chrono::seconds(10)));  // the client let go
  EXPECT_EQ(host.Stored.size(), stall.Listed ? 1u : 0u);
  EXPECT_FALSE(check.store.LookupSeen("<silent-1@spam.example>"));
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, SilentServerTest,
    ::testing::Values(
        Stall{"Greeting", 0, "%", false, false}, Stall{"Login", 2, "%", false, false},
        Stall{"Count", 6, "%", false, false},
        Stall{"Header", 8, "Message (1) getting header failed.[%]" + kLost, false, false},
        Stall{"Size", 10, "Message (1) getting size failed.[%]" + kLost, false, false},
        Stall{"Content", 12, "Message (1) getting mail failed.[%]" + kLost, false, false},
        // No QUIT follows a DELE that broke off, so nothing is deleted and
        // the copy goes.
        Stall{"Deletion", 14, "Message (1) deleting failed.[%]", true, false},
        Stall{"Quit", 16,
              "The server did not confirm the deletion of 1 message(s); they stay listed and are "
              "examined again at the next check.[%]",
              false, true}),
    [](const auto &info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// Server type 2: the gateway program of the install folder is started with
// "c" before the login, also when the login then fails, and stopped by
// FinishCheck. The check waits here until the gateway has written its mark,
// so the stop cannot come before the program has run.
class GatewayCheck : public qnf::ThreadCheckMsg {
 public:
  GatewayCheck(const qnf::CheckContext &context, std::string marker)
      : ThreadCheckMsg(context), Marker(std::move(marker)) {}
  ~GatewayCheck() override { WaitFor(); }

 protected:
  std::unique_ptr<qnf::MailConnection> CreateConnection(qnf::MailServerType type) override {
    auto connection = ThreadCheckMsg::CreateConnection(type);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(Marker) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    return connection;
  }

 private:
  std::string Marker;
};

TEST(CheckScripted, TheGatewayRunsForTheLengthOfAHotmailCheck) {
  qnf::test::TempDir install("qnf-install");
  const std::string marker = install.File("started");
  // Written whole under another name first, so that its mere existence
  // means it can be read.
  qnf::test::WriteWholeFile(install.File("orvel"),
                            "#!/bin/sh\necho \"$$ $1\" > '" + marker + ".part'\nmv '" + marker +
                                ".part' '" + marker + "'\nexec sleep 60\n");
  ASSERT_EQ(::chmod(install.File("orvel").c_str(), 0755), 0);

  qnf::test::TempDir folder("qnf-check");
  qnf::MessageStore store(folder.Path());
  store.CreateTables();
  qnf::test::TestConfig config;
  TalqElement *account = config.AddAccount("Hotmail", "2", "", "", "user", "pw", "me@example.org");
  qnf::LoopDispatcher loop;
  qnf::test::RecordingHost host;
  qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), install.Path()};
  GatewayCheck thread(context, marker);
  qnf::test::RunCheck(loop, thread, account);
  EXPECT_EQ(host.Log.back(), (LogLine{"Completed", qnf::LogKind::Heading}));

  std::ifstream in(marker);
  long pid = 0;
  std::string argument;
  ASSERT_TRUE(in >> pid >> argument) << "the gateway did not start";
  EXPECT_EQ(argument, "c");
  // FinishCheck stopped and reaped it.
  EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
