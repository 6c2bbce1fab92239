// What the message store finishes of an interrupted check: each state that a
// crash or a lost session can leave a spam message's copy in, what one
// reconciliation makes of it (a copy is listed only when its octets match
// the journal's record of them), how a second deletion of the same message
// uses the copy already listed, when a Message-Id starts to count as
// examined, which released entries a whole walk of the mailbox forgets, and
// a journal of an older version.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdio.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CheckTestSupport.h"
#include "engine/CopyRecord.h"
#include "engine/DeletionJournal.h"
#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"

namespace {

using qnf::CopyRecord;
using qnf::DeletionJournal;
using qnf::MailMessage;
using qnf::MessageStore;
using qnf::StoredMessage;
using qnf::Table;

const char kMsgId[] = "<offer-1@spam.example>";
const char kAddress[] = "me@example.org";
const char kAccount[] = "Home";

std::string Raw(const std::string &subject = "Cheap watches", const std::string &msgId = kMsgId) {
  std::string raw = "From: Seller <deals@spam.example>\r\nTo: me@example.org\r\nSubject: " +
                    subject + "\r\nDate: Tue, 02 Jan 2024 10:30:00 +0000\r\n";
  if (!msgId.empty()) raw += "Message-Id: " + msgId + "\r\n";
  return raw + "\r\nBuy now, while the offer lasts.\r\n";
}

MailMessage Message(const std::string &raw = Raw()) {
  MailMessage message;
  message.LoadMessage(raw);
  return message;
}

// The copy of `message` picked and written, not yet journaled: a check
// between its copy's flush and its journal entry.
MessageStore::PendingMessage Written(MessageStore &store, const MailMessage &message) {
  const std::string text = message.SaveToString();
  const MessageStore::PendingMessage pending =
      store.BeginSpam(message.MsgId, text, CopyRecord::Of(text));
  store.WritePending(pending, text);
  return pending;
}

// Deleted on the server and listed, the deletion not yet confirmed: its
// identifier.
std::string Listed(MessageStore &store, const MailMessage &message) {
  return store.CommitSpam(store.PrepareSpam(message, kAddress, kAccount), message, kAddress, nullptr)
      .Id;
}

// Deleted on the server and listed; the session then ended unconfirmed.
std::string ListedAndReleased(MessageStore &store, const MailMessage &message) {
  const std::string id = Listed(store, message);
  store.Reconcile(nullptr);
  return id;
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
  int Recovered;           // records appended by the reconciliation
  int Released;            // deletions that count as unconfirmed
  int Discarded;           // copies removed as not known to be whole
  bool Listed;             // a file and a record afterwards
  bool SeenAfter;          // the Message-Id counts as examined afterwards
  const char *StateAfter;  // the journal entry's state afterwards, "" for none
};
void PrintTo(const Leftover &l, std::ostream *os) { *os << l.Name; }

std::vector<Leftover> Leftovers() {
  // Cuts the temporary copy of `pending` to `keep` of its octets, as a
  // crash in the middle of its write leaves it.
  auto cut = [](const MessageStore::PendingMessage &pending, std::size_t keep) {
    const std::string whole = qnf::test::ReadWholeFile(pending.TempPath);
    qnf::test::WriteWholeFile(pending.TempPath, whole.substr(0, keep));
  };
  return {
      // Killed inside the copy's write: nothing was journaled, nothing sent.
      {"EmptyCopyBeforeItsJournalEntry",
       [cut](MessageStore &s) {
         cut(Written(s, Message()), 0);
         return std::string();
       },
       0, 0, 1, false, false, ""},
      {"HalfACopyBeforeItsJournalEntry",
       [cut](MessageStore &s) {
         const auto pending = Written(s, Message());
         cut(pending, Message().SaveToString().size() / 2);
         return std::string();
       },
       0, 0, 1, false, false, ""},
      // Killed after the copy's flush, before its journal entry: whole, but
      // no deletion followed it.
      {"WholeCopyBeforeItsJournalEntry",
       [](MessageStore &s) {
         Written(s, Message());
         return std::string();
       },
       0, 0, 1, false, false, ""},
      // Killed after the journal entry, whether or not the deletion went.
      {"JournaledCopyOnly",
       [](MessageStore &s) { return s.PrepareSpam(Message(), kAddress, kAccount).Id; }, 1, 1, 0,
       true, false, DeletionJournal::kReleased},
      // Killed between the naming and the record (or the append failed).
      {"NamedCopyWithoutRecord",
       [](MessageStore &s) {
         const auto pending = s.PrepareSpam(Message(), kAddress, kAccount);
         ::rename(pending.TempPath.c_str(), s.MessageFilePath(pending.Id).c_str());
         return pending.Id;
       },
       1, 1, 0, true, false, DeletionJournal::kReleased},
      // Stored and listed, but the session never confirmed the deletion.
      {"ListedButUnconfirmed", [](MessageStore &s) { return Listed(s, Message()); },
       0, 1, 0, true, false, DeletionJournal::kReleased},
      // A journaled copy whose octets are not those recorded (the disk lost
      // the end of it): not listed, and its message is examined again.
      {"JournaledCopyCutShort",
       [cut](MessageStore &s) {
         const auto pending = s.PrepareSpam(Message(), kAddress, kAccount);
         cut(pending, Message().SaveToString().size() - 3);
         return std::string();
       },
       0, 1, 1, false, false, ""},
      // A system crash before the barrier's flush can leave a copy named
      // and listed (neither waits for the disk) but cut short, emptied or
      // gone, or listed while its naming is lost: its deletion never took
      // effect, so a copy not whole goes with its record, and a whole one
      // is named again.
      {"ListedCopyCutShort",
       [](MessageStore &s) {
         const std::string path = s.MessageFilePath(Listed(s, Message()));
         const std::string whole = qnf::test::ReadWholeFile(path);
         qnf::test::WriteWholeFile(path, whole.substr(0, whole.size() / 2));
         return std::string();
       },
       0, 1, 1, false, false, ""},
      {"ListedCopyEmpty",
       [](MessageStore &s) {
         qnf::test::WriteWholeFile(s.MessageFilePath(Listed(s, Message())), "");
         return std::string();
       },
       0, 1, 1, false, false, ""},
      {"ListedCopyGone",
       [](MessageStore &s) {
         std::filesystem::remove(s.MessageFilePath(Listed(s, Message())));
         return std::string();
       },
       0, 1, 1, false, false, ""},
      {"ListedCopyUnderItsTemporaryName",
       [](MessageStore &s) {
         const MailMessage message = Message();
         const auto pending = s.PrepareSpam(message, kAddress, kAccount);
         const std::string id = s.CommitSpam(pending, message, kAddress, nullptr).Id;
         ::rename(s.MessageFilePath(id).c_str(), pending.TempPath.c_str());
         return id;
       },
       0, 1, 0, true, false, DeletionJournal::kReleased},
      // A journal entry whose copy is gone.
      {"JournalEntryWithoutCopy",
       [](MessageStore &s) {
         const auto pending = s.PrepareSpam(Message(), kAddress, kAccount);
         std::filesystem::remove(pending.TempPath);
         return std::string();
       },
       0, 1, 0, false, false, ""},
      // The server confirmed, the Message-Id is recorded, and the crash came
      // before the entry went: listed, examined again (it is gone anyway).
      {"ConfirmedButTheEntryLeft",
       [](MessageStore &s) {
         const std::string id = Listed(s, Message());
         s.RecordSeen(kMsgId);
         return id;
       },
       0, 1, 0, true, false, DeletionJournal::kReleased},
      // A confirmed deletion: nothing to do.
      {"Confirmed",
       [](MessageStore &s) {
         const MailMessage message = Message();
         const auto pending = s.PrepareSpam(message, kAddress, kAccount);
         const std::string id = s.CommitSpam(pending, message, kAddress, nullptr).Id;
         s.ConfirmDeletions({pending});
         return id;
       },
       0, 0, 0, true, true, ""},
      // The file of a record emptied at start-up: no check left it.
      {"FileOfAnEmptiedRecord",
       [](MessageStore &s) {
         const std::string id = MessageStore::NewMessageId();
         qnf::test::WriteWholeFile(s.MessageFilePath(id), Message().SaveToString());
         return std::string();
       },
       0, 0, 0, false, false, ""},
  };
}

class LeftoverTest : public StoreReconcileTest, public ::testing::WithParamInterface<Leftover> {};

TEST_P(LeftoverTest, OneReconciliationListsOnlyAWholeCopyAndReleasesTheMessage) {
  const Leftover &leftover = GetParam();
  const std::string id = leftover.Make(store);

  qnf::test::RecordingHost host;
  const MessageStore::Reconciliation found = store.Reconcile(&host);
  ExpectResting();
  EXPECT_EQ(found.Recovered, leftover.Recovered);
  EXPECT_EQ(found.Released, leftover.Released);
  EXPECT_EQ(found.Discarded, leftover.Discarded);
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
    EXPECT_EQ(records[0].To, kAddress);
    EXPECT_EQ(qnf::test::ReadWholeFile(store.MessageFilePath(id)), Message().SaveToString());
    EXPECT_EQ(Files(), (std::vector<std::string>{id + ".eml"}));
    if (leftover.Recovered) {
      EXPECT_EQ(host.Stored[0].Id, id);
    }
  } else {
    EXPECT_TRUE(records.empty());
    // Nothing of a copy that is not listed stays behind (the emptied
    // record's file is no copy of a check).
    for (const std::string &file : Files())
      EXPECT_EQ(std::string(leftover.Name), "FileOfAnEmptiedRecord") << file;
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
  EXPECT_EQ(again.Discarded, 0);
  EXPECT_EQ(Records().size(), records.size());
}

INSTANTIATE_TEST_SUITE_P(States, LeftoverTest, ::testing::ValuesIn(Leftovers()),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(StoreReconcileTest, DeletingTheSameMessageAgainUsesTheListedCopy) {
  const MailMessage message = Message();
  const std::string id = ListedAndReleased(store, message);

  // The next check meets the same message: no second copy, no second row.
  const std::string text = message.SaveToString();
  const MessageStore::PendingMessage again = store.BeginSpam(kMsgId, text, CopyRecord::Of(text));
  EXPECT_TRUE(again.Reused);
  EXPECT_EQ(again.Id, id);
  store.WritePending(again, text);
  store.JournalSpam(again, kAccount, kAddress);
  qnf::test::RecordingHost host;
  EXPECT_EQ(store.CommitSpam(again, message, kAddress, &host).Id, id);
  EXPECT_TRUE(host.Stored.empty());
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(Files(), (std::vector<std::string>{id + ".eml"}));
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, std::string>>{
                           {id, DeletionJournal::kDeleting}}));
  store.ConfirmDeletions({again});
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(store.LookupSeen(kMsgId));
  ExpectResting();
}

