/*
 * Keeps the journal's rows in the store's shared table component; each call that reads or changes
 * entries reaches them through its own TableSwitch on kTable. Rows become entries in ReadEntry and
 * entries become rows in Append, both tied to the layout in Fields(). Changes that must hold
 * together pass true to TableSwitch and end in Commit, while Flush is a separate step left to the
 * caller.
 */
#include "engine/DeletionJournal.h"

#include "platform/table/TableSwitch.h"

namespace qnf {

namespace {

DeletionJournal::Entry ReadEntry(const Table &table) {
  DeletionJournal::Entry entry{table.AsString("strID"), table.AsString("strMsgID"),
                               table.AsString("strTo"), table.AsString("strState"),
                               table.AsString("strAccount"), CopyRecord()};
  entry.Copy = CopyRecord::FromText(table.AsString("strLength"), table.AsString("strDigest"));
  return entry;
}

}  // namespace

std::vector<FieldDef> DeletionJournal::Fields() {
  return {{"strID", FieldType::String, 45, true},      {"strMsgID", FieldType::String, 250, false},
          {"strTo", FieldType::String, 250, false},    {"strState", FieldType::String, 10, true},
          {"strAccount", FieldType::String, 250, false}, {"strLength", FieldType::String, 20, false},
          {"strDigest", FieldType::String, 64, false}};
}

std::vector<IndexDef> DeletionJournal::Indexes() {
  return {{"byJournalID", "strID"}, {"byJournalMsgID", "strMsgID"}};
}

void DeletionJournal::AddMissingFields() {
  std::vector<FieldDef> missing;
  {
    TableSwitch use(table_, kTable);
    for (const FieldDef &field : Fields()) {
      bool found = false;
      for (const FieldDef &stored : table_.FieldDefs) found = found || stored.Name == field.Name;
      if (!found) missing.push_back(field);
    }
  }
  if (missing.empty()) return;
  // A copy, because SetTableName below changes the component's name. It is declared before back,
  // which holds a reference to it and still needs it when the function is left.
  const std::string rest = table_.TableName();
  struct Back {
    Table &table;
    const std::string &name;
    ~Back() {
      // An exception that leaves a destructor ends the program, so a failed switch back is
      // swallowed here.
      try {
        table.SetTableName(name);
      } catch (const TableError &) {
      }
    }
  } back{table_, rest};
  table_.SetTableName(kTable);
  for (const FieldDef &field : missing) table_.AddField(field);
}

void DeletionJournal::Append(const Entry &entry) {
  // The values carry no field names, so their order must stay that of Fields().
  table_.Append({entry.Id, entry.MsgId, entry.To, entry.State, entry.Account,
                 entry.Copy.LengthText(), entry.Copy.Digest});
}

void DeletionJournal::Add(const Entry &entry) {
  TableSwitch use(table_, kTable);
  Append(entry);
}

void DeletionJournal::Add(const std::vector<Entry> &entries,
                          const std::function<void(std::size_t)> &appended) {
  if (entries.empty()) return;
  TableSwitch use(table_, kTable, true);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Append(entries[i]);
    // Runs before Commit, so the callback must not take the entry as kept yet; an exception thrown
    // by it also leaves without Commit.
    if (appended) appended(i);
  }
  use.Commit();
}

void DeletionJournal::Flush() { table_.FlushToDisk(); }

std::vector<DeletionJournal::Entry> DeletionJournal::All() {
  TableSwitch use(table_, kTable);
  std::vector<Entry> entries;
  for (bool more = table_.First(); more; more = table_.Next()) entries.push_back(ReadEntry(table_));
  return entries;
}

std::vector<DeletionJournal::Entry> DeletionJournal::Find(const std::string &msgId,
                                                          const std::string &state) {
  TableSwitch use(table_, kTable);
  table_.SetIndexName("byJournalMsgID");
  std::vector<Entry> entries;
  if (!table_.FindKey(msgId)) return entries;
  // FindKey stops at the first match; the rest follow in natural order.
  for (bool more = true; more; more = table_.Next()) {
    Entry entry = ReadEntry(table_);
    // The scan runs on to the end of the table, so rows of other messages turn up as well and are
    // dropped here, as are rows of this message in another state.
    if (entry.MsgId == msgId && entry.State == state) entries.push_back(std::move(entry));
  }
  return entries;
}

void DeletionJournal::SetState(const std::string &id, const std::string &state,
                               const std::string &account) {
  TableSwitch use(table_, kTable, true);
  table_.SetIndexName("byJournalID");
  if (!table_.FindKey(id)) return;
  Entry entry = ReadEntry(table_);
  // Nothing would change, so no second row is written; an empty account counts as no change of
  // account.
  if (entry.State == state && (account.empty() || entry.Account == account)) return;
  // The new row first: a failure in between leaves the entry twice rather
  // than not at all (a change made inside the opening is kept on failure).
  entry.State = state;
  if (!account.empty()) entry.Account = account;
  Append(entry);
  if (table_.FindKey(id)) table_.Delete();  // the older row comes first
  use.Commit();
}

void DeletionJournal::Remove(const std::vector<std::string> &ids) {
  if (ids.empty()) return;
  TableSwitch use(table_, kTable, true);
  table_.SetIndexName("byJournalID");
  // An id can have two rows when SetState was cut short between its append and its delete, hence
  // the search is repeated until none is left.
  for (const std::string &id : ids)
    while (table_.FindKey(id)) table_.Delete();
  use.Commit();
}

}  // namespace qnf
