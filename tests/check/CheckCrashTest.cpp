// A check killed in the middle of its work, against a real Dovecot over
// POP3 and IMAP4: the store is opened again as the program does at its next
// start, one more check runs, and then every message of the mailbox is on
// the server or listed in the store (never neither), no spam is left
// undeleted, no ham is deleted, and no message is listed twice.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CheckTestSupport.h"
#include "engine/DeletionJournal.h"
#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"
#include "support/DovecotServer.h"

extern char **environ;

namespace {

using qnf::test::DovecotServer;

const char kUser[] = "carol";
const char kPassword[] = "crash-test";
const char kAddress[] = "carol@example.org";

struct Seed {
  std::string MsgId;
  std::string Content;
  bool Spam;
};

// `count` messages, every other one spam (from a rejected domain).
std::vector<Seed> Seeds(int count) {
  std::vector<Seed> seeds;
  for (int i = 0; i < count; ++i) {
    const bool spam = i % 2 == 0;
    const std::string n = std::to_string(i);
    const std::string id = "<crash-" + n + (spam ? "@spam.example>" : "@work.example>");
    seeds.push_back({id,
                     std::string("From: ") + (spam ? "Deals <deals@spam.example>" : "Bob <bob@work.example>") +
                         "\r\nTo: carol@example.org\r\nSubject: Message " + n +
                         "\r\nDate: Tue, 02 Jan 2024 10:30:00 +0000\r\nMessage-Id: " + id +
                         "\r\n\r\nBody of message " + n + ".\r\n",
                     spam});
  }
  return seeds;
}

struct Crash {
  const char *Name;
  bool Imap;
  const char *Point;  // where the child dies; "" for a check that runs here
  int Messages;
};
void PrintTo(const Crash &c, std::ostream *os) { *os << c.Name; }

class CheckCrashTest : public ::testing::TestWithParam<Crash> {
 protected:
  void SetUp() override {
    if (DovecotServer::DovecotProgram().empty()) GTEST_SKIP() << "dovecot is not installed";
    std::string error;
    ASSERT_TRUE(server.Start({{kUser, kPassword}}, &error)) << error;
    for (const Seed &seed : seeds) bases.push_back(server.AddMessage(kUser, seed.Content));
    qnf::test::WriteWholeFile(folder.File("qnfRejecting.dat"), "spam.example\r\n");
  }

  std::string Port() const {
    return std::to_string(GetParam().Imap ? server.Imap4Port() : server.Pop3Port());
  }

  // Runs the dying check as a child process; true when it died by SIGKILL.
  ::testing::AssertionResult RunDyingChild() {
    const std::string program = std::string(QNF_BIN_DIR) + "/qnf_check_child";
    std::vector<std::string> args = {program,          folder.Path(), GetParam().Imap ? "1" : "0",
                                     server.Host(),    Port(),        kUser,
                                     kPassword,        kAddress,      GetParam().Point};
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
    return ::testing::AssertionFailure() << "the child ended with status " << status;
  }

  // The Message-Ids of the messages on the server (for IMAP4 those not
  // flagged deleted), by base name.
  std::map<std::string, bool> OnServer() {
    std::map<std::string, bool> present;
    for (const auto &file : server.ListMessages(kUser))
      present[file.Base] = !GetParam().Imap || !file.HasFlag('T');
    return present;
  }

  // Message-Id -> how many records list it.
  std::map<std::string, int> Listed(qnf::MessageStore &store) {
    std::map<std::string, int> listed;
    qnf::Table &table = store.DbTable();
    table.Open();
    for (bool more = table.First(); more; more = table.Next()) {
      const qnf::StoredMessage row = qnf::MessageStore::ReadRecord(table);
      qnf::MailMessage saved;
      EXPECT_TRUE(saved.LoadFromFile(store.MessageFilePath(row.Id))) << row.Id;
      ++listed[saved.MsgId];
    }
    table.Close();
    return listed;
  }

  void ExpectNothingLostOrDoubled(qnf::MessageStore &store) {
    const auto listed = Listed(store);
    // POP3 deletions are applied when the session ends: wait for them.
    std::map<std::string, bool> present;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      present = OnServer();
      bool settled = true;
      for (std::size_t i = 0; i < seeds.size(); ++i)
        if (seeds[i].Spam && present[bases[i]]) settled = false;
      if (settled || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      const Seed &seed = seeds[i];
      SCOPED_TRACE(seed.MsgId);
      const bool onServer = present.count(bases[i]) && present[bases[i]];
      const int times = listed.count(seed.MsgId) ? listed.at(seed.MsgId) : 0;
      EXPECT_TRUE(onServer || times > 0) << "lost";
      EXPECT_LE(times, 1) << "listed twice";
      if (seed.Spam) {
        EXPECT_FALSE(onServer) << "spam left on the server";
        EXPECT_EQ(times, 1);
      } else {
        EXPECT_TRUE(onServer) << "ham deleted";
        EXPECT_EQ(times, 0);
      }
    }
  }

  std::size_t SpamCount() const {
    return static_cast<std::size_t>(
        std::count_if(seeds.begin(), seeds.end(), [](const Seed &seed) { return seed.Spam; }));
  }

