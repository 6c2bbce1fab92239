// The message store: table layout, the seen-identifier look-up and record,
// and the two-step storing of an intercepted message.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "CheckTestSupport.h"
#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"

namespace {

using qnf::MailMessage;
using qnf::MessageStore;
using qnf::StoredMessage;
using qnf::Table;
using qnf::TableError;

// Accepts only the bare lower-case form: 36 characters, with dashes at offsets 8, 13, 18 and 23
// and hex digits elsewhere. Capital hex digits or surrounding braces make it false, so a change in
// how identifiers are spelled shows up here.
bool IsGuidText(const std::string &id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

MailMessage Message(const std::string &raw) {
  MailMessage message;
  message.LoadMessage(raw);
  return message;
}

// Both encoded-word forms occur here: the Q form turns `_` into a blank and `=E9` into one byte,
// the B form is base64 for "Cheap watches". The tests below expect the decoded texts in the row.
const char kSpam[] =
    "From: =?ISO-8859-1?Q?Ren=E9_Seller?= <rene@spam.example>\r\n"
    "To: me@example.org\r\n"
    "Subject: =?ISO-8859-1?B?Q2hlYXAgd2F0Y2hlcw==?=\r\n"
    "Date: Tue, 02 Jan 2024 10:30:00 +0000\r\n"
    "Message-Id: <spam-1@spam.example>\r\n"
    "\r\n"
    "Buy now.\r\n";

class MessageStoreTest : public ::testing::Test {
 protected:
  // `create_directory` makes one level only, so the parent has to exist already. The tables must
  // be there before a test records or commits anything.
  void SetUp() override {
    std::filesystem::create_directory(store.MessageFolder());
    store.CreateTables();
  }
  // The store hands out its own table by reference, so a test that opens it, renames it or picks
  // an index changes what the store works with next. Closed, on MS150 and without an index is the
  // state each store call must return to, also after an exception.
  void ExpectResting() {
    Table &table = store.DbTable();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.TableName(), "MS150");
    EXPECT_EQ(table.IndexName(), "");
  }
  // Counts through a table object of its own, which leaves the store's component untouched.
  std::int64_t Count(const char *name) {
    Table table;
    table.SetDatabaseFolder(folder.Path());
    table.SetTableName(name);
    table.Open();
    return table.RecordCount();
  }
  // Must stay declared before `store`, whose initializer reads the path. Destruction runs the
  // other way round, so the store goes before its folder does.
  qnf::test::TempDir folder{"qnf-check"};
  MessageStore store{folder.Path()};
};

TEST_F(MessageStoreTest, CreatesBothTablesOnceAndRestsOnTheInterceptedOne) {
  ExpectResting();
  Table &table = store.DbTable();
  EXPECT_TRUE(table.Exists());
  table.SetTableName("MS160");
  EXPECT_TRUE(table.Exists());
  table.SetTableName("MS150");
  // This row is the marker: had the second CreateTables made MS160 anew, the count below would be
  // 0 instead of 1.
  store.RecordSeen("<kept@x>");
  store.CreateTables();  // existing tables are left as they are
  ExpectResting();
  EXPECT_EQ(Count("MS160"), 1);
  table.Open();
  ASSERT_EQ(table.FieldDefs.size(), 6u);
  EXPECT_EQ(table.IndexDefs.at(0).Name, "byStrID");
  table.Close();
}

struct SeenCase {
  const char *name;
  std::string recorded;
  std::string looked;
  bool found;
};
// Found by googletest through argument-dependent look-up; without it a failing case would be
// printed as raw bytes.
void PrintTo(const SeenCase &c, std::ostream *os) { *os << c.name; }

class SeenTest : public MessageStoreTest, public ::testing::WithParamInterface<SeenCase> {};

TEST_P(SeenTest, LooksUpWhatWasRecordedInItsCutForm) {
  const SeenCase &c = GetParam();
  // The miss before recording proves that a later hit comes from RecordSeen and not from something
  // already in the table.
  EXPECT_FALSE(store.LookupSeen(c.looked));
  store.RecordSeen(c.recorded);
  ExpectResting();
  EXPECT_EQ(store.LookupSeen(c.looked), c.found);
  ExpectResting();
}

const std::string kLong245(245, 'm');
// An identifier over 250 characters is cut to 245 plus "...", 248 in all. The 255 and 300
// character ones that share their first 245 therefore count as the same, while one of exactly 250
// stays whole and differs from the 248 character text. The other misses require an exact
// comparison: letter case, blanks, quotes and `%` are plain characters. Case names become test
// names, so they must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    Ids, SeenTest,
    ::testing::Values(
        SeenCase{"Same", "<abc@host>", "<abc@host>", true},
        SeenCase{"LetterCase", "<abc@host>", "<ABC@host>", false},
        SeenCase{"Blank", "<abc@host>", "<abc@host >", false},
        SeenCase{"Long300FoundAgain", std::string(300, 'q'), std::string(300, 'q'), true},
        SeenCase{"AgreeIn245BothLong", kLong245 + std::string(10, 'a'), kLong245 + std::string(55, 'b'),
                 true},
        SeenCase{"Exactly250NotCut", std::string(250, 'z'), std::string(245, 'z') + "...", false},
        SeenCase{"SqlLooking", "<x' OR '1'='1@h>", "<y' OR '1'='1@h>", false},
        SeenCase{"Wildcards", "<abc@host>", "<%@host>", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Reads the column directly, since a look-up that cuts its argument too cannot show what text was
// stored.
TEST_F(MessageStoreTest, StoresTheLongIdInItsCutForm) {
  store.RecordSeen(std::string(300, 'r'));
  Table table;
  table.SetDatabaseFolder(folder.Path());
  table.SetTableName("MS160");
  table.Open();
  ASSERT_TRUE(table.First());
  EXPECT_EQ(table.AsString("strMsgID"), std::string(245, 'r') + "...");
}

TEST_F(MessageStoreTest, LeavesTheComponentRestingWhenTheSeenTableFails) {
  // A database without tables: the open fails.
  MessageStore fresh(folder.Path() + "/other");
  // Only the folder is made and CreateTables is not called, so both calls below throw. A component
  // left on another table would mislead the next caller that opens it.
  std::filesystem::create_directory(fresh.DataFolder());
  EXPECT_THROW(fresh.LookupSeen("<a@b>"), TableError);
  EXPECT_FALSE(fresh.DbTable().Active());
  EXPECT_EQ(fresh.DbTable().TableName(), "MS150");
  EXPECT_EQ(fresh.DbTable().IndexName(), "");
  EXPECT_THROW(fresh.RecordSeen("<a@b>"), TableError);
  EXPECT_EQ(fresh.DbTable().TableName(), "MS150");
}

TEST_F(MessageStoreTest, StoresASpamMessageAfterItsDeletion) {
  const MailMessage message = Message(kSpam);
  const MessageStore::PendingMessage pending = store.PrepareSpam(message);
  EXPECT_TRUE(IsGuidText(pending.Id)) << pending.Id;
  // Before the deletion is known only the temporary file exists.
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()),
            (std::vector<std::string>{pending.Id + ".tmp"}));

  qnf::test::RecordingHost host;
  const StoredMessage row = store.CommitSpam(pending, message, "me@example.org", &host);
  const std::string path = store.MessageFilePath(pending.Id);
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()),
            (std::vector<std::string>{pending.Id + ".eml"}));
  EXPECT_EQ(qnf::test::ReadWholeFile(path), message.SaveToString());
  ExpectResting();

  ASSERT_EQ(host.Stored.size(), 1u);
  EXPECT_EQ(host.Stored[0].Id, pending.Id);
  // The blank after `\xE9` also ends the escape; a hex digit there would be read as part of it.
  // The name stays in its single-byte form and is not converted to UTF-8.
  EXPECT_EQ(row.From, "Ren\xE9 Seller <rene@spam.example>");
  EXPECT_EQ(row.Subject, "Cheap watches");
  EXPECT_EQ(row.Date, message.Date);
  // Rules out that the two dates above agree merely because both are zero.
  EXPECT_NE(row.Date, 0.0);
  EXPECT_EQ(row.Size, MessageStore::FormatSize(std::filesystem::file_size(path)));
  EXPECT_EQ(row.To, "me@example.org");

  Table &table = store.DbTable();
  table.Open();
  ASSERT_EQ(table.RecordCount(), 1);
  // FindKey searches by the chosen index, so the index is set first. ReadRecord then takes the row
  // the search stopped at, which is why the table is closed only afterwards.
  table.SetIndexName("byStrID");
  ASSERT_TRUE(table.FindKey(pending.Id));
  const StoredMessage record = MessageStore::ReadRecord(table);
  table.Close();
  EXPECT_EQ(record.From, row.From);
  EXPECT_EQ(record.Subject, row.Subject);
  EXPECT_EQ(record.Date, message.Date);  // the value itself, not a text of it
  EXPECT_EQ(record.Size, row.Size);
  EXPECT_EQ(record.To, "me@example.org");
}

