// A check killed in the middle of its work, against a real Dovecot over
// POP3 and IMAP4. The child check dies (SIGKILL) at a named point of its
// work, swept over the gaps between its durable steps and over positions
// in the mailbox (the first message, and ones in mid-mailbox, with and
// without a Message-Id); some cases are killed a second time in the middle
// of the reconciliation that the next check starts with. Then the store is
// opened again as at the program's next start and one more check runs, and
// the invariant holds: every message is on the server or listed (never
// neither), no spam is left and no ham deleted, no message is listed twice,
// no listed copy is empty or cut, and no stray file is left.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CheckTestSupport.h"
#include "engine/DeletionJournal.h"
#include "engine/MessageStore.h"
#include "support/DovecotServer.h"
#include "support/MailboxAudit.h"

extern char **environ;

namespace {

using qnf::test::DovecotServer;
using qnf::test::SeededMessage;

const char kUser[] = "carol";
const char kPassword[] = "crash-test";
const char kAddress[] = "carol@example.org";

// Runs the check of `folder` in a child that dies at `point`; true when it
// died by SIGKILL.
::testing::AssertionResult RunDyingChild(const std::string &folder, bool imap,
                                         const DovecotServer &server, const std::string &point) {
  const std::string program = std::string(QNF_BIN_DIR) + "/qnf_check_child";
  std::vector<std::string> args = {
      program, folder, imap ? "1" : "0", server.Host(),
      std::to_string(imap ? server.Imap4Port() : server.Pop3Port()), kUser, kPassword, kAddress,
      point};
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return ::testing::AssertionFailure() << "cannot start " << program;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return ::testing::AssertionFailure() << "the child check hung";
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the child ended with status " << status << " before "
                                       << point;
}

// The store's files and journal, for a failure's message.
std::string Describe(const std::vector<std::string> &findings) {
  std::string text;
  for (const std::string &finding : findings) text += "\n  " + finding;
  return text;
}

class CrashFixture {
 protected:
  bool StartServer(bool imap, std::vector<std::string> raws, std::string *error) {
    imap_ = imap;
    if (!server.Start({{kUser, kPassword}}, error)) return false;
    for (const std::string &raw : raws)
      seeded.push_back({server.AddMessage(kUser, raw), raw, raw.find("@spam.example") != std::string::npos});
    qnf::test::WriteWholeFile(folder.File("qnfRejecting.dat"), "spam.example\r\n");
    return true;
  }

  // A check of the mailbox in this process, as the user starts it.
  qnf::test::CheckOutcome CheckHere(qnf::MessageStore &store,
                                    const std::function<bool()> &whileRunning = {}) {
    qnf::test::TestConfig config;
    // The account the child checks, by the same description.
    TalqElement *account = config.AddAccount(
        "Child", imap_ ? "1" : "0", server.Host(),
        std::to_string(imap_ ? server.Imap4Port() : server.Pop3Port()), kUser, kPassword, kAddress);
    qnf::LoopDispatcher loop;
    host = qnf::test::RecordingHost();
    qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), ""};
    qnf::ThreadCheckMsg thread(context);
    return qnf::test::RunCheck(loop, thread, account, whileRunning);
  }

  // The next start, one more check, and the invariant.
  void ExpectTheNextCheckFinishesIt() {
    qnf::MessageStore store(folder.Path());
    store.CreateTables();
    store.Reconcile(nullptr);
    const auto outcome = CheckHere(store);
    std::string log;
    for (const auto &line : host.Log) log += "\n  " + line.Text;
    EXPECT_TRUE(outcome.Succeeded) << log;
    ExpectInvariant(store);
  }

  void ExpectInvariant(qnf::MessageStore &store) {
    const qnf::test::AuditFigures audit =
        qnf::test::AuditMailbox(server, kUser, imap_, seeded, folder.Path());
    EXPECT_TRUE(audit.Clean()) << Describe(audit.Findings);
    // A walk of the whole mailbox confirmed or forgot every entry, except
    // over IMAP4 those whose messages wait, flagged, for an expunge.
    for (const qnf::DeletionJournal::Entry &entry : store.Journal().All()) {
      EXPECT_EQ(entry.State, qnf::DeletionJournal::kReleased) << entry.Id;
      EXPECT_TRUE(imap_) << "entry " << entry.Id << " left after a whole POP3 check";
    }
  }

  DovecotServer server;
  qnf::test::RecordingHost host;
  std::vector<SeededMessage> seeded;
  qnf::test::TempDir folder{"qnf-crash"};
  bool imap_ = false;
};

