// What the message store finishes of an interrupted check: each state that a
// crash or a lost session can leave a spam message's copy in, what one
// reconciliation makes of it, and how a second deletion of the same message
// uses the copy already listed.

#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CheckTestSupport.h"
#include "engine/DeletionJournal.h"
#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"

namespace {

using qnf::DeletionJournal;
using qnf::MailMessage;
using qnf::MessageStore;
using qnf::StoredMessage;
using qnf::Table;

const char kMsgId[] = "<offer-1@spam.example>";
const char kAddress[] = "me@example.org";

std::string Raw(const std::string &subject = "Cheap watches", const std::string &msgId = kMsgId) {
  return "From: Seller <deals@spam.example>\r\nTo: me@example.org\r\nSubject: " + subject +
         "\r\nDate: Tue, 02 Jan 2024 10:30:00 +0000\r\nMessage-Id: " + msgId +
         "\r\n\r\nBuy now.\r\n";
}

MailMessage Message(const std::string &raw = Raw()) {
  MailMessage message;
  message.LoadMessage(raw);
  return message;
}

class StoreReconcileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(store.MessageFolder());
    store.CreateTables();
  }
  std::vector<StoredMessage> Records() {
    std::vector<StoredMessage> records;
    Table &table = store.DbTable();
    table.Open();
    for (bool more = table.First(); more; more = table.Next())
      records.push_back(MessageStore::ReadRecord(table));
    table.Close();
    return records;
  }
  std::vector<std::string> Files() { return qnf::test::FolderEntries(store.MessageFolder()); }
  // The journal as (id, state) pairs.
  std::vector<std::pair<std::string, std::string>> Journal() {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto &entry : store.Journal().All()) entries.emplace_back(entry.Id, entry.State);
    return entries;
  }
  void ExpectResting() {
    EXPECT_FALSE(store.DbTable().Active());
    EXPECT_EQ(store.DbTable().TableName(), "MS150");
  }

  qnf::test::TempDir folder{"qnf-reconcile"};
  MessageStore store{folder.Path()};
};

// One state a check can leave behind, as the check's own steps make it.
struct Leftover {
  const char *Name;
  // Makes the state; returns the identifier of the copy ("" for none).
  std::function<std::string(MessageStore &)> Make;
  int Recovered;       // records appended by the reconciliation
  int Released;        // deletions that count as unconfirmed
  bool Listed;         // a file and a record afterwards
  bool SeenAfter;      // the Message-Id still counts as examined
  const char *StateAfter;  // the journal entry's state afterwards, "" for none
};
void PrintTo(const Leftover &l, std::ostream *os) { *os << l.Name; }

std::vector<Leftover> Leftovers() {
  return {
      // Killed after the deletion, before the copy got its name.
      {"TemporaryCopyOnly",
       [](MessageStore &s) { return s.PrepareSpam(Message(), kAddress).Id; }, 1, 1, true, false,
       DeletionJournal::kReleased},
      // Killed between the naming and the record (or the append failed).
      {"NamedCopyWithoutRecord",
       [](MessageStore &s) {
         const auto pending = s.PrepareSpam(Message(), kAddress);
         ::rename(pending.TempPath.c_str(), s.MessageFilePath(pending.Id).c_str());
         return pending.Id;
       },
       1, 1, true, false, DeletionJournal::kReleased},
      // Stored and listed, but the session never confirmed the deletion.
      {"ListedButUnconfirmed",
       [](MessageStore &s) {
         const MailMessage message = Message();
         return s.CommitSpam(s.PrepareSpam(message, kAddress), message, kAddress, nullptr).Id;
       },
       0, 1, true, false, DeletionJournal::kReleased},
      // Killed after the journal entry, before the copy was written: the
      // message was never deleted.
      {"JournalEntryWithoutCopy",
       [](MessageStore &s) {
         s.BeginSpam(kMsgId, kAddress, Message().SaveToString());
         return std::string();
       },
       0, 1, false, false, ""},
      // A temporary copy whose journal entry is gone.
      {"StrayTemporaryCopy",
       [](MessageStore &s) {
         const std::string id = MessageStore::NewMessageId();
         qnf::test::WriteWholeFile(s.PendingFilePath(id), Message().SaveToString());
         return id;
       },
       1, 1, true, false, DeletionJournal::kReleased},
      // A confirmed deletion: nothing to do.
      {"Confirmed",
       [](MessageStore &s) {
         const MailMessage message = Message();
         const std::string id =
             s.CommitSpam(s.PrepareSpam(message, kAddress), message, kAddress, nullptr).Id;
         s.ConfirmDeletions({id});
         return id;
       },
       0, 0, true, true, ""},
      // The file of a record emptied at start-up: no check left it.
      {"FileOfAnEmptiedRecord",
       [](MessageStore &s) {
         const std::string id = MessageStore::NewMessageId();
         qnf::test::WriteWholeFile(s.MessageFilePath(id), Message().SaveToString());
         return std::string();
       },
       0, 0, false, true, ""},
  };
}

class LeftoverTest : public StoreReconcileTest, public ::testing::WithParamInterface<Leftover> {};

