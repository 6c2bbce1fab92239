#pragma once
// The message store of intercepted and examined mail, in the data folder:
// the table MS150 (one record per intercepted message), one message file
// per record in "MsgStore/" named after its identifier, and the table MS160
// (one record per examined Message-Id), both tables in one database.
//
// Every change to the store goes through this object, the main window's
// commands too (RemoveMessage, Clear): they never open its tables or
// remove its files themselves. It owns the one table component of the main
// window (DbTable), which rests on MS150, closed, between uses; every
// operation here leaves it so, also when it fails. It belongs to the
// user-interface thread: the checking thread reaches it only through
// synchronized calls, except for WritePending and DropPending, which touch
// only their own new file (no table, no host) and FlushCopies, which only
// flushes files: these may run on any thread.
//
// Storing an intercepted message goes around its deletion on the server,
// so that a deletion never takes effect before a whole copy is safe on
// disk, and a copy is listed only once it is known to be whole: BeginSpam
// picks the copy's identifier (or a copy already listed for the same
// message), WritePending writes the message file under a temporary name,
// JournalSpam journals the coming deletion together with the copy's length
// and digest (DeletionJournal). Before the deletion can take effect (for
// many deletions at once where the protocol allows), FlushCopies and then
// FlushJournal put the copies, their folder and the journal on the disk.
// After the deletion CommitSpam gives the file its name and appends its
// record (never before the flush, so that no named copy is ever without
// an entry on the disk), after a refused one DiscardSpam removes it. The
// journal entry stays until the server has confirmed the deletion
// (ConfirmDeletions), which is also when the Message-Id starts to count as
// examined. Reconcile, run before the list is filled at start-up and before
// every account's check, finishes whatever an interrupted check left
// behind; PruneReleased forgets entries whose messages are gone.
//
// Failures throw: TableError for the tables, StoreError for the files.

#include <cstdint>
#include <exception>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CheckHost.h"
#include "engine/CopyRecord.h"
#include "engine/DeletionJournal.h"
#include "platform/table/Table.h"

