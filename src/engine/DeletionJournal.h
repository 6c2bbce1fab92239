#pragma once
// The journal of spam messages whose deletion on the server is not known to
// have taken effect, kept in the message store's database beside MS150 and
// MS160 (table "UnconfirmedDeletions").
//
// An entry is written, flushed to the disk, before a copy of a spam message
// is written and its deletion is sent, and removed once the server has
// confirmed the deletion (a POP3 deletion only takes effect at the QUIT
// that ends the session). Whatever ends a check early (a crash, a dropped
// connection, a QUIT left unanswered) therefore leaves the entry behind,
// and the store's reconciliation knows from it which copy to finish and
// list, and which Message-Id must not keep the message from being examined
// again.
//
// States:
//   "deleting"  the deletion is asked for, or was asked for by a check that
//               ended without its confirmation;
//   "released"  such a check has been reconciled: the copy is listed and
//               the Message-Id no longer counts as examined; the entry is
//               kept so that deleting the same message again reuses the
//               copy instead of listing the message twice.
//
// Works through the store's one table component (switched to the journal
// and back around every call), on the user-interface thread only. Every
// failure throws TableError.

#include <string>
#include <vector>

#include "platform/table/Table.h"

namespace qnf {

class DeletionJournal {
 public:
  static constexpr char kTable[] = "UnconfirmedDeletions";
  static constexpr char kDeleting[] = "deleting";
  static constexpr char kReleased[] = "released";

  struct Entry {
    std::string Id;     // strID of the copy (its file "MsgStore/<id>.eml")
    std::string MsgId;  // the Message-Id as MS160 holds it (cut); may be empty
    std::string To;     // the account's address, strTo of the copy's record
    std::string State;  // kDeleting or kReleased
  };

  explicit DeletionJournal(Table &table) : table_(table) {}

  // The journal's definitions (MessageStore::CreateTables makes it).
  static std::vector<FieldDef> Fields();
  static std::vector<IndexDef> Indexes();

  // Appends an entry, flushed to the disk before this returns.
  void Add(const Entry &entry);
  // Every entry, oldest first.
  std::vector<Entry> All();
  // The entries in state `state` whose MsgId equals `msgId` exactly.
  std::vector<Entry> Find(const std::string &msgId, const std::string &state);
  // Gives the entry of copy `id` the state `state`; nothing when it has none.
  void SetState(const std::string &id, const std::string &state);
  // Removes the entries of these copies, all in one transaction.
  void Remove(const std::vector<std::string> &ids);

 private:
  Table &table_;
};

}  // namespace qnf
