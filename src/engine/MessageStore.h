#pragma once
// The message store of intercepted and examined mail, in the data folder:
// the table MS150 (one record per intercepted message), one message file
// per record in "MsgStore/" named after its identifier, and the table MS160
// (one record per examined Message-Id), both tables in one database.
//
// The object owns the one table component of the main window (DbTable),
// which rests on MS150, closed, between uses; every operation here leaves
// it so, also when it fails. It belongs to the user-interface thread: the
// checking thread reaches it only through synchronized calls, except for
// WritePending, which touches only its own new file (no table, no host)
// and may run on any thread.
//
// Storing an intercepted message goes around its deletion on the server,
// so that a message is never deleted before a copy is safe on disk:
// BeginSpam journals the coming deletion (DeletionJournal), WritePending
// writes the message file under a temporary name (flushed to the disk);
// after a successful deletion CommitSpam gives it its name and appends its
// record, after a refused one DiscardSpam removes it. The journal entry
// stays until the server has confirmed the deletion (ConfirmDeletions).
// Reconcile, run before the list is filled at start-up and before every
// account's check, finishes whatever an interrupted check left behind.
//
// Failures throw: TableError for the tables, StoreError for the files.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CheckHost.h"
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
    // The message is already stored, from a check whose deletion of it was
    // not confirmed: that copy and its record serve again.
    bool Reused = false;
  };

  // What Reconcile found.
  struct Reconciliation {
    int Recovered = 0;  // copies listed anew (a record appended)
    int Released = 0;   // unconfirmed deletions: examined again from now on
  };

  // `dataFolder` holds the database and "MsgStore/". Nothing is touched yet.
  explicit MessageStore(const std::string &dataFolder);

  const std::string &DataFolder() const { return dataFolder_; }
  std::string MessageFolder() const;
  // "<data folder>/MsgStore/<id>.eml".
  std::string MessageFilePath(const std::string &id) const;
  // "<data folder>/MsgStore/<id>.tmp".
  std::string PendingFilePath(const std::string &id) const;

  // The table component, for the main window's own commands (filling the
  // list, deleting a record, emptying). Give it back closed on MS150.
  Table &DbTable() { return table_; }
  DeletionJournal &Journal() { return journal_; }

  // The definitions of the two tables.
  static std::vector<FieldDef> InterceptedFields();
  static std::vector<IndexDef> InterceptedIndexes();
  static std::vector<FieldDef> SeenFields();
  static std::vector<IndexDef> SeenIndexes();
  // Creates MS150, MS160 and the deletion journal when missing; the
  // component then rests on MS150.
  void CreateTables();

  // Whether the Message-Id, cut as RecordSeen stores it, is in MS160
  // (an exact comparison of the whole field). `msgId` is not empty.
  bool LookupSeen(const std::string &msgId);
  // Appends the Message-Id, cut to kTextFieldSize, to MS160.
  void RecordSeen(const std::string &msgId);
  // Removes the Message-Id, cut the same way, from MS160: the message is
  // examined again at the next check.
  void ForgetSeen(const std::string &msgId);

  // Interface thread. A spam message is about to be deleted: `text` is its
  // saved form (MailMessage::SaveToString), `msgId` its Message-Id (may be
  // empty), `accountAddress` the account's ADDRESS. When the same message
  // is stored already from a deletion that was never confirmed, that copy
  // is reused; otherwise a new identifier is journaled (flushed to the
  // disk) and WritePending must write the copy.
  PendingMessage BeginSpam(const std::string &msgId, const std::string &accountAddress,
                           const std::string &text);
  // Any thread (it touches only its own new file). Writes `text` under the
  // temporary name and flushes the file and the folder to the disk; nothing
  // for a reused copy. Throws StoreError; nothing is left then.
  void WritePending(const PendingMessage &pending, const std::string &text) const;
  // Interface thread: BeginSpam and WritePending of the message's saved form.
  PendingMessage PrepareSpam(const MailMessage &message, const std::string &accountAddress = "");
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
  // The deletion was refused: removes the temporary file and the journal
  // entry (a reused copy stays listed, its entry as it was).
  void DiscardSpam(const PendingMessage &pending);
  // The copy could not be written, so nothing was deleted: the journal
  // entry goes and the Message-Id no longer counts as examined.
  void AbandonSpam(const PendingMessage &pending, const std::string &msgId);
  // The server confirmed these deletions: their journal entries go.
  void ConfirmDeletions(const std::vector<std::string> &ids);

  // Interface thread, while no check runs. Finishes what an interrupted
  // check left: every temporary copy becomes a message file, every copy
  // whose record is missing gets one (`host`, may be null, is told of each
  // new row), and every journaled deletion that was never confirmed no
  // longer counts its Message-Id as examined. Message files that no check
  // left behind (such as those of records emptied at start-up) stay as
  // they are.
  Reconciliation Reconcile(CheckHost *host);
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
  bool HasRecord(const std::string &id);
  void AppendRecord(const StoredMessage &row);
  // The copy `id` named and listed: false when there is no copy.
  bool FinishCopy(const std::string &id, const std::string &to, CheckHost *host,
                  Reconciliation &result);

  std::string dataFolder_;
  Table table_;
  DeletionJournal journal_{table_};
};

}  // namespace qnf