  // A check of the mailbox in this process, as the user starts it.
  qnf::test::CheckOutcome CheckHere(qnf::MessageStore &store,
                                    const std::function<bool()> &whileRunning = {}) {
    qnf::test::TestConfig config;
    TalqElement *account = config.AddAccount("Again", GetParam().Imap ? "1" : "0", server.Host(),
                                             Port(), kUser, kPassword, kAddress);
    qnf::LoopDispatcher loop;
    host = qnf::test::RecordingHost();
    qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), ""};
    qnf::ThreadCheckMsg thread(context);
    return qnf::test::RunCheck(loop, thread, account, whileRunning);
  }

  DovecotServer server;
  qnf::test::RecordingHost host;
  std::vector<Seed> seeds = Seeds(GetParam().Messages);
  std::vector<std::string> bases;
  qnf::test::TempDir folder{"qnf-crash"};
};

class ServerKilledTest : public CheckCrashTest {};

TEST_P(CheckCrashTest, TheNextStartAndOneMoreCheckLoseNothing) {
  ASSERT_TRUE(RunDyingChild());
  const bool afterDelete = std::string(GetParam().Point).rfind("after-delete", 0) == 0;

  // What the kill left: the first spam's copy under its temporary name, or
  // every spam listed with its deletion unconfirmed.
  qnf::MessageStore store(folder.Path());
  const std::vector<std::string> left = qnf::test::FolderEntries(store.MessageFolder());
  if (afterDelete) {
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::filesystem::path(left[0]).extension(), ".tmp");
    EXPECT_TRUE(Listed(store).empty());
  } else {
    EXPECT_EQ(left.size(), SpamCount());
    EXPECT_EQ(Listed(store).size(), SpamCount());
  }
  EXPECT_TRUE(store.LookupSeen(seeds[0].MsgId));

  // The next start: the store is opened and put in order before the list
  // is filled.
  store.CreateTables();
  qnf::test::RecordingHost startHost;
  const qnf::MessageStore::Reconciliation found = store.Reconcile(&startHost);
  EXPECT_EQ(found.Recovered, afterDelete ? 1 : 0);
  EXPECT_EQ(found.Released, afterDelete ? 1 : static_cast<int>(SpamCount()));
  EXPECT_FALSE(store.LookupSeen(seeds[0].MsgId));  // examined again
  if (afterDelete) {
    ASSERT_EQ(startHost.Stored.size(), 1u);
    EXPECT_EQ(startHost.Stored[0].To, kAddress);
    EXPECT_EQ(startHost.Stored[0].Subject, "Message 0");
  }

  // One more check, as the user starts it.
  EXPECT_TRUE(CheckHere(store).Succeeded);
  ASSERT_GE(host.Log.size(), 2u);
  EXPECT_EQ(host.Log[host.Log.size() - 2].Colour, qnf::kLogMaroon);
  EXPECT_EQ(host.Log[host.Log.size() - 2].Text.rfind(std::to_string(SpamCount()) + " spam, ", 0), 0u)
      << host.Log[host.Log.size() - 2].Text;

  ExpectNothingLostOrDoubled(store);
  EXPECT_TRUE(store.Journal().All().empty());
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()).size(), SpamCount());
}

// The server's mail process dies while the check is in the middle of the
// mailbox (after the first spam was deleted): the account ends at once as
// failed, and one more check finishes the work without a loss.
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
  EXPECT_EQ(host.Log.back(), (qnf::test::LogLine{"Completed", qnf::kLogBlue}));
  // No summary; a red line or two (the lost connection, and for POP3 the
  // deletions it never confirmed) instead.
  int red = 0;
  for (const auto &line : host.Log) {
    EXPECT_EQ(line.Text.find(" spam, "), std::string::npos) << line.Text;
    red += line.Colour == qnf::kLogRed;
  }
  EXPECT_GE(red, 1);
  EXPECT_LE(red, 2);
  const auto lost = std::count_if(host.Log.begin(), host.Log.end(), [](const auto &line) {
    return line.Text.find("The connection to the server is lost") != std::string::npos;
  });
  EXPECT_LE(lost, 1);

  EXPECT_TRUE(CheckHere(store).Succeeded);
  ExpectNothingLostOrDoubled(store);
  EXPECT_TRUE(store.Journal().All().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Points, CheckCrashTest,
    ::testing::Values(Crash{"Pop3AfterTheFirstDeletion", false, "after-delete:1", 6},
                      Crash{"Pop3BeforeTheSessionsEnd", false, "before-commit", 6},
                      Crash{"Imap4AfterTheFirstDeletion", true, "after-delete:1", 6},
                      Crash{"Imap4BeforeTheSessionsEnd", true, "before-commit", 6}),
    [](const auto &info) { return std::string(info.param.Name); });

// Enough messages that the server dies well before the end of the mailbox.
INSTANTIATE_TEST_SUITE_P(Protocols, ServerKilledTest,
                         ::testing::Values(Crash{"Pop3", false, "", 60}, Crash{"Imap4", true, "", 60}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
