#pragma once
// The table component: named tables with typed, sized fields and simple
// indexes, kept in one SQLite database file in a folder. One object works
// on one table at a time (TableName); it is switched to another table while
// closed. Reading is by a cursor in natural order (the order of appending),
// or by an exact look-up of a key on an index.
//
// Values reach SQLite only as bound parameters. Keys compare byte for byte
// (SQLite's BINARY collation; never LIKE or NOCASE). Texts are 8-bit bytes,
// one byte a character; a text longer than its field is cut to the field's
// size on append.
//
// Every failure throws TableError with a one-line reason. Not thread-safe:
// an object belongs to one thread (the interface thread in the program).

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/os/DataFolderLock.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qnf {

class TableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FieldType { String, DateTime };

struct FieldDef {
  std::string Name;
  FieldType Type = FieldType::String;
  int Size = 0;           // characters (bytes), String only
  bool Required = false;  // an empty or missing value is refused
};

// An index on one field, ascending, not unique, case-sensitive.
struct IndexDef {
  std::string Name;
  std::string Field;
};

// A field's value: none, a text, or a date-time (days since 1899-12-30).
using FieldValue = std::variant<std::monostate, std::string, double>;

class Table {
 public:
  // The database file that a folder holds.
  static constexpr char kDatabaseFileName[] = "qnfStore.db";

  Table();
  ~Table();
  Table(const Table &) = delete;
  Table &operator=(const Table &) = delete;

  // The folder holding the database file, a data folder: while the database
  // is open the object holds the folder's lock (DataFolderLock), and opening
  // it throws when another process holds that lock. Changing the folder
  // closes the table and the database.
  void SetDatabaseFolder(const std::string &folder);
  const std::string &DatabaseFolder() const { return folder_; }
  std::string DatabasePath() const;
  // How long a call waits for another connection's lock before it fails
  // (5000 ms unless set); applies from the next opening of the database.
  void SetLockWait(int milliseconds) { lockWaitMs_ = milliseconds; }
  // A commit survives a crash of the program as it returns, but a crash of
  // the system only once it is on the disk. This puts every commit made so
  // far on the disk (one flush of the database's log, however many commits
  // it holds). Not while an exclusive opening is in progress.
  void FlushToDisk();

  // Only while closed. A name is letters, digits and "_", not starting with
  // a digit, at most 64 long; anything else throws.
  void SetTableName(const std::string &name);
  const std::string &TableName() const { return tableName_; }

  // Definitions used by CreateTable. Open replaces FieldDefs with the
  // stored table's fields, so Append knows their sizes.
  std::vector<FieldDef> FieldDefs;
  std::vector<IndexDef> IndexDefs;

  // Whether the table exists in the database (creates the database file
  // when the folder has none).
  bool Exists();
  // Creates the table from FieldDefs and IndexDefs; throws when it exists
  // already, when the definitions are invalid, or when it cannot be made.
  void CreateTable();
  // Adds `field` after the stored table's last field: for a table made by
  // an earlier layout of its definitions. The records it holds get no value
  // in it, so the field cannot be required. Only while closed; throws when
  // the table has a field of that name or the definition is invalid.
  void AddField(const FieldDef &field);

  // Opens the table; `exclusive` holds a write lock of the database until
  // Close, so no other connection writes meanwhile (changes made while open
  // are committed by Close). The cursor is on the first record.
  void Open(bool exclusive = false);
  // Closes the table; does nothing when closed. Never throws; a failed
  // commit of an exclusive opening is rolled back.
  void Close() noexcept;
  // Commits what an exclusive opening changed so far, and ends it (the
  // table stays open, no longer exclusive; nothing for an opening that is
  // not). Throws TableError when the changes cannot be committed (a full
  // disk, say): they are rolled back then. A caller whose later steps rely
  // on the changes commits them so, rather than leaving it to Close.
  void Commit();
  bool Active() const { return active_; }

  // Deletes every record, under a write lock taken for the purpose; works
  // open or closed (an open cursor is then at the end).
  void EmptyTable();
  std::int64_t RecordCount();

  // Cursor, natural order. First/Next return false at the end (Eof true).
  bool First();
  bool Next();
  bool Eof() const { return eof_; }

  // Fields of the current record; throw at the end or for an unknown name.
  FieldValue Value(const std::string &field) const;
  std::string AsString(const std::string &field) const;  // "" when none
  double AsDateTime(const std::string &field) const;     // 0 when none
  bool IsNull(const std::string &field) const;

  // Selects the index used by FindKey; "" selects none. Only while open.
  void SetIndexName(const std::string &name);
  const std::string &IndexName() const { return indexName_; }
  // Goes to the first record, in natural order, whose indexed field equals
  // `key` exactly. True when found; when not, the cursor stays where it was.
  bool FindKey(const std::string &key);

  // Appends a record, values in field order (missing trailing values are
  // none). A text is cut to its field's size; a required field without a
  // value, or a value of the wrong type, throws. The cursor goes to it.
  void Append(const std::vector<FieldValue> &values);
  // Deletes the current record; the cursor goes to the record after it.
  void Delete();

 private:
  struct Statement;
  sqlite3 *Database();
  void CloseDatabase() noexcept;
  Statement Prepare(const std::string &sql);
  void Exec(const std::string &sql);
  void RequireOpen(const char *what) const;
  void LoadDefinitions();
  // The column type a field is stored as; throws for a string without size.
  std::string ColumnType(const FieldDef &field) const;
  std::size_t FieldIndex(const std::string &field) const;
  bool LoadRecord(const std::string &whereOrder, const std::string *key);
  std::string Fail(const std::string &what) const;

  std::string folder_;
  std::string tableName_;
  std::string indexName_;
  std::string indexField_;
  sqlite3 *db_ = nullptr;
  DataFolderLock folderLock_;  // held while db_ is open
  struct CachedStatement {
    sqlite3_stmt *stmt = nullptr;
    bool inUse = false;
  };
  std::map<std::string, CachedStatement> statements_;
  std::map<std::string, std::pair<std::vector<FieldDef>, std::vector<IndexDef>>> definitions_;
  std::int64_t schemaVersion_ = -1;
  int lockWaitMs_ = 5000;
  bool active_ = false;
  bool exclusive_ = false;
  bool eof_ = true;
  std::int64_t rowid_ = 0;
  std::vector<FieldValue> record_;
};

}  // namespace qnf
