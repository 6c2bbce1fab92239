// The store's operations for the main window's list and commands: reading
// the records, removing one message, clearing the store, and each of them
// when a table fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CheckTestSupport.h"
#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"

namespace {

using qnf::MailMessage;
using qnf::MessageStore;
using qnf::StoredMessage;
using qnf::Table;
using qnf::TableError;
using qnf::test::FolderEntries;
using qnf::test::ReadWholeFile;
using qnf::test::WriteWholeFile;

MailMessage Message(int n) {
  MailMessage message;
  const std::string number = std::to_string(n);
  message.LoadMessage("From: seller" + number + "@spam.example\r\nSubject: offer " + number +
                      "\r\nMessage-Id: <offer-" + number + "@spam.example>\r\n\r\nBuy " + number +
                      ".\r\n");
  return message;
}

std::string Account(int n) { return "user" + std::to_string(n) + "@example.org"; }

class StoredMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(store.MessageFolder());
    store.CreateTables();
    for (int n = 0; n < 3; ++n) ids.push_back(StoreOne(n));
  }
  // Stores message `n` for account `n` as a check does; its identifier.
  std::string StoreOne(int n) {
    const MailMessage message = Message(n);
    const MessageStore::PendingMessage pending = store.PrepareSpam(message, Account(n));
    const StoredMessage row = store.CommitSpam(pending, message, Account(n), nullptr);
    store.ConfirmDeletions({pending});
    return row.Id;
  }
  std::vector<std::string> RecordIds() {
    std::vector<std::string> found;
    for (const StoredMessage &row : store.Records()) found.push_back(row.Id);
    return found;
  }
  std::vector<std::string> FileNames(const std::vector<std::string> &of) {
    std::vector<std::string> names;
    for (const std::string &id : of) names.push_back(id + MessageStore::kMessageFileExtension);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::int64_t SeenCount() {
    Table table;
    table.SetDatabaseFolder(folder.Path());
    table.SetTableName(MessageStore::kSeenTable);
    table.Open();
    return table.RecordCount();
  }
  void ExpectResting() {
    Table &table = store.DbTable();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.TableName(), "MS150");
    EXPECT_EQ(table.IndexName(), "");
  }
  // Another connection holding the database's write lock, and the store
  // waiting for it only briefly.
  void HoldTheDatabase(Table &holder) {
    store.DbTable().SetDatabaseFolder(folder.Path());
    store.DbTable().SetLockWait(50);
    holder.SetDatabaseFolder(folder.Path());
    holder.SetTableName("MS150");
    holder.Open(true);
  }

  qnf::test::TempDir folder{"qnf-stored"};
  MessageStore store{folder.Path()};
  std::vector<std::string> ids;
};

TEST_F(StoredMessagesTest, RecordsAreTheCommittedRowsOldestFirst) {
  const std::vector<StoredMessage> rows = store.Records();
  ASSERT_EQ(rows.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const StoredMessage &row = rows[n];
    EXPECT_EQ(row.Id, ids[n]);
    EXPECT_EQ(row.From, "seller" + std::to_string(n) + "@spam.example");
    EXPECT_EQ(row.Subject, "offer " + std::to_string(n));
    EXPECT_EQ(row.To, Account(n));
    EXPECT_EQ(row.Size, MessageStore::FormatSize(std::filesystem::file_size(store.MessageFilePath(ids[n]))));
  }
  ExpectResting();
}

TEST_F(StoredMessagesTest, RecipientIsTheAccountThatStoredTheMessage) {
  for (int n = 0; n < 3; ++n) EXPECT_EQ(store.RecordRecipient(ids[n]), Account(n));
  EXPECT_EQ(store.RecordRecipient("00000000-0000-0000-0000-000000000000"), "");
  EXPECT_EQ(store.RecordRecipient(""), "");
  ExpectResting();
}

