// When the check deletes spam and keeps its copies, against the in-memory
// mailbox: where deletions take effect at once, several at a time (as an
// IMAP4 STORE of a set does) or one by one (the local store), and where
// they take effect only at the session's commit (as at a POP3 QUIT). In
// every case the barrier comes first: the copies of the deletions about to
// be sent or committed are journaled and on the disk, as a store opened
// afresh (the next start after a crash) finds them. And the log reads as
// it would if each deletion went by itself: its lines in the order of the
// messages, a failed batch failing each of its messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CheckTestSupport.h"
#include "FakeCheckFixture.h"
#include "engine/CopyRecord.h"
#include "engine/DeletionJournal.h"
#include "engine/MessageStore.h"
#include "platform/os/FileText.h"
#include "support/BatchTime.h"

namespace {

using qnf::MailConnection;
using qnf::test::CheckTest;
using qnf::test::LogLine;

constexpr qnf::LogKind kFailure = qnf::LogKind::Failure, kCount = qnf::LogKind::Count,
                        kPlain = qnf::LogKind::Plain;

std::string Spam(int n) {
  return "From: Seller <deals@spam.example>\r\nTo: me@example.org\r\nSubject: Offer " +
         std::to_string(n) + "\r\nMessage-Id: <spam-" + std::to_string(n) +
         "@spam.example>\r\n\r\nBuy now.\r\n";
}

std::string Ham(int n) {
  return "From: Bob <bob@work.example>\r\nTo: me@example.org\r\nSubject: Notes " +
         std::to_string(n) + "\r\nMessage-Id: <ham-" + std::to_string(n) +
         "@work.example>\r\n\r\nSee you.\r\n";
}

// Whether each of these messages (numbers in the mailbox, all spam made by
// Spam) has a journal entry whose copy is whole, as a store opened afresh
// on `folder` reads them: what a crash from now on would leave.
::testing::AssertionResult SecuredOnDisk(const std::string &folder, const std::vector<int> &numbers) {
  qnf::MessageStore fresh(folder);
  std::map<std::string, qnf::DeletionJournal::Entry> byMsgId;
  for (const auto &entry : fresh.Journal().All()) byMsgId[entry.MsgId] = entry;
  for (int n : numbers) {
    const auto found = byMsgId.find("<spam-" + std::to_string(n) + "@spam.example>");
    if (found == byMsgId.end())
      return ::testing::AssertionFailure() << "message " << n << " is not journaled";
    std::string copy;
    if (!qnf::ReadFileText(fresh.PendingFilePath(found->second.Id), copy) &&
        !qnf::ReadFileText(fresh.MessageFilePath(found->second.Id), copy))
      return ::testing::AssertionFailure() << "message " << n << " has no copy";
    if (!found->second.Copy.Matches(copy))
      return ::testing::AssertionFailure() << "the copy of message " << n << " is not whole";
  }
  return ::testing::AssertionSuccess();
}

class CheckBatchTest : public CheckTest {
 protected:
  // Batches made by their size alone, however slowly the machine runs.
  qnf::test::BatchTime untimed_{std::chrono::hours(1)};

  // Every file of the message folder is a listed copy.
  void ExpectNoStrayFile() {
    std::vector<std::string> listed;
    qnf::Table &table = store.DbTable();
    table.Open();
    for (bool more = table.First(); more; more = table.Next())
      listed.push_back(table.AsString("strID") + ".eml");
    table.Close();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()), listed);
  }
  std::vector<int> StoredNumbers() {
    std::vector<int> numbers;
    for (const auto &row : host.Stored) numbers.push_back(std::stoi(row.Subject.substr(6)));
    return numbers;
  }
};

struct Limit {
  const char *Name;
  std::size_t BatchLimit;
  std::vector<std::vector<int>> Batches;  // as DeleteQueued gets them; {} for one by one
};
void PrintTo(const Limit &l, std::ostream *os) { *os << l.Name; }

class BatchLimitTest : public CheckBatchTest, public ::testing::WithParamInterface<Limit> {};

