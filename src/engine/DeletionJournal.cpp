#include "engine/DeletionJournal.h"

#include "platform/table/TableSwitch.h"

namespace qnf {

namespace {

DeletionJournal::Entry ReadEntry(const Table &table) {
  return {table.AsString("strID"), table.AsString("strMsgID"), table.AsString("strTo"),
          table.AsString("strState")};
}

}  // namespace

std::vector<FieldDef> DeletionJournal::Fields() {
  return {{"strID", FieldType::String, 45, true},
          {"strMsgID", FieldType::String, 250, false},
          {"strTo", FieldType::String, 250, false},
          {"strState", FieldType::String, 10, true}};
}

std::vector<IndexDef> DeletionJournal::Indexes() {
  return {{"byJournalID", "strID"}, {"byJournalMsgID", "strMsgID"}};
}

void DeletionJournal::Add(const Entry &entry) {
  TableSwitch use(table_, kTable);
  // The entry must outlive a power loss: the deletion it stands for is sent
  // right after.
  table_.SetFullSync(true);
  struct Normal {
    Table &table;
    ~Normal() {
      try {
        table.SetFullSync(false);
      } catch (...) {
      }
    }
  } normal{table_};
  table_.Append({entry.Id, entry.MsgId, entry.To, entry.State});
}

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
    if (entry.MsgId == msgId && entry.State == state) entries.push_back(std::move(entry));
  }
  return entries;
}

void DeletionJournal::SetState(const std::string &id, const std::string &state) {
  TableSwitch use(table_, kTable, true);
  table_.SetIndexName("byJournalID");
  if (!table_.FindKey(id)) return;
  Entry entry = ReadEntry(table_);
  if (entry.State == state) return;
  // The new row first: a failure in between leaves the entry twice rather
  // than not at all (a change made inside the opening is kept on failure).
  entry.State = state;
  table_.Append({entry.Id, entry.MsgId, entry.To, entry.State});
  if (table_.FindKey(id)) table_.Delete();  // the older row comes first
}

void DeletionJournal::Remove(const std::vector<std::string> &ids) {
  if (ids.empty()) return;
  TableSwitch use(table_, kTable, true);
  table_.SetIndexName("byJournalID");
  for (const std::string &id : ids)
    while (table_.FindKey(id)) table_.Delete();
}

}  // namespace qnf
