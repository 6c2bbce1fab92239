#pragma once
// Lends the one table component to another table for a while: closes it,
// switches it to `name` and opens it; on leaving the scope, whatever
// happened, it clears the index, closes the table and switches back to the
// table it rested on. The main window's commands thus always find the
// component closed on the table they expect.

#include <string>

#include "platform/table/Table.h"

namespace qnf {

class TableSwitch {
 public:
  // Throws TableError when the table cannot be opened; the component is
  // back on its own table then.
  TableSwitch(Table &table, const std::string &name, bool exclusive = false)
      : table_(table), remembered_(table.TableName()) {
    table_.Close();
    table_.SetTableName(name);
    try {
      table_.Open(exclusive);
    } catch (...) {
      Restore();
      throw;
    }
  }
  ~TableSwitch() { Restore(); }
  // Commits the changes of an exclusive opening; throws TableError when
  // they cannot be (see Table::Commit). Without it, leaving the scope
  // commits them and a failure goes unseen.
  void Commit() { table_.Commit(); }
  TableSwitch(const TableSwitch &) = delete;
  TableSwitch &operator=(const TableSwitch &) = delete;

 private:
  void Restore() noexcept {
    table_.SetIndexName("");
    table_.Close();
    try {
      if (!remembered_.empty()) table_.SetTableName(remembered_);
    } catch (...) {
    }
  }

  Table &table_;
  std::string remembered_;
};

}  // namespace qnf