// Eight spam among three ham: deleted in batches of the limit (the last one
// when the mailbox ends), each batch secured before it is sent, the copies
// listed in the order of the messages, and the log as ever.
TEST_P(BatchLimitTest, QueuedSpamIsSecuredThenDeletedTogether) {
  const std::vector<int> spam = {1, 2, 4, 5, 6, 8, 9, 11};
  for (int n = 1; n <= 11; ++n)
    box.Messages.push_back(std::count(spam.begin(), spam.end(), n) ? Spam(n) : Ham(n));
  box.BatchLimit = GetParam().BatchLimit;
  std::vector<std::string> unsecured;
  box.OnDeleteQueued = [&](const std::vector<int> &batch) {
    const auto secured = SecuredOnDisk(folder.Path(), batch);
    if (!secured) unsecured.push_back(secured.message());
  };
  const auto outcome = Check();
  EXPECT_TRUE(outcome.Succeeded);
  EXPECT_TRUE(unsecured.empty()) << unsecured.front();
  EXPECT_EQ(box.Batches, GetParam().Batches);
  EXPECT_EQ(box.Deleted, spam);
  EXPECT_EQ(host.Log, Expected({{"11 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"8 spam, 0 skipped, 0 failed.", kCount}}));
  EXPECT_EQ(StoredNumbers(), spam);
  EXPECT_EQ(Count("MS150"), 8);
  EXPECT_EQ(Count("MS160"), 11);
  EXPECT_TRUE(store.Journal().All().empty());
  ExpectNoStrayFile();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, BatchLimitTest,
    ::testing::Values(Limit{"OneByOne", 1, {}},
                      Limit{"Three", 3, {{1, 2, 4}, {5, 6, 8}, {9, 11}}},
                      Limit{"Eight", 8, {{1, 2, 4, 5, 6, 8, 9, 11}}},
                      Limit{"Fifty", 50, {{1, 2, 4, 5, 6, 8, 9, 11}}}),
    [](const auto &info) { return std::string(info.param.Name); });

// A failure line about a later message waits until the batch ahead of it is
// sent, so the lines keep the order of the messages: here the refusal of
// message 2 comes before the failure of message 3.
TEST_F(CheckBatchTest, ALineOfALaterMessageWaitsForTheBatchAhead) {
  box.Messages = {Spam(1), Spam(2), Ham(3), Spam(4)};
  box.HeaderFails = {3};
  box.BatchLimit = 50;
  box.BatchRefuses = {2};
  const auto outcome = Check();
  EXPECT_TRUE(outcome.Succeeded);
  EXPECT_EQ(box.Events,
            (std::vector<std::string>{"header 3 failed", "batch 1,2", "batch 4", "commit"}));
  EXPECT_EQ(host.Log, Expected({{"4 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"1 Message deleting failed", kFailure},
                                {"Message (3) getting header failed.[header refused]", kFailure},
                                {"2 spam, 0 skipped, 1 failed.", kCount}}));
}

// A batch whose exchange fails fails each of its messages, as one deletion
// failing does: a line for each, the copies kept and listed (the flags may
// have been set all the same) with their deletions unconfirmed, and the
// account ends there.
TEST_F(CheckBatchTest, AFailedBatchFailsEachOfItsMessagesAsOneDeletionDid) {
  box.Messages = {Spam(1), Ham(2), Spam(3), Ham(4)};
  box.HeaderFails = {4};
  box.BatchLimit = 50;
  box.BatchThrows = true;
  const auto outcome = Check();
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_TRUE(outcome.Fatal);
  EXPECT_EQ(host.Log, Expected({{"4 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"Message (1) deleting failed.[NO flags refused]", kFailure},
                                {"Message (3) deleting failed.[NO flags refused]", kFailure}}));
  EXPECT_EQ(StoredNumbers(), (std::vector<int>{1, 3}));
  ASSERT_EQ(store.Journal().All().size(), 2u);
  for (const auto &entry : store.Journal().All())
    EXPECT_EQ(entry.State, qnf::DeletionJournal::kDeleting);
  EXPECT_FALSE(store.LookupSeen("<spam-1@spam.example>"));
  EXPECT_FALSE(store.LookupSeen("<spam-3@spam.example>"));
  EXPECT_TRUE(store.LookupSeen("<ham-2@work.example>"));
  ExpectNoStrayFile();
}

// What the reply says of each message of a batch: refused (the copy goes,
// the message counts as examined, with the line of a refused deletion),
// or left unconfirmed (the copy is listed, its deletion examined again by
// the next check), or confirmed.
TEST_F(CheckBatchTest, EachMessageOfABatchIsTakenAsTheReplySays) {
  for (int n = 1; n <= 5; ++n) box.Messages.push_back(Spam(n));
  box.BatchLimit = 50;
  box.BatchRefuses = {3};
  box.BatchLeavesUnconfirmed = {5};
  const auto outcome = Check();
  EXPECT_TRUE(outcome.Succeeded);
  EXPECT_EQ(host.Log, Expected({{"5 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"1 Message deleting failed", kFailure},
                                {"4 spam, 0 skipped, 0 failed.", kCount}}));
  EXPECT_EQ(StoredNumbers(), (std::vector<int>{1, 2, 4, 5}));
  for (int n : {1, 2, 3, 4})
    EXPECT_TRUE(store.LookupSeen("<spam-" + std::to_string(n) + "@spam.example>")) << n;
  EXPECT_FALSE(store.LookupSeen("<spam-5@spam.example>"));
  const auto journal = store.Journal().All();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].MsgId, "<spam-5@spam.example>");
  ExpectNoStrayFile();
}

// The user's stop while spam waits in the queue: nothing is sent for it and
// its copies go, so the messages are examined again next time.
TEST_F(CheckBatchTest, AStopDropsTheQueuedCopiesAndSendsNothing) {
  box.Messages = {Spam(1), Spam(2), Spam(3), Spam(4)};
  box.BatchLimit = 50;
  box.BlockContentOf = 4;
  const auto outcome = CheckStoppedAtTheBlock();
  EXPECT_TRUE(outcome.Stopped);
  EXPECT_TRUE(box.Events.empty()) << box.Events.front();
  EXPECT_TRUE(host.Stored.empty());
  EXPECT_TRUE(qnf::test::FolderEntries(store.MessageFolder()).empty());
  EXPECT_TRUE(store.Journal().All().empty());
  EXPECT_EQ(Count("MS160"), 0);
}

// The first message of the queue waits no longer than the batch time (a
// second in the program, shortened here), however slowly the others come.
TEST_F(CheckBatchTest, TheQueueWaitsNoLongerThanTheBatchTime) {
  qnf::test::BatchTime shortTime(std::chrono::milliseconds(200));
  for (int n = 1; n <= 5; ++n) box.Messages.push_back(Spam(n));
  box.BatchLimit = 50;
  box.ContentPause = std::chrono::milliseconds(120);
  EXPECT_TRUE(Check().Succeeded);
  EXPECT_GE(box.Batches.size(), 2u);
  EXPECT_EQ(box.Deleted, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Count("MS150"), 5);
}

// Messages passed over (by the size limit, as examined before) while spam
// waits in the queue leave it to the end of the mailbox.
TEST_F(CheckBatchTest, MessagesPassedOverLeaveTheQueueToTheEnd) {
  box.Messages = {Spam(1), Ham(2), Ham(3), Spam(4)};
  box.Sizes[2] = 2048;
  config.SetOption("OPTIONS", "SIZE_LIMIT", "1");
  store.RecordSeen("<ham-3@work.example>");
  box.BatchLimit = 50;
  EXPECT_TRUE(Check().Succeeded);
  EXPECT_EQ(box.Events, (std::vector<std::string>{"batch 1,4", "commit"}));
  EXPECT_EQ(host.Log[host.Log.size() - 2], (LogLine{"2 spam, 2 skipped, 0 failed.", kCount}));
}

// Deletions that take effect at the session's commit: each message is
// deleted as it comes, and before the one commit every copy is journaled
// and on the disk and the goodbye is allowed to commit them.
TEST_F(CheckBatchTest, MarkedDeletionsAreSecuredBeforeTheCommit) {
  box.Messages = {Spam(1), Ham(2), Spam(3), Spam(4), Ham(5), Spam(6)};
  box.Timing = MailConnection::DeletionTiming::AtCommit;
  std::string atCommit;
  box.OnCommit = [&] {
    const auto secured = SecuredOnDisk(folder.Path(), {1, 3, 4, 6});
    if (!secured) atCommit = secured.message();
    if (!box.CommitAllowed) atCommit += " the goodbye was not allowed to commit";
  };
  const auto outcome = Check();
  EXPECT_TRUE(outcome.Succeeded);
  EXPECT_EQ(atCommit, "");
  EXPECT_EQ(box.Events, (std::vector<std::string>{"delete 1", "delete 3", "delete 4", "delete 6",
                                                  "commit"}));
  EXPECT_EQ(host.Log[host.Log.size() - 2], (LogLine{"4 spam, 0 skipped, 0 failed.", kCount}));
  EXPECT_EQ(StoredNumbers(), (std::vector<int>{1, 3, 4, 6}));
  EXPECT_EQ(Count("MS160"), 6);
  EXPECT_TRUE(store.Journal().All().empty());
  ExpectNoStrayFile();
}

// A deletion at the session's commit that breaks off is never committed
// (no goodbye follows it): the message stays, its copy goes.
TEST_F(CheckBatchTest, AMarkedDeletionThatBreaksOffDropsItsCopy) {
  box.Messages = {Spam(1), Ham(2)};
  box.Timing = MailConnection::DeletionTiming::AtCommit;
  box.Deleting = qnf::test::FakeMailbox::DeleteMode::Throw;
  const auto outcome = Check();
  EXPECT_TRUE(outcome.Fatal);
  EXPECT_EQ(host.Log, Expected({{"2 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"Message (1) deleting failed.[-ERR no such message]", kFailure}}));
  EXPECT_EQ(box.Commits, 0);
  EXPECT_TRUE(qnf::test::FolderEntries(store.MessageFolder()).empty());
  EXPECT_TRUE(store.Journal().All().empty());
  EXPECT_FALSE(store.LookupSeen("<spam-1@spam.example>"));
}

// A session that is lost commits nothing: the copies of its deletions go
// without a commit, and the lost connection's line is the only failure line.
TEST_F(CheckBatchTest, ALostSessionCommitsNothingAndDropsItsCopies) {
  box.Messages = {Spam(1), Ham(2), Spam(3), Ham(4), Spam(5)};
  box.Timing = MailConnection::DeletionTiming::AtCommit;
  box.LoseConnectionAt = 4;
  const auto outcome = Check();
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  EXPECT_EQ(host.Log, Expected({{"5 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"Message (4) getting header failed.[Connection closed by the "
                                 "server.] The connection to the server is lost; the other "
                                 "messages were not checked.",
                                 kFailure}}));
  EXPECT_EQ(box.Commits, 0);
  EXPECT_TRUE(qnf::test::FolderEntries(store.MessageFolder()).empty());
  EXPECT_TRUE(store.Journal().All().empty());
  EXPECT_FALSE(store.LookupSeen("<spam-1@spam.example>"));
  EXPECT_TRUE(store.LookupSeen("<ham-2@work.example>"));
}

// The user's stop in a session whose deletions take effect at its commit:
// the copies of the messages deleted so far are secured before the stop's
// goodbye, which may then commit them; the check lists them.
TEST_F(CheckBatchTest, AStopSecuresTheMarkedCopiesBeforeItsGoodbye) {
  box.Messages = {Spam(1), Ham(2), Spam(3), Ham(4), Spam(5), Ham(6)};
  box.Timing = MailConnection::DeletionTiming::AtCommit;
  box.BlockContentOf = 6;
  std::string atGoodbye = "no goodbye";
  box.OnDisconnect = [&] {
    if (atGoodbye != "no goodbye") return;
    const auto secured = SecuredOnDisk(folder.Path(), {1, 3, 5});
    atGoodbye = secured ? "" : secured.message();
    if (!box.CommitAllowed) atGoodbye += " the goodbye was not allowed to commit";
  };
  const auto outcome = CheckStoppedAtTheBlock();
  EXPECT_TRUE(outcome.Stopped);
  EXPECT_EQ(atGoodbye, "");
  EXPECT_EQ(StoredNumbers(), (std::vector<int>{1, 3, 5}));
  ExpectNoStrayFile();
}

}  // namespace
