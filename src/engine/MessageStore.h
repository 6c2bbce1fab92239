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
// PrepareSpam and DiscardSpam, which touch only their own new file (no
// table, no host) and may run on any thread.
//
// Storing an intercepted message takes two steps around its deletion on
// the server, so that a message is never deleted before a copy is safe on
// disk: PrepareSpam writes the message file under a temporary name (flushed
// to the disk); after a successful deletion CommitSpam gives it its name and
// appends its record; after a failed one DiscardSpam removes it.
//
// Failures throw: TableError for the tables, StoreError for the files.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CheckHost.h"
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

  // A message file written and flushed, waiting for its deletion on the
  // server to be known.
  struct PendingMessage {
    std::string Id;        // the new identifier
    std::string TempPath;  // where the message is now
  };

  // `dataFolder` holds the database and "MsgStore/". Nothing is touched yet.
  explicit MessageStore(const std::string &dataFolder);

  const std::string &DataFolder() const { return dataFolder_; }
  std::string MessageFolder() const;
  // "<data folder>/MsgStore/<id>.eml".
  std::string MessageFilePath(const std::string &id) const;

  // The table component, for the main window's own commands (filling the
  // list, deleting a record, emptying). Give it back closed on MS150.
  Table &DbTable() { return table_; }

  // The definitions of the two tables.
  static std::vector<FieldDef> InterceptedFields();
  static std::vector<IndexDef> InterceptedIndexes();
  static std::vector<FieldDef> SeenFields();
  static std::vector<IndexDef> SeenIndexes();
  // Creates MS150 and MS160 when missing; the component then rests on MS150.
  void CreateTables();

  // Whether the Message-Id, cut as RecordSeen stores it, is in MS160
  // (an exact comparison of the whole field). `msgId` is not empty.
  bool LookupSeen(const std::string &msgId);
  // Appends the Message-Id, cut to kTextFieldSize, to MS160.
  void RecordSeen(const std::string &msgId);

  // Writes the message (as the message object saves it) under a new
  // identifier and a temporary name in "MsgStore/", flushed to the disk.
  // Throws StoreError when the file cannot be written; nothing is left then.
  PendingMessage PrepareSpam(const MailMessage &message);
  // The message has been deleted on the server: renames the file to its
  // identifier's name, reads its size, tells `host` (may be null) of the
  // new row and appends the MS150 record. Returns the row: decoded sender
  // and subject uncut, as the list shows them; the record holds them cut.
  // Throws StoreError when the file cannot be renamed (it then stays under
  // its temporary name) and TableError when the record cannot be appended
  // (file and row then stay).
  StoredMessage CommitSpam(const PendingMessage &pending, const MailMessage &message,
                           const std::string &accountAddress, CheckHost *host);
  // The deletion failed: removes the temporary file. Never throws.
  void DiscardSpam(const PendingMessage &pending) noexcept;

  // A new GUID as 36 lower-case characters, 8-4-4-4-12.
  static std::string NewMessageId();
  // Octets as "###,###,###": digits grouped by three with ","; 0 gives "".
  static std::string FormatSize(std::uint64_t octets);
  // The current record of an open MS150 as a list row.
  static StoredMessage ReadRecord(const Table &table);

 private:
  std::string dataFolder_;
  Table table_;
};

}  // namespace qnf