// Without a Message-Id the octets are all there is: the same message
// reuses its copy, another one (one word changed) gets its own.
// The same as a check journals its copies now, many at once at the
// barrier: the copy written first is dropped for the one already listed,
// the others are journaled, all in one call; and a message not seen before
// whose Message-Id an entry shares, but not its octets, keeps its own.
TEST_F(StoreReconcileTest, CopiesJournaledTogetherReuseTheListedOne) {
  const MailMessage message = Message();
  const std::string id = ListedAndReleased(store, message);
  std::vector<MessageStore::PendingMessage> written;
  for (const MailMessage &m : {message, Message(Raw("Other offer")), Message(Raw("New", "<new@x>"))}) {
    const std::string text = m.SaveToString();
    written.push_back(store.NewPending(m.MsgId, CopyRecord::Of(text)));
    store.WritePending(written.back(), text);
  }
  const std::vector<MessageStore::PendingMessage> admitted =
      store.AdmitSpams(written, kAccount, kAddress);
  ASSERT_EQ(admitted.size(), 3u);
  EXPECT_TRUE(admitted[0].Reused);
  EXPECT_EQ(admitted[0].Id, id);
  EXPECT_FALSE(admitted[1].Reused);
  EXPECT_FALSE(admitted[2].Reused);
  store.DropPending(written[0]);
  const auto journal = Journal();
  ASSERT_EQ(journal.size(), 3u);
  for (const auto &entry : journal) EXPECT_EQ(entry.second, DeletionJournal::kDeleting);
  // A crash now: the next start lists the two new copies, and the old one
  // once.
  store.Reconcile(nullptr);
  EXPECT_EQ(Records().size(), 3u);
  EXPECT_EQ(Files().size(), 3u);
  ExpectResting();
}

