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

#include <algorithm>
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
  int Messages = 8;                 // of MixedMailbox
};
void PrintTo(const Crash &c, std::ostream *os) { *os << c.Name; }

class CheckCrashTest : public CrashFixture, public ::testing::TestWithParam<Crash> {
 protected:
  void SetUp() override {
    if (DovecotServer::DovecotProgram().empty()) GTEST_SKIP() << "dovecot is not installed";
    std::string error;
    ASSERT_TRUE(StartServer(GetParam().Imap, qnf::test::MixedMailbox(GetParam().Messages), &error))
        << error;
  }
};

TEST_P(CheckCrashTest, TheNextStartAndOneMoreCheckLoseNothing) {
  for (const std::string &point : GetParam().Points)
    ASSERT_TRUE(RunDyingChild(folder.Path(), GetParam().Imap, server, point));
  ExpectTheNextCheckFinishesIt();
}

// Where the child dies, and the how-manieth time: a message point counts
// messages (1 is the first, 3 and 7 spam in mid-mailbox, 5 the spam
// without a Message-Id, 6 the ham without one), a copy or deletion point
// counts spam (3 is the one without a Message-Id, the third spam), a
// session point comes once, and a second death inside the next check's
// reconciliation follows a first one that left something to reconcile.
//
// The copies are written as the spam comes and journaled, and put on the
// disk, all at once at the barrier ("journaled", "deletions-flushed"):
// over POP3 after the last DELE and before the QUIT, over IMAP4 before the
// STORE of the batch (here the one batch of all four spam, at the end of
// the mailbox). So a POP3 child dies after one, two, three or four DELEs
// and before the barrier, inside it, between it and the QUIT, and after
// the QUIT; an IMAP4 one in the middle of the batch before its STORE,
// between the barrier and the STORE, and after the STORE while the copies
// are listed and before the Message-Ids are recorded.
enum : unsigned { kPop3 = 1, kImap4 = 2, kBoth = 3 };
struct Kill {
  std::vector<std::string> Points;
  unsigned Protocols;
};

std::vector<Crash> Crashes() {
  const std::vector<Kill> kills = {
      {{"content-fetched:1"}, kBoth},   {{"content-fetched:3"}, kBoth},
      {{"content-fetched:6"}, kBoth},   {{"verdict:1"}, kBoth},
      {{"verdict:3"}, kBoth},           {{"verdict:5"}, kBoth},
      {{"verdict:7"}, kBoth},           {{"copy-begun:1"}, kBoth},
      {{"copy-begun:3"}, kBoth},        {{"copy-half:1"}, kBoth},
      {{"copy-half:3"}, kBoth},         {{"copy-written:2"}, kBoth},
      {{"copy-written:3"}, kBoth},      {{"deletion-sent:1"}, kBoth},
      {{"deletion-sent:2"}, kBoth},     {{"deletion-sent:3"}, kBoth},
      {{"deletion-sent:4"}, kBoth},     {{"before-commit:1"}, kBoth},
      {{"journaled:1"}, kBoth},         {{"journaled:3"}, kBoth},
      {{"deletions-flushed:1"}, kBoth}, {{"session-committed:1"}, kBoth},
      {{"seen-recorded:1"}, kBoth},
      // Killed again while the next check reconciles what the first left:
      // copies that no entry names (the copies are written on a thread of
      // their own, so the second's own point is the one sure to come after
      // both are on file), ...
      {{"copy-half:3", "reconcile-discarded:1"}, kBoth},
      {{"copy-written:2", "reconcile-discarded:2"}, kPop3},
      // ... journaled copies of messages still on the server, ...
      {{"deletions-flushed:1", "reconcile-named:1"}, kBoth},
      {{"deletions-flushed:1", "reconcile-listed:2"}, kBoth},
      {{"deletions-flushed:1", "reconcile-released:3"}, kBoth},
      // ... and of messages already deleted, partly listed or not at all.
      {{"session-committed:1", "reconcile-named:2"}, kPop3},
      {{"session-committed:1", "reconcile-released:4"}, kPop3},
      {{"deletion-sent:3", "reconcile-named:1"}, kImap4},
      {{"deletion-sent:3", "reconcile-listed:1"}, kImap4},
      {{"deletion-sent:3", "reconcile-released:2"}, kImap4},
      {{"before-commit:1", "reconcile-released:3"}, kImap4},
  };
  std::vector<Crash> crashes;
  for (bool imap : {false, true}) {
    for (const Kill &kill : kills) {
      if (!(kill.Protocols & (imap ? kImap4 : kPop3))) continue;
      std::string name = imap ? "Imap4" : "Pop3";
      for (const std::string &point : kill.Points) {
        name += "_";
        for (char c : point) name += (c == '-' || c == ':') ? '_' : c;
      }
      crashes.push_back({name, imap, kill.Points});
    }
  }
  return crashes;
}

INSTANTIATE_TEST_SUITE_P(Points, CheckCrashTest, ::testing::ValuesIn(Crashes()),
                         [](const auto &info) { return info.param.Name; });

// More spam than one IMAP4 STORE flags (60 in 120 messages): the child
// dies in the middle of the second batch before its STORE, inside the
// second barrier, between it and the STORE, and after it, while the first
// batch is flagged and listed already; over POP3 at like moments of its one
// barrier.
INSTANTIATE_TEST_SUITE_P(
    Batches, CheckCrashTest,
    ::testing::Values(Crash{"Imap4_copy_written_52", true, {"copy-written:52"}, 120},
                      Crash{"Imap4_verdict_111", true, {"verdict:111"}, 120},
                      Crash{"Imap4_deletion_sent_30", true, {"deletion-sent:30"}, 120},
                      Crash{"Imap4_journaled_55", true, {"journaled:55"}, 120},
                      Crash{"Imap4_deletions_flushed_2", true, {"deletions-flushed:2"}, 120},
                      Crash{"Imap4_deletion_sent_51", true, {"deletion-sent:51"}, 120},
                      Crash{"Imap4_seen_recorded_1", true, {"seen-recorded:1"}, 120},
                      Crash{"Imap4_deletions_flushed_2_reconcile_released_30",
                            true,
                            {"deletions-flushed:2", "reconcile-released:30"},
                            120},
                      Crash{"Pop3_deletion_sent_45", false, {"deletion-sent:45"}, 120},
                      Crash{"Pop3_journaled_45", false, {"journaled:45"}, 120},
                      Crash{"Pop3_deletions_flushed_1", false, {"deletions-flushed:1"}, 120},
                      Crash{"Pop3_session_committed_1_reconcile_listed_30",
                            false,
                            {"session-committed:1", "reconcile-listed:30"},
                            120}),
    [](const auto &info) { return info.param.Name; });

// The server's mail process dies while the check is in the middle of the
// mailbox (after the first spams were deleted, or queued): the account ends
// at once as failed, and one more check finishes the work without a loss.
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
  // Past the first spam, whose deletion is sent (POP3) or queued (IMAP4).
  const std::string killAt = "Get headers of message 9";
  const auto outcome = CheckHere(store, [&] {
    if (std::find(host.Steps.begin(), host.Steps.end(), killAt) == host.Steps.end()) return false;
    killed = server.KillSessions();
    return true;
  });
  ASSERT_EQ(killed, 1);
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  ASSERT_GE(host.Log.size(), 5u);
  EXPECT_EQ(host.Log.back(), (qnf::test::LogLine{"Completed", qnf::LogKind::Heading}));
  // No summary; a failure line or two instead: the lost connection (a POP3
  // session that ends so commits nothing, and its copies go), and perhaps
  // the exchange it broke.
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