// The returned row keeps all 300 characters of the subject, while the stored field holds 245 plus
// "...". Code that needs the full text has to use the row or the file.
TEST_F(MessageStoreTest, RowKeepsLongTextsWhileTheRecordCutsThem) {
  const std::string longSubject(300, 's');
  const MailMessage message = Message("Subject: " + longSubject + "\r\n\r\nbody\r\n");
  qnf::test::RecordingHost host;
  const StoredMessage row = store.CommitSpam(store.PrepareSpam(message), message, "a@b", &host);
  EXPECT_EQ(row.Subject, longSubject);
  EXPECT_EQ(row.From, "");  // no raw From line
  Table &table = store.DbTable();
  table.Open();
  ASSERT_TRUE(table.First());
  EXPECT_EQ(table.AsString("strSubject"), std::string(245, 's') + "...");
  EXPECT_EQ(table.AsString("strFrom"), "");
  table.Close();
}

TEST_F(MessageStoreTest, EveryStoredMessageGetsANewIdentifierAndFile) {
  const MailMessage message = Message(kSpam);
  std::set<std::string> ids;
  for (int i = 0; i < 20; ++i) {
    // A null host is accepted: the message is stored and nobody is told.
    const StoredMessage row = store.CommitSpam(store.PrepareSpam(message), message, "a@b", nullptr);
    EXPECT_TRUE(IsGuidText(row.Id));
    ids.insert(row.Id);
  }
  // A set drops duplicates, so 20 entries mean 20 different identifiers.
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()).size(), 20u);
  EXPECT_EQ(Count("MS150"), 20);
}