TEST_F(StoreReconcileTest, AMessageWithoutIdIsKnownByItsOctets) {
  const MailMessage message = Message(Raw("Cheap watches", ""));
  const std::string id = ListedAndReleased(store, message);
  const std::string text = message.SaveToString();
  const MessageStore::PendingMessage same = store.BeginSpam("", text, CopyRecord::Of(text));
  EXPECT_TRUE(same.Reused);
  EXPECT_EQ(same.Id, id);

  const std::string other = Message(Raw("Cheap watchez", "")).SaveToString();
  ASSERT_EQ(other.size(), text.size());
  const MessageStore::PendingMessage fresh = store.BeginSpam("", other, CopyRecord::Of(other));
  EXPECT_FALSE(fresh.Reused);
  EXPECT_NE(fresh.Id, id);
}

TEST_F(StoreReconcileTest, AnotherMessageWithTheSameIdGetsACopyOfItsOwn) {
  const std::string id = ListedAndReleased(store, Message());
  const MailMessage other = Message(Raw("Another offer"));
  const MessageStore::PendingMessage pending = store.PrepareSpam(other, kAddress, kAccount);
  EXPECT_FALSE(pending.Reused);
  EXPECT_NE(pending.Id, id);
  store.CommitSpam(pending, other, kAddress, nullptr);
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(StoreReconcileTest, ARefusedSecondDeletionLeavesTheCopyListedAndReleased) {
  const MailMessage message = Message();
  const std::string id = ListedAndReleased(store, message);
  const MessageStore::PendingMessage again = store.PrepareSpam(message, kAddress, kAccount);
  ASSERT_TRUE(again.Reused);
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, std::string>>{
                           {id, DeletionJournal::kDeleting}}));
  store.DiscardSpam(again);
  EXPECT_EQ(Files(), (std::vector<std::string>{id + ".eml"}));
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, std::string>>{
                           {id, DeletionJournal::kReleased}}));
}

