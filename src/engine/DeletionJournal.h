#pragma once
// The journal of spam messages whose deletion on the server is not known to
// have taken effect, kept in the message store's database beside MS150 and
// MS160 (table "UnconfirmedDeletions").
//
// An entry is written once the copy of a spam message is written, and
// before its deletion is sent; it carries the copy's length and digest
// (CopyRecord), so a copy is known to be whole exactly when its octets match
// them. Neither the entry nor the copy needs to be on the disk yet when the
// deletion is sent, only before it takes effect: a check flushes the copies
// and then the journal (Flush), once for many, before the deletions they
// stand for can take effect (a POP3 deletion at the QUIT that ends the
// session, an IMAP4 one at its STORE). The entry is removed once the server
// has confirmed the deletion. Whatever ends a check early (a crash, a
// dropped connection, a QUIT left unanswered) therefore leaves the entry
// behind, and the store's reconciliation knows from it which copy to finish
// and list. A copy that no entry names, or whose octets do not match its
// entry, was never followed by a deletion that took effect: its message is
// still on the server.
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

#include <functional>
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

  // Appends an entry (committed, not yet flushed to the disk).
  void Add(const Entry &entry);
  // Appends these entries in one transaction, calling `appended` (may be
  // empty) with the index of each once it is appended; on failure (thrown)
  // none of them is journaled.
  void Add(const std::vector<Entry> &entries, const std::function<void(std::size_t)> &appended);
  // Puts every entry and change made so far on the disk, in one flush.
  void Flush();
  // Every entry, oldest first.
  std::vector<Entry> All();
  // The entries in state `state` whose MsgId equals `msgId` exactly.
  std::vector<Entry> Find(const std::string &msgId, const std::string &state);
  // Gives the entry of copy `id` the state `state` and, when `account` is
  // not empty, that account; nothing when it has none.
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