TEST_F(MessageStoreTest, AFailedDeletionLeavesNoFile) {
  const MailMessage message = Message(kSpam);
  store.DiscardSpam(store.PrepareSpam(message));
  EXPECT_TRUE(qnf::test::FolderEntries(store.MessageFolder()).empty());
  EXPECT_EQ(Count("MS150"), 0);
}

TEST_F(MessageStoreTest, AnUnwritableFolderFailsBeforeAnythingIsKept) {
  // The failure comes from PrepareSpam, the step before a deletion is sent, so no message can be
  // lost by it. EXPECT_THROW does not end the test, so the folder becomes writable again even if
  // nothing is thrown.
  qnf::test::MakeUnwritable(store.MessageFolder());
  EXPECT_THROW(store.PrepareSpam(Message(kSpam)), qnf::StoreError);
  qnf::test::MakeWritable(store.MessageFolder());
  EXPECT_TRUE(qnf::test::FolderEntries(store.MessageFolder()).empty());
  EXPECT_EQ(Count("MS150"), 0);
}

TEST_F(MessageStoreTest, AFailedAppendKeepsTheFileAndTheRow) {
  const MailMessage message = Message(kSpam);
  store.DbTable().SetDatabaseFolder(folder.Path());
  store.DbTable().SetLockWait(50);
  // Prepared before the other writer takes the database, so that the lock hits CommitSpam alone.
  // The short lock wait set above keeps the failing append from holding up the test.
  const MessageStore::PendingMessage pending = store.PrepareSpam(message);
  Table holder;
  holder.SetDatabaseFolder(folder.Path());
  holder.SetTableName("MS150");
  holder.Open(true);  // another writer holds the database

  qnf::test::RecordingHost host;
  EXPECT_THROW(store.CommitSpam(pending, message, "a@b", &host), TableError);
  holder.Close();
  ExpectResting();
  // The host has its row and the file its final name although the append threw. By then the
  // deletion counts as done, so the copy must not be removed; a named copy without a record is
  // what a later Reconcile can list.
  EXPECT_EQ(host.Stored.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(store.MessageFilePath(pending.Id)));
  EXPECT_EQ(Count("MS150"), 0);
}

// Zero gives an empty text, not "0". The pair 999 and 1000 marks where the first comma appears,
// and 4294967296, which is 2 to the power 32, would come out as zero if the count were narrowed to
// 32 bits.
TEST(MessageStoreSize, FormatsOctetsInGroupsOfThree) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, ""},          {1, "1"},
      {999, "999"},     {1000, "1,000"},
      {102400, "102,400"}, {1234567, "1,234,567"},
      {4294967296ull, "4,294,967,296"}};
  for (const auto &[octets, text] : cases) EXPECT_EQ(MessageStore::FormatSize(octets), text);
}

}  // namespace