TEST_F(StoreReconcileTest, ACopyTheUserDeletedIsForgottenByTheJournal) {
  const MailMessage message = Message();
  const std::string id = ListedAndReleased(store, message);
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
  const std::string text = message.SaveToString();
  EXPECT_FALSE(store.BeginSpam(kMsgId, text, CopyRecord::Of(text)).Reused);
}

// Nothing is recorded, journaled or left before the deletion could be sent.
TEST_F(StoreReconcileTest, ACopyThatCannotBeWrittenLeavesNothing) {
  const std::string text = Message().SaveToString();
  const MessageStore::PendingMessage pending = store.BeginSpam(kMsgId, text, CopyRecord::Of(text));
  qnf::test::MakeUnwritable(store.MessageFolder());
  EXPECT_THROW(store.WritePending(pending, text), qnf::StoreError);
  qnf::test::MakeWritable(store.MessageFolder());
  store.DropPending(pending);
  EXPECT_FALSE(store.LookupSeen(kMsgId));
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(Files().empty());
}

TEST_F(StoreReconcileTest, AMessageIdCountsAsExaminedOnceItsDeletionIsConfirmed) {
  const MailMessage message = Message();
  const MessageStore::PendingMessage pending = store.PrepareSpam(message, kAddress, kAccount);
  store.CommitSpam(pending, message, kAddress, nullptr);
  EXPECT_FALSE(store.LookupSeen(kMsgId));
  const auto entries = store.Journal().All();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Account, kAccount);
  EXPECT_EQ(entries[0].Copy, CopyRecord::Of(message.SaveToString()));
  store.ConfirmDeletions({pending});
  EXPECT_TRUE(store.LookupSeen(kMsgId));
  EXPECT_TRUE(Journal().empty());
}

// Released entries of the account, against what a whole walk met.
struct PruneCase {
  const char *Name;
  bool WithId;         // the released message has a Message-Id
  bool Met;            // the walk met it (its Message-Id, or its octets)
  bool OtherUnknown;   // a message without a Message-Id was not fetched
  const char *Account; // whose walk it is
  bool Pruned;
};
void PrintTo(const PruneCase &c, std::ostream *os) { *os << c.Name; }

class PruneTest : public StoreReconcileTest, public ::testing::WithParamInterface<PruneCase> {};