TEST_P(LeftoverTest, OneReconciliationListsTheCopyAndReleasesTheMessage) {
  const Leftover &leftover = GetParam();
  store.RecordSeen(kMsgId);  // as the check does before it classifies
  const std::string id = leftover.Make(store);

  qnf::test::RecordingHost host;
  const MessageStore::Reconciliation found = store.Reconcile(&host);
  ExpectResting();
  EXPECT_EQ(found.Recovered, leftover.Recovered);
  EXPECT_EQ(found.Released, leftover.Released);
  EXPECT_EQ(static_cast<int>(host.Stored.size()), leftover.Recovered);
  EXPECT_EQ(store.LookupSeen(kMsgId), leftover.SeenAfter);

  const std::vector<StoredMessage> records = Records();
  if (leftover.Listed) {
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Id, id);
    EXPECT_EQ(records[0].From, "Seller <deals@spam.example>");
    EXPECT_EQ(records[0].Subject, "Cheap watches");
    EXPECT_NE(records[0].Date, 0.0);
    EXPECT_EQ(records[0].Size,
              MessageStore::FormatSize(std::filesystem::file_size(store.MessageFilePath(id))));
    // The account's address comes from the journal; a stray copy has none.
    EXPECT_EQ(records[0].To, std::string(leftover.Name) == "StrayTemporaryCopy" ? "" : kAddress);
    EXPECT_EQ(Files(), (std::vector<std::string>{id + ".eml"}));
    if (leftover.Recovered) {
      EXPECT_EQ(host.Stored[0].Id, id);
    }
  } else {
    EXPECT_TRUE(records.empty());
  }
  if (std::string(leftover.StateAfter).empty()) {
    EXPECT_TRUE(Journal().empty());
  } else {
    EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, std::string>>{{id, leftover.StateAfter}}));
  }

  // A second reconciliation finds nothing more to do.
  const MessageStore::Reconciliation again = store.Reconcile(&host);
  EXPECT_EQ(again.Recovered, 0);
  EXPECT_EQ(again.Released, 0);
  EXPECT_EQ(Records().size(), records.size());
}

INSTANTIATE_TEST_SUITE_P(States, LeftoverTest, ::testing::ValuesIn(Leftovers()),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(StoreReconcileTest, DeletingTheSameMessageAgainUsesTheListedCopy) {
  const MailMessage message = Message();
  const std::string id =
      store.CommitSpam(store.PrepareSpam(message, kAddress), message, kAddress, nullptr).Id;
  store.Reconcile(nullptr);  // the session ended without confirming

  // The next check meets the same message: no second copy, no second row.
  const MessageStore::PendingMessage again =
      store.BeginSpam(kMsgId, kAddress, message.SaveToString());
  EXPECT_TRUE(again.Reused);
  EXPECT_EQ(again.Id, id);
  store.WritePending(again, message.SaveToString());
  qnf::test::RecordingHost host;
  EXPECT_EQ(store.CommitSpam(again, message, kAddress, &host).Id, id);
  EXPECT_TRUE(host.Stored.empty());
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(Files(), (std::vector<std::string>{id + ".eml"}));
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, std::string>>{
                           {id, DeletionJournal::kDeleting}}));
  store.ConfirmDeletions({again.Id});
  EXPECT_TRUE(Journal().empty());
  ExpectResting();
}

TEST_F(StoreReconcileTest, AnotherMessageWithTheSameIdGetsACopyOfItsOwn) {
  const MailMessage first = Message();
  const std::string id =
      store.CommitSpam(store.PrepareSpam(first, kAddress), first, kAddress, nullptr).Id;
  store.Reconcile(nullptr);

  const MailMessage other = Message(Raw("Another offer"));
  const MessageStore::PendingMessage pending = store.PrepareSpam(other, kAddress);
  EXPECT_FALSE(pending.Reused);
  EXPECT_NE(pending.Id, id);
  store.CommitSpam(pending, other, kAddress, nullptr);
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(StoreReconcileTest, ARefusedSecondDeletionLeavesTheCopyListedAndReleased) {
  const MailMessage message = Message();
  const std::string id =
      store.CommitSpam(store.PrepareSpam(message, kAddress), message, kAddress, nullptr).Id;
  store.Reconcile(nullptr);
  const MessageStore::PendingMessage again =
      store.BeginSpam(kMsgId, kAddress, message.SaveToString());
  ASSERT_TRUE(again.Reused);
  store.DiscardSpam(again);
  EXPECT_EQ(Files(), (std::vector<std::string>{id + ".eml"}));
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, std::string>>{
                           {id, DeletionJournal::kReleased}}));
}

TEST_F(StoreReconcileTest, ACopyTheUserDeletedIsForgottenByTheJournal) {
  const MailMessage message = Message();
  const std::string id =
      store.CommitSpam(store.PrepareSpam(message, kAddress), message, kAddress, nullptr).Id;
  store.Reconcile(nullptr);
  // The Delete command removes the record and the file.
  Table &table = store.DbTable();
  table.Open();
  table.SetIndexName("byStrID");
  ASSERT_TRUE(table.FindKey(id));
  table.Delete();
  table.Close();
  std::filesystem::remove(store.MessageFilePath(id));

  store.Reconcile(nullptr);
  EXPECT_TRUE(Journal().empty());
  const MessageStore::PendingMessage again =
      store.BeginSpam(kMsgId, kAddress, message.SaveToString());
  EXPECT_FALSE(again.Reused);
}

TEST_F(StoreReconcileTest, AStoreThatCannotWriteItsCopyForgetsTheMessage) {
  store.RecordSeen(kMsgId);
  const MessageStore::PendingMessage pending =
      store.BeginSpam(kMsgId, kAddress, Message().SaveToString());
  qnf::test::MakeUnwritable(store.MessageFolder());
  EXPECT_THROW(store.WritePending(pending, Message().SaveToString()), qnf::StoreError);
  qnf::test::MakeWritable(store.MessageFolder());
  store.AbandonSpam(pending, kMsgId);
  EXPECT_FALSE(store.LookupSeen(kMsgId));
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(Files().empty());
}

}  // namespace