struct Crash {
  std::string Name;
  bool Imap;
  std::vector<std::string> Points;  // where the child checks die, in turn
};
void PrintTo(const Crash &c, std::ostream *os) { *os << c.Name; }

class CheckCrashTest : public CrashFixture, public ::testing::TestWithParam<Crash> {
 protected:
  void SetUp() override {
    if (DovecotServer::DovecotProgram().empty()) GTEST_SKIP() << "dovecot is not installed";
    std::string error;
    ASSERT_TRUE(StartServer(GetParam().Imap, qnf::test::MixedMailbox(8), &error)) << error;
  }
};

TEST_P(CheckCrashTest, TheNextStartAndOneMoreCheckLoseNothing) {
  for (const std::string &point : GetParam().Points)
    ASSERT_TRUE(RunDyingChild(folder.Path(), GetParam().Imap, server, point));
  ExpectTheNextCheckFinishesIt();
}

// Where the child dies, and the how-manieth time: a message point counts
// messages (1 is the first, 3 and 7 spam in mid-mailbox, 5 the spam
// without a Message-Id, 6 the ham without one), a copy or deletion point counts spam (3 is the one without
// a Message-Id, the third spam), a session point comes once, and a second
// death inside the next check's reconciliation follows a first one that
// left something to reconcile.
std::vector<Crash> Crashes() {
  const std::vector<std::vector<std::string>> kills = {
      {"content-fetched:1"}, {"content-fetched:3"}, {"content-fetched:6"},
      {"verdict:1"},         {"verdict:3"},         {"verdict:5"},
      {"verdict:7"},
      {"copy-begun:1"},      {"copy-begun:3"},      {"copy-half:1"},
      {"copy-half:3"},       {"copy-flushed:2"},    {"copy-flushed:3"},
      {"journaled:1"},       {"journaled:3"},       {"deletion-sent:1"},
      {"deletion-sent:3"},   {"before-commit:1"},   {"session-committed:1"},
      {"seen-recorded:1"},
      {"deletion-sent:3", "reconcile-named:1"},
      {"deletion-sent:3", "reconcile-listed:1"},
      {"deletion-sent:3", "reconcile-released:2"},
      {"copy-half:3", "reconcile-released:1"},
      {"copy-half:3", "reconcile-discarded:1"},
      {"before-commit:1", "reconcile-released:3"},
  };
  std::vector<Crash> crashes;
  for (bool imap : {false, true}) {
    for (const auto &points : kills) {
      std::string name = imap ? "Imap4" : "Pop3";
      for (const std::string &point : points) {
        name += "_";
        for (char c : point) name += (c == '-' || c == ':') ? '_' : c;
      }
      crashes.push_back({name, imap, points});
    }
  }
  return crashes;
}

INSTANTIATE_TEST_SUITE_P(Points, CheckCrashTest, ::testing::ValuesIn(Crashes()),
                         [](const auto &info) { return info.param.Name; });

// The server's mail process dies while the check is in the middle of the
// mailbox (after the first spam was deleted): the account ends at once as
// failed, and one more check finishes the work without a loss.
class ServerKilledTest : public CrashFixture, public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (DovecotServer::DovecotProgram().empty()) GTEST_SKIP() << "dovecot is not installed";
    std::string error;
    // Enough messages that the server dies well before the end.
    ASSERT_TRUE(StartServer(GetParam(), qnf::test::MixedMailbox(60), &error)) << error;
  }
};