TEST_F(StoredMessagesTest, RecordsOverTheLimitAreEmptiedAndTheFilesStay) {
  struct Case {
    std::int64_t Limit;
    bool Emptied;
  } cases[] = {{5, false}, {3, false}, {2, true}, {0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Limit);
    EXPECT_EQ(store.EmptyRecordsOver(c.Limit), c.Emptied);
    EXPECT_EQ(RecordIds(), c.Emptied ? std::vector<std::string>{} : ids);
    EXPECT_EQ(FolderEntries(store.MessageFolder()), FileNames(ids));
    EXPECT_EQ(SeenCount(), 3);
    ExpectResting();
    if (c.Emptied) break;
  }
}

// Each of the three positions: that message's record and file go, the
// others stay as they were.
TEST_F(StoredMessagesTest, RemovingAMessageTakesItsRecordAndFileOnly) {
  for (std::size_t victim = 0; victim < 3; ++victim) {
    SCOPED_TRACE(victim);
    qnf::test::TempDir other{"qnf-stored-one"};
    MessageStore own(other.Path());
    std::filesystem::create_directory(own.MessageFolder());
    own.CreateTables();
    std::vector<std::string> kept;
    std::string removed;
    for (int n = 0; n < 3; ++n) {
      const MailMessage message = Message(n);
      const std::string id = own.CommitSpam(own.PrepareSpam(message), message, Account(n), nullptr).Id;
      if (static_cast<std::size_t>(n) == victim)
        removed = id;
      else
        kept.push_back(id);
    }
    const std::string keptText = ReadWholeFile(own.MessageFilePath(kept[0]));

    EXPECT_TRUE(own.RemoveMessage(removed));
    std::vector<std::string> left;
    for (const StoredMessage &row : own.Records()) left.push_back(row.Id);
    EXPECT_EQ(left, kept);
    EXPECT_EQ(FolderEntries(own.MessageFolder()), FileNames(kept));
    EXPECT_EQ(ReadWholeFile(own.MessageFilePath(kept[0])), keptText);
    EXPECT_FALSE(own.DbTable().Active());
    EXPECT_EQ(own.DbTable().TableName(), "MS150");
    EXPECT_EQ(own.DbTable().IndexName(), "");
    // Once gone, there is nothing left to remove.
    EXPECT_FALSE(own.RemoveMessage(removed));
  }
}

TEST_F(StoredMessagesTest, RemovingAMessageWhoseFileIsGoneOrCannotGoTakesTheRecord) {
  // The file removed already by someone else.
  std::filesystem::remove(store.MessageFilePath(ids[0]));
  // A folder with something in it where the file should be: it cannot go.
  std::filesystem::remove(store.MessageFilePath(ids[1]));
  std::filesystem::create_directories(store.MessageFilePath(ids[1]) + "/inside");
  EXPECT_TRUE(store.RemoveMessage(ids[0]));
  EXPECT_TRUE(store.RemoveMessage(ids[1]));
  EXPECT_EQ(RecordIds(), std::vector<std::string>{ids[2]});
  EXPECT_TRUE(std::filesystem::is_directory(store.MessageFilePath(ids[1])));
  ExpectResting();
}

TEST_F(StoredMessagesTest, AMessageWithoutItsRecordKeepsItsFile) {
  const std::string unlisted = MessageStore::NewMessageId();
  WriteWholeFile(store.MessageFilePath(unlisted), "From: a@b\r\n\r\nx\r\n");
  EXPECT_FALSE(store.RemoveMessage(unlisted));
  EXPECT_TRUE(std::filesystem::exists(store.MessageFilePath(unlisted)));
  EXPECT_EQ(RecordIds(), ids);
  ExpectResting();
}