TEST_P(PruneTest, AWholeWalkForgetsTheReleasedEntriesItNoLongerMeets) {
  const PruneCase &c = GetParam();
  const MailMessage message = Message(Raw("Cheap watches", c.WithId ? kMsgId : ""));
  const std::string id = ListedAndReleased(store, message);
  // An entry of this account still deleting is never touched.
  const MailMessage current = Message(Raw("Now", "<now@spam.example>"));
  const std::string deleting =
      store.CommitSpam(store.PrepareSpam(current, kAddress, kAccount), current, kAddress, nullptr).Id;

  MessageStore::MailboxContents met;
  met.MsgIds.insert("<ham@work.example>");
  if (c.Met && c.WithId) met.MsgIds.insert(kMsgId);
  if (c.Met && !c.WithId) met.Digests.insert(CopyRecord::Of(message.SaveToString()).Digest);
  met.AllWithoutIdKnown = !c.OtherUnknown;
  EXPECT_EQ(store.PruneReleased(c.Account, kAddress, met), c.Pruned ? 1 : 0);
  std::vector<std::pair<std::string, std::string>> left = {{deleting, DeletionJournal::kDeleting}};
  if (!c.Pruned) left.insert(left.begin(), {id, DeletionJournal::kReleased});
  EXPECT_EQ(Journal(), left);
  EXPECT_EQ(Records().size(), 2u);  // the copies stay listed
  ExpectResting();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PruneTest,
    ::testing::Values(PruneCase{"GoneWithId", true, false, false, kAccount, true},
                      PruneCase{"StillThereWithId", true, true, false, kAccount, false},
                      PruneCase{"GoneWithIdWhileAnotherIsUnknown", true, false, true, kAccount, true},
                      PruneCase{"GoneWithoutId", false, false, false, kAccount, true},
                      PruneCase{"StillThereWithoutId", false, true, false, kAccount, false},
                      PruneCase{"WithoutIdWhileAnotherIsUnknown", false, false, true, kAccount, false},
                      PruneCase{"AnotherAccountsWalk", true, false, false, "Work", false}),
    [](const auto &info) { return std::string(info.param.Name); });

// A journal made before the copy's record was kept: its fields are added,
// its entries read with no record (and an account by address only), and
// new entries carry the record.
TEST_F(StoreReconcileTest, AnOlderJournalGetsItsNewFields) {
  qnf::test::TempDir older{"qnf-older"};
  std::filesystem::create_directory(older.Path() + "/MsgStore");
  {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((older.Path() + "/" + Table::kDatabaseFileName).c_str(), &db), SQLITE_OK);
    const char *sql =
        "CREATE TABLE \"UnconfirmedDeletions\" (\"strID\" VARCHAR(45) NOT NULL, \"strMsgID\" "
        "VARCHAR(250), \"strTo\" VARCHAR(250), \"strState\" VARCHAR(10) NOT NULL);"
        "CREATE INDEX \"byJournalID\" ON \"UnconfirmedDeletions\" (\"strID\");"
        "CREATE INDEX \"byJournalMsgID\" ON \"UnconfirmedDeletions\" (\"strMsgID\");"
        "INSERT INTO \"UnconfirmedDeletions\" VALUES ('old-id', '<old@spam.example>', "
        "'me@example.org', 'released');";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  MessageStore upgraded(older.Path());
  upgraded.CreateTables();
  upgraded.CreateTables();  // a second opening finds nothing missing
  std::vector<DeletionJournal::Entry> entries = upgraded.Journal().All();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Id, "old-id");
  EXPECT_EQ(entries[0].Account, "");
  EXPECT_FALSE(entries[0].Copy.Known());

  const MailMessage message = Message();
  const MessageStore::PendingMessage pending = upgraded.PrepareSpam(message, kAddress, kAccount);
  entries = upgraded.Journal().All();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Copy, CopyRecord::Of(message.SaveToString()));
  // The older entry is pruned by the account's address.
  MessageStore::MailboxContents met;
  EXPECT_EQ(upgraded.PruneReleased(kAccount, kAddress, met), 1);
  EXPECT_EQ(upgraded.Journal().All().size(), 1u);
  EXPECT_EQ(upgraded.DbTable().TableName(), "MS150");
}

TEST(CopyRecord, MatchesOnlyTheOctetsItWasMadeOf) {
  const CopyRecord record = CopyRecord::Of("Subject: x\r\n\r\nbody\r\n");
  EXPECT_EQ(record.Length, 20u);
  EXPECT_EQ(record.Digest.size(), 64u);
  EXPECT_TRUE(record.Matches("Subject: x\r\n\r\nbody\r\n"));
  EXPECT_FALSE(record.Matches("Subject: x\r\n\r\nbodY\r\n"));
  EXPECT_FALSE(record.Matches("Subject: x\r\n\r\nbody"));
  EXPECT_FALSE(record.Matches(""));
  EXPECT_FALSE(CopyRecord().Matches(""));  // an unknown record matches nothing
  EXPECT_EQ(CopyRecord::FromText(record.LengthText(), record.Digest), record);
  for (const auto &[length, digest] : std::vector<std::pair<std::string, std::string>>{
           {"", record.Digest}, {"20x", record.Digest}, {"-20", record.Digest},
           {"20", record.Digest.substr(1)}, {"20", std::string(64, 'G')}})
    EXPECT_FALSE(CopyRecord::FromText(length, digest).Known()) << length << " " << digest;
}

}  // namespace