namespace qnf {

class MailMessage;

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MessageStore {
 public:
  static constexpr char kInterceptedTable[] = "MS150";
  static constexpr char kSeenTable[] = "MS160";
  static constexpr char kMessageFolder[] = "MsgStore";
  static constexpr char kMessageFileExtension[] = ".eml";
  // Ending of a message file written but not yet committed.
  static constexpr char kPendingFileExtension[] = ".tmp";
  // The cut length of strFrom, strSubject and strMsgID.
  static constexpr std::size_t kTextFieldSize = 250;

  // The copy of a spam message on its way into the store.
  struct PendingMessage {
    std::string Id;        // its identifier
    std::string TempPath;  // where WritePending puts it; "" when Reused
    std::string MsgId;     // the Message-Id as MS160 and the journal hold it (cut)
    CopyRecord Copy;       // of the copy's octets
    // The message is already stored, from a check whose deletion of it was
    // not confirmed: that copy and its record serve again.
    bool Reused = false;
  };

  // What Reconcile found.
  struct Reconciliation {
    int Recovered = 0;  // copies listed anew (a record appended)
    int Released = 0;   // unconfirmed deletions: examined again from now on
    int Discarded = 0;  // copies not known to be whole, removed: no deletion followed them
  };

  // What one whole walk of an account's mailbox met, for PruneReleased.
  struct MailboxContents {
    std::set<std::string> MsgIds;   // the Message-Ids, cut as the journal holds them
    // The copies' digests (CopyRecord) of the messages without a Message-Id.
    std::set<std::string> Digests;
    // Every message without a Message-Id was fetched and is in Digests.
    bool AllWithoutIdKnown = true;
  };

  // `dataFolder` holds the database and "MsgStore/". Nothing is touched yet.
  explicit MessageStore(const std::string &dataFolder);

  const std::string &DataFolder() const { return dataFolder_; }
  std::string MessageFolder() const;
  // "<data folder>/MsgStore/<id>.eml".
  std::string MessageFilePath(const std::string &id) const;
  // "<data folder>/MsgStore/<id>.tmp".
  std::string PendingFilePath(const std::string &id) const;

  // The table component itself, for tests that look at the tables. Give it
  // back closed on MS150.
  Table &DbTable() { return table_; }
  DeletionJournal &Journal() { return journal_; }

  // The definitions of the two tables.
  static std::vector<FieldDef> InterceptedFields();
  static std::vector<IndexDef> InterceptedIndexes();
  static std::vector<FieldDef> SeenFields();
  static std::vector<IndexDef> SeenIndexes();
  // Creates MS150, MS160 and the deletion journal when missing (and gives
  // a journal of an older version its new fields); the component then
  // rests on MS150.
  void CreateTables();

  // Interface thread: the main window's list and its commands on stored
  // messages. Each leaves the component closed on MS150, also when it
  // throws TableError.
  //
  // Empties MS150 when it holds more than `limit` records, so that the list
  // starts afresh; the message files and MS160 stay. True when it did.
  bool EmptyRecordsOver(std::int64_t limit);
  // Every MS150 record as a list row, in natural order (oldest first).
  std::vector<StoredMessage> Records();
  // The strTo of the record of `id`: the address of the account that stored
  // it; "" when there is no such record.
  std::string RecordRecipient(const std::string &id);
  // Removes the record of `id` and then its message file. A file that
  // cannot be removed stays, without a word (no record lists it any more).
  // False when there was no record: the file, if any, is left alone then.
  bool RemoveMessage(const std::string &id);
  // Empties the message folder (DeleteFolderFiles: dot entries and folders
  // that are not empty stay; a file that cannot go stays without a word),
  // then MS150. MS160 keeps every examined Message-Id; the journal's
  // entries of the copies gone are dropped by the next Reconcile. When
  // MS150 cannot be emptied the files are gone all the same.
  void Clear();

  // Whether the Message-Id, cut as RecordSeen stores it, is in MS160
  // (an exact comparison of the whole field). `msgId` is not empty.
  bool LookupSeen(const std::string &msgId);
  // Appends the Message-Id, cut to kTextFieldSize, to MS160.
  void RecordSeen(const std::string &msgId);
  // The same for each of these, in one transaction.
  void RecordSeen(const std::vector<std::string> &msgIds);
  // Removes the Message-Id, cut the same way, from MS160: the message is
  // examined again at the next check.
  void ForgetSeen(const std::string &msgId);

  // Interface thread; changes nothing. A spam message is about to be
  // deleted: `text` is its saved form (MailMessage::SaveToString), `copy`
  // that text's record, `msgId` its Message-Id (may be empty). When the
  // same message is stored already from a deletion that was never confirmed
  // (the same Message-Id or, without one, the same octets, and in both
  // cases the same text), that copy is reused; otherwise a new identifier
  // is made and WritePending must write the copy.
  PendingMessage BeginSpam(const std::string &msgId, const std::string &text,
                           const CopyRecord &copy);
  // Any thread: a new copy's identifier and temporary name, for a check
  // that writes the copy (WritePending) before it asks the store whether
  // one is kept already (AdmitSpams).
  PendingMessage NewPending(const std::string &msgId, const CopyRecord &copy) const;
  // Interface thread, after WritePending of each of `written` (from
  // NewPending): BeginSpam's choice and JournalSpam for each, the new
  // entries in one transaction. A copy's octets are read back from its file
  // where the choice needs them (rarely). Where the same message is stored
  // already, its copy is reused (the result says Reused) and the written
  // one is the caller's to drop (DropPending). Throws TableError; the new
  // entries are then not journaled (a reused entry may be: DiscardSpam of
  // the written copy leaves it to the reconciliation).
  std::vector<PendingMessage> AdmitSpams(const std::vector<PendingMessage> &written,
                                         const std::string &account,
                                         const std::string &accountAddress);
  // Any thread (it touches only its own new file). Writes `text` under the
  // temporary name, without waiting for the disk (FlushCopies does);
  // nothing for a reused copy. Throws StoreError; the file is removed then,
  // except by a crash in the middle (Reconcile removes it, as no entry
  // names it).
  void WritePending(const PendingMessage &pending, const std::string &text) const;
  // Interface thread, after WritePending and before the deletion is sent:
  // journals it, with the copy's record (for a reused copy, its entry turns
  // "deleting" again and takes `account`), committed but not yet on the
  // disk. From here on a crash of the program leaves a copy that Reconcile
  // lists. Throws TableError; nothing is journaled then.
  void JournalSpam(const PendingMessage &pending, const std::string &account,
                   const std::string &accountAddress);
  // Any thread: waits until these copies (each under the name it has now)
  // and the message folder are on the disk. Throws StoreError.
  void FlushCopies(const std::vector<PendingMessage> &copies) const;
  // Interface thread, after FlushCopies: puts the journal, and every other
  // commit of the store so far, on the disk. From here on the deletions of
  // the flushed copies may take effect. Throws TableError.
  void FlushJournal();
  // Any thread. Removes the temporary copy of a spam message that was not
  // journaled (so not deleted either); nothing for a reused copy or a file
  // already gone. Throws StoreError when the file cannot be removed.
  void DropPending(const PendingMessage &pending) const;
  // Interface thread: BeginSpam, WritePending and JournalSpam of the
  // message's saved form, the copy dropped again on failure, then
  // FlushCopies and FlushJournal: ready for its deletion.
  PendingMessage PrepareSpam(const MailMessage &message, const std::string &accountAddress = "",
                             const std::string &account = "");
  // The message has been deleted on the server: renames the file to its
  // identifier's name, reads its size, tells `host` (may be null) of the
  // new row and appends the MS150 record. Returns the row: decoded sender
  // and subject uncut, as the list shows them; the record holds them cut.
  // A reused copy is already named and listed: nothing changes and its
  // record's row is returned. Throws StoreError when the file cannot be
  // renamed (it then stays under its temporary name) and TableError when the
  // record cannot be appended (file and row then stay). The journal entry
  // stays in every case.
  StoredMessage CommitSpam(const PendingMessage &pending, const MailMessage &message,
                           const std::string &accountAddress, CheckHost *host);
  // The same, given the row that ListRow made of the message beforehand
  // (its identifier and size are filled in here).
  StoredMessage CommitSpam(const PendingMessage &pending, StoredMessage row, CheckHost *host);
  // CommitSpam of several messages, given their rows, the records appended
  // in one transaction; `before` (may be empty) is called with each index
  // before its message is committed. One failure for each message (null
  // where it was listed), each leaving its message as a failed CommitSpam
  // does.
  std::vector<std::exception_ptr> CommitSpams(const std::vector<PendingMessage> &pending,
                                              std::vector<StoredMessage> rows, CheckHost *host,
                                              const std::function<void(std::size_t)> &before);
  // The list row of `message` as CommitSpam makes it, without identifier
  // and size; any thread.
  static StoredMessage ListRow(const MailMessage &message, const std::string &accountAddress);
  // The deletion was refused: removes the temporary file and the journal
  // entry (a reused copy stays listed, its entry released again).
  void DiscardSpam(const PendingMessage &pending);
  // The server confirmed these deletions: each Message-Id is recorded as
  // examined (MS160), then their journal entries go.
  void ConfirmDeletions(const std::vector<PendingMessage> &deleted);

  // Interface thread, while no check runs. Finishes what an interrupted
  // check left: every journaled copy that is known to be whole (its octets
  // match the journal's record) gets its name and its record (`host`, may
  // be null, is told of each new row), and is put on the disk; a copy that
  // is not, listed or not, and a temporary copy that no entry names, is
  // removed with its record, since its deletion never took effect; every
  // journaled deletion that was never confirmed is released, so its message
  // is examined again. Message files that no check left behind (such as
  // those of records emptied at start-up) stay as they are.
  Reconciliation Reconcile(CheckHost *host);
  // Interface thread, after a walk of the mailbox of the account
  // `account` (address `accountAddress`) that met every message: removes
  // the released entries of that account whose messages it did not meet
  // (an entry of an older version, which names no account, by its
  // address). Returns how many went.
  int PruneReleased(const std::string &account, const std::string &accountAddress,
                    const MailboxContents &met);
  // The log lines of a reconciliation: what it recovered ("" for none),
  // and why it failed.
  static std::string RecoveredLine(const Reconciliation &found);
  static std::string FailedReconcileLine(const std::string &reason);

  // A new GUID as 36 lower-case characters, 8-4-4-4-12.
  static std::string NewMessageId();
  // Octets as "###,###,###": digits grouped by three with ","; 0 gives "".
  static std::string FormatSize(std::uint64_t octets);
  // The current record of an open MS150 as a list row.
  static StoredMessage ReadRecord(const Table &table);

 private:
  // Whether a released entry's copy is the same message as `pending` (its
  // Message-Id, its record and `text`, its octets): `pending` then names
  // that copy, Reused.
  // (`text` null: read from pending's temporary file when needed.)
  bool FindReusable(const std::string *text, PendingMessage &pending);
  bool HasRecord(const std::string &id);
  // Removes every record of `id`; false when there was none.
  bool RemoveRecord(const std::string &id);
  void AppendRecord(const StoredMessage &row);
  // The copy of a journaled deletion named and listed when it is whole;
  // false when it is not (it is removed then) or there is none.
  bool FinishCopy(const DeletionJournal::Entry &entry, CheckHost *host, Reconciliation &result);
  // Removes the file at `path` when there is one; throws StoreError.
  static void RemoveFile(const std::string &path);

  std::string dataFolder_;
  Table table_;
  DeletionJournal journal_{table_};
};

}  // namespace qnf