TEST_F(StoredMessagesTest, ClearingEmptiesTheFolderAndTheRecordsAndKeepsTheSeenIds) {
  const std::string folderPath = store.MessageFolder();
  WriteWholeFile(folderPath + "/.keep", "dot file");
  std::filesystem::create_directories(folderPath + "/.hidden/inside");
  std::filesystem::create_directory(folderPath + "/empty");
  // A copy a check left under its temporary name.
  const MessageStore::PendingMessage pending = store.NewPending("<late@x>", {});
  store.WritePending(pending, "From: late@x\r\n\r\nlate\r\n");

  store.Clear();
  EXPECT_TRUE(RecordIds().empty());
  EXPECT_EQ(FolderEntries(folderPath), (std::vector<std::string>{".hidden", ".keep"}));
  EXPECT_EQ(SeenCount(), 3);
  ExpectResting();
  // A cleared store goes on storing, and a second clear finds nothing.
  const std::string again = StoreOne(7);
  EXPECT_EQ(RecordIds(), std::vector<std::string>{again});
  EXPECT_EQ(store.RecordRecipient(again), Account(7));
  store.Clear();
  store.Clear();
  EXPECT_TRUE(RecordIds().empty());
  EXPECT_EQ(FolderEntries(folderPath), (std::vector<std::string>{".hidden", ".keep"}));
}

// A deletion that was never confirmed keeps its copy for the next check to
// reuse; once the user cleared it, the next check makes a new copy and the
// reconciliation forgets the entry.
TEST_F(StoredMessagesTest, AClearedCopyIsNotReusedByTheNextCheck) {
  const MailMessage message = Message(9);
  const MessageStore::PendingMessage first = store.PrepareSpam(message, Account(9));
  store.CommitSpam(first, message, Account(9), nullptr);
  store.Reconcile(nullptr);  // the deletion was never confirmed: released
  ASSERT_EQ(store.Journal().All().size(), 1u);
  store.Clear();
  store.Reconcile(nullptr);
  EXPECT_TRUE(store.Journal().All().empty());

  const MessageStore::PendingMessage second = store.PrepareSpam(message, Account(9));
  EXPECT_FALSE(second.Reused);
  EXPECT_NE(second.Id, first.Id);
  const StoredMessage row = store.CommitSpam(second, message, Account(9), nullptr);
  EXPECT_EQ(RecordIds(), std::vector<std::string>{row.Id});
  EXPECT_EQ(ReadWholeFile(store.MessageFilePath(row.Id)), message.SaveToString());
}

// Another writer holds the database: the failure comes out as TableError,
// the component rests, and what the table holds is as it was. Clearing
// has removed the files by then.
TEST_F(StoredMessagesTest, ALockedDatabaseFailsAndKeepsTheRecords) {
  {
    Table holder;
    HoldTheDatabase(holder);
    EXPECT_THROW(store.RemoveMessage(ids[1]), TableError);
    ExpectResting();
  }
  EXPECT_EQ(RecordIds(), ids);
  EXPECT_EQ(FolderEntries(store.MessageFolder()), FileNames(ids));
  {
    Table holder;
    HoldTheDatabase(holder);
    EXPECT_THROW(store.Clear(), TableError);
    ExpectResting();
  }
  EXPECT_EQ(RecordIds(), ids);
  EXPECT_TRUE(FolderEntries(store.MessageFolder()).empty());
}

// A database without the tables: every operation throws TableError and
// leaves the component resting.
TEST(StoredMessagesFailure, WithoutTablesEachOperationThrowsAndRests) {
  qnf::test::TempDir folder{"qnf-stored-none"};
  MessageStore store(folder.Path());
  std::filesystem::create_directory(store.MessageFolder());
  const std::string id = MessageStore::NewMessageId();
  WriteWholeFile(store.MessageFilePath(id), "From: a@b\r\n\r\nx\r\n");
  const std::function<void()> operations[] = {
      [&] { store.Records(); },
      [&] { store.RecordRecipient(id); },
      [&] { store.EmptyRecordsOver(0); },
      [&] { store.RemoveMessage(id); },
  };
  for (const auto &operation : operations) {
    EXPECT_THROW(operation(), TableError);
    EXPECT_FALSE(store.DbTable().Active());
    EXPECT_EQ(store.DbTable().TableName(), "MS150");
    EXPECT_EQ(store.DbTable().IndexName(), "");
  }
  EXPECT_TRUE(std::filesystem::exists(store.MessageFilePath(id)));
  EXPECT_THROW(store.Clear(), TableError);
  EXPECT_FALSE(std::filesystem::exists(store.MessageFilePath(id)));
  EXPECT_EQ(store.DbTable().TableName(), "MS150");
}

}  // namespace