TEST_P(ServerKilledTest, OneMoreCheckAfterTheServerDiedLosesNothing) {
  qnf::MessageStore store(folder.Path());
  std::filesystem::create_directory(store.MessageFolder());
  store.CreateTables();
  int killed = 0;
  const auto outcome = CheckHere(store, [&] {
    if (host.Stored.empty()) return false;
    killed = server.KillSessions();
    return true;
  });
  ASSERT_EQ(killed, 1);
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  ASSERT_GE(host.Log.size(), 5u);
  EXPECT_EQ(host.Log.back(), (qnf::test::LogLine{"Completed", qnf::LogKind::Heading}));
  // No summary; a red line or two (the lost connection, and for POP3 the
  // deletions it never confirmed) instead.
  int red = 0;
  for (const auto &line : host.Log) {
    EXPECT_EQ(line.Text.find(" spam, "), std::string::npos) << line.Text;
    red += line.Kind == qnf::LogKind::Failure;
  }
  EXPECT_GE(red, 1);
  EXPECT_LE(red, 2);

  EXPECT_TRUE(CheckHere(store).Succeeded);
  ExpectInvariant(store);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ServerKilledTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Imap4" : "Pop3"); });

// A spam without a Message-Id, over three checks: one copy at the end.
// Over IMAP4 the first check flags it and the two others pass it over as
// deleted; over POP3 the first check dies at its QUIT (before it is sent,
// or after the server confirmed it), and the message is known again by its
// octets, or its released entry forgotten once it is gone.
struct WithoutId {
  const char *Name;
  bool Imap;
  const char *Point;  // "" for a first check that runs here
};
void PrintTo(const WithoutId &w, std::ostream *os) { *os << w.Name; }

class WithoutIdTest : public CrashFixture, public ::testing::TestWithParam<WithoutId> {
 protected:
  void SetUp() override {
    if (DovecotServer::DovecotProgram().empty()) GTEST_SKIP() << "dovecot is not installed";
    std::string error;
    const std::string spam =
        "From: Deals <deals@spam.example>\r\nTo: carol@example.org\r\nSubject: No id\r\n\r\n"
        "Buy now.\r\n";
    const std::string ham =
        "From: Bob <bob@work.example>\r\nTo: carol@example.org\r\nSubject: Notes\r\n"
        "Message-Id: <notes@work.example>\r\n\r\nSee you.\r\n";
    ASSERT_TRUE(StartServer(GetParam().Imap, {ham, spam}, &error)) << error;
  }
};

TEST_P(WithoutIdTest, ThreeChecksListItOnce) {
  // The child first: while this process has the store open, the data
  // folder is in use for any other.
  if (*GetParam().Point) {
    ASSERT_TRUE(RunDyingChild(folder.Path(), GetParam().Imap, server, GetParam().Point));
  }
  qnf::MessageStore store(folder.Path());
  std::filesystem::create_directory(store.MessageFolder());
  store.CreateTables();
  if (!*GetParam().Point) {
    EXPECT_TRUE(CheckHere(store).Succeeded);
  }
  for (int check = 2; check <= 3; ++check) {
    SCOPED_TRACE("check " + std::to_string(check));
    const auto outcome = CheckHere(store);
    EXPECT_TRUE(outcome.Succeeded);
    if (GetParam().Imap) {
      ASSERT_GE(host.Log.size(), 2u);
      EXPECT_EQ(host.Log[host.Log.size() - 2].Text, "0 spam, 2 skipped, 0 failed.");
    }
    ExpectInvariant(store);
  }
  const qnf::test::AuditFigures audit =
      qnf::test::AuditMailbox(server, kUser, GetParam().Imap, seeded, folder.Path());
  EXPECT_EQ(audit.Listed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, WithoutIdTest,
    ::testing::Values(WithoutId{"Imap4", true, ""},
                      WithoutId{"Pop3KilledBeforeItsQuit", false, "before-commit:1"},
                      WithoutId{"Pop3KilledAfterItsQuit", false, "session-committed:1"},
                      WithoutId{"Pop3KilledAfterTheDeletion", false, "deletion-sent:1"}),
    [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
