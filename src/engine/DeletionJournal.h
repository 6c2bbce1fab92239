#pragma once
// The journal of spam messages whose deletion on the server is not known to
// have taken effect, kept in the message store's database beside MS150 and
// MS160 (table "UnconfirmedDeletions").
//
// An entry is written, flushed to the disk, once the copy of a spam message
// is on the disk and before its deletion is sent; it carries the copy's
// length and digest (CopyRecord), so a copy is known to be whole exactly
// when its octets match them. It is removed once the server has confirmed
// the deletion (a POP3 deletion only takes effect at the QUIT that ends the
// session). Whatever ends a check early (a crash, a dropped connection, a
// QUIT left unanswered) therefore leaves the entry behind, and the store's
// reconciliation knows from it which copy to finish and list. A copy that
// no entry names, or whose octets do not match its entry, was never
// followed by a deletion: its message is still on the server.
//
// States:
//   "deleting"  the deletion is asked for, or was asked for by a check that
//               ended without its confirmation;
//   "released"  such a check has been reconciled: the copy is listed and
//               the Message-Id does not count as examined; the entry is
//               kept so that deleting the same message again reuses the
//               copy instead of listing the message twice, until a whole
//               check of its account no longer meets the message.
//
// Works through the store's one table component (switched to the journal
// and back around every call), on the user-interface thread only. Every
// failure throws TableError.

#include <string>
#include <vector>

#include "engine/CopyRecord.h"
#include "platform/table/Table.h"

namespace qnf {

class DeletionJournal {
 public:
  static constexpr char kTable[] = "UnconfirmedDeletions";
  static constexpr char kDeleting[] = "deleting";
  static constexpr char kReleased[] = "released";

  struct Entry {
    std::string Id;       // strID of the copy (its file "MsgStore/<id>.eml")
    std::string MsgId;    // the Message-Id as MS160 holds it (cut); may be empty
    std::string To;       // the account's address, strTo of the copy's record
    std::string State;    // kDeleting or kReleased
    std::string Account;  // the account's DESCRIPTION; "" in an older entry
    CopyRecord Copy;      // unknown in an entry of an older version
  };

  explicit DeletionJournal(Table &table) : table_(table) {}

  // The journal's definitions (MessageStore::CreateTables makes it).
  static std::vector<FieldDef> Fields();
  static std::vector<IndexDef> Indexes();
  // Adds the fields that a journal made by an older version lacks; its
  // entries get none. The component must rest closed.
  void AddMissingFields();

  // Appends an entry, flushed to the disk before this returns.
  void Add(const Entry &entry);
  // Every entry, oldest first.
  std::vector<Entry> All();
  // The entries in state `state` whose MsgId equals `msgId` exactly.
  std::vector<Entry> Find(const std::string &msgId, const std::string &state);
  // Gives the entry of copy `id` the state `state` and, when `account` is
  // not empty, that account (flushed to the disk); nothing when it has none.
  void SetState(const std::string &id, const std::string &state,
                const std::string &account = std::string());
  // Removes the entries of these copies, all in one transaction.
  void Remove(const std::vector<std::string> &ids);

 private:
  // Appends `entry` to the journal, which is open.
  void Append(const Entry &entry);

  Table &table_;
};

}  // namespace qnf
