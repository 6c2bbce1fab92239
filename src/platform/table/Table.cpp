/*
 * Works on one table of an SQLite file through a cursor that holds a copy of a single record. The
 * connection opens on first need and stays open across tables until the folder changes or the
 * object goes. Open loads the field definitions, and the SQL for reading and appending is built
 * from them. No query stays open between calls: the cursor is just rowid_, record_ and eof_, and
 * each move runs a fresh one-row query relative to rowid_. SQL normally passes through Prepare,
 * which lends out cached statements, while rollbacks and the closing commits use sqlite3_exec so
 * that they cannot throw.
 */
#include "platform/table/Table.h"

#include <sqlite3.h>

#include <utility>

namespace qnf {

namespace {

// Accepts 1 to 64 ASCII letters, digits and underscores with no digit in front: "a2" passes, "2a"
// and "" do not. Quoted relies on this, because it does not escape a quote inside a name.
bool IsIdentifier(const std::string &name) {
  if (name.empty() || name.size() > 64) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

// Identifiers are checked by IsIdentifier before they reach SQL text, so
// quoting cannot be escaped; the quotes only keep keywords usable as names.
std::string Quoted(const std::string &name) { return "\"" + name + "\""; }

// Folds only A to Z, as SQLite does when it compares table and column names, so "Name" and "NAME"
// are one field here and in the database.
bool SameNameAscii(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string LowerAscii(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The length is asked for after the text, since fetching the text may convert the value and change
// its byte count. Building from the length keeps zero bytes inside a text; NULL and empty both
// come back as "".
std::string ColumnText(sqlite3_stmt *stmt, int column) {
  const unsigned char *text = sqlite3_column_text(stmt, column);
  const int size = sqlite3_column_bytes(stmt, column);
  if (!text || size <= 0) return std::string();
  return std::string(reinterpret_cast<const char *>(text), static_cast<std::size_t>(size));
}

// "VARCHAR(250)" -> String of 250, "DATETIME" -> DateTime; false otherwise.
bool ParseDeclaredType(const std::string &declared, FieldDef &field) {
  if (declared == "DATETIME") {
    field.Type = FieldType::DateTime;
    field.Size = 0;
    return true;
  }
  const std::string prefix = "VARCHAR(";
  // The prefix is 8 long, so "VARCHAR()" with its 9 characters stops here and at least one
  // character is left between the brackets. The comparison is case-sensitive.
  if (declared.size() <= prefix.size() + 1 || declared.compare(0, prefix.size(), prefix) != 0 ||
      declared.back() != ')')
    return false;
  const std::string digits = declared.substr(prefix.size(), declared.size() - prefix.size() - 1);
  // Six digits at most keep the sum below within 999999, the same limit ColumnType sets when
  // writing, so the int cannot overflow.
  if (digits.empty() || digits.size() > 6) return false;
  int size = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    // For "250" the size goes 2, 25, 250.
    size = size * 10 + (c - '0');
  }
  if (size <= 0) return false;
  field.Type = FieldType::String;
  field.Size = size;
  return true;
}

}  // namespace

// A prepared statement lent out of the table's cache: reset and given back
// when it goes, so each text is compiled once per database connection.
struct Table::Statement {
  sqlite3_stmt *stmt = nullptr;
  sqlite3 *db = nullptr;
  // Used for the table name in error messages; the Table must outlive the statement.
  const Table *owner = nullptr;
  bool *inUse = nullptr;  // the cache entry's flag; null: not cached

  Statement() = default;
  // Empties the source's stmt, so that its destructor returns at once and the statement is given
  // back only by the new holder.
  Statement(Statement &&other) noexcept
      : stmt(std::exchange(other.stmt, nullptr)), db(other.db), owner(other.owner),
        inUse(std::exchange(other.inUse, nullptr)) {}
  Statement &operator=(Statement &&) = delete;
  ~Statement() {
    if (!stmt) return;
    if (inUse) {
      // The reset ends the read or write the statement was doing, even when the caller stopped
      // before the last row. Without it the statement could keep a lock on the database and could
      // not take new bindings.
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      *inUse = false;
    } else {
      sqlite3_finalize(stmt);
    }
  }

  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text may go before the
  // statement is stepped. Indexes count from 1.
  void BindText(int index, const std::string &text) {
    Check(sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
  }
  // A value holding neither text nor number is stored as NULL; an empty text stays an empty text.
  void BindValue(int index, const FieldValue &value) {
    if (const auto *text = std::get_if<std::string>(&value))
      BindText(index, *text);
    else if (const auto *date = std::get_if<double>(&value))
      Check(sqlite3_bind_double(stmt, index, *date));
    else
      Check(sqlite3_bind_null(stmt, index));
  }
  void BindInt64(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value)));
  }
  // True while a row is available.
  bool Step() {
    // Anything but a row or the normal end, such as a lock not freed in time or a violated
    // constraint, becomes a TableError with SQLite's own message.
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw TableError(owner->Fail(sqlite3_errmsg(db)));
  }
  void Check(int rc) {
    if (rc != SQLITE_OK) throw TableError(owner->Fail(sqlite3_errmsg(db)));
  }
};

Table::Table() = default;

// Close comes first because it commits an exclusive opening, which needs the connection still
// there.
Table::~Table() {
  Close();
  CloseDatabase();
}

std::string Table::Fail(const std::string &what) const {
  return "Table " + (tableName_.empty() ? std::string("(none)") : tableName_) + ": " + what;
}

// Changes of an exclusive opening are committed to the old folder's database before the switch.
// The new one is not opened until something needs it.
void Table::SetDatabaseFolder(const std::string &folder) {
  Close();
  CloseDatabase();
  folder_ = folder;
}

// The folders "/data" and "/data/" both give "/data/qnfStore.db"; no folder gives "".
std::string Table::DatabasePath() const {
  if (folder_.empty()) return std::string();
  std::string path = folder_;
  if (path.back() != '/') path += '/';
  return path + kDatabaseFileName;
}

// FieldDefs and IndexDefs are left alone, so they may be filled before or after naming a table to
// create. The index choice belongs to the former table and is dropped.
void Table::SetTableName(const std::string &name) {
  if (active_) throw TableError(Fail("the table name cannot change while the table is open"));
  if (!IsIdentifier(name)) throw TableError("Invalid table name");
  tableName_ = name;
  indexName_.clear();
  indexField_.clear();
}

// Opens the connection on first use and returns the same one afterwards. The folder's lock is
// taken before the file is touched and is kept in folderLock_ only once the opening has succeeded.
sqlite3 *Table::Database() {
  if (db_) return db_;
  if (folder_.empty()) throw TableError(Fail("no database folder is set"));
  // Another process working in the folder refuses the opening; a lock that
  // cannot be had for another reason (a folder that cannot be written)
  // leaves the opening to succeed or fail on its own.
  DataFolderLock lock = DataFolderLock::Take(folder_);
  if (lock.InUse()) throw TableError(Fail(lock.Reason()));
  sqlite3 *db = nullptr;
  const std::string path = DatabasePath();
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails. The message is copied before
    // the close, which frees it.
    const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw TableError(Fail("cannot open the database " + path + ": " + reason));
  }
  // Must be set before the Exec calls below: Exec goes through Prepare, which calls Database again
  // and has to find the connection there instead of opening another.
  db_ = db;
  folderLock_ = std::move(lock);
  sqlite3_extended_result_codes(db_, 1);
  // Set before the journal mode is changed, as that step can already meet another connection's
  // lock.
  sqlite3_busy_timeout(db_, lockWaitMs_);
  try {
    // Write-ahead logging keeps a commit to one append to the log; a crash
    // of the program never loses a committed record.
    Exec("PRAGMA journal_mode=WAL");
    // With write-ahead logging this level does not flush the log at each commit, which is what
    // leaves FlushToDisk something to do.
    Exec("PRAGMA synchronous=NORMAL");
  } catch (...) {
    // Drops the half-prepared connection and its lock, so the next call starts over instead of
    // using a database without these settings.
    CloseDatabase();
    throw;
  }
  return db_;
}

void Table::FlushToDisk() {
  if (exclusive_) throw TableError(Fail("commits cannot be flushed inside a transaction"));
  Database();
  // With write-ahead logging every commit since the last checkpoint is in
  // the log, and what a checkpoint moved into the database was flushed by
  // it: flushing the log is enough. In the other journal modes each commit
  // was flushed as it was made, and there is no log open to flush.
  sqlite3_file *log = nullptr;
  // A missing log or one without methods means no log file is open, and the function returns
  // without an error.
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
      !log->pMethods)
    return;
  const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
  if (rc != SQLITE_OK)
    throw TableError(Fail(std::string("cannot flush the commits: ") + sqlite3_errstr(rc)));
}

void Table::CloseDatabase() noexcept {
  // Cached statements are finalized before the connection closes; sqlite3_close_v2 would otherwise
  // keep it alive behind the scenes until they were gone. The folder's lock is released last,
  // after the file is let go.
  for (auto &entry : statements_) sqlite3_finalize(entry.second.stmt);
  statements_.clear();
  definitions_.clear();
  schemaVersion_ = -1;
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  folderLock_.Release();
}

// Lends the cached statement for this exact text, or compiles one. When the cached one is already
// lent out, a second is compiled outside the cache and finalized after use, so nested use of the
// same text does not disturb the outer loop.
Table::Statement Table::Prepare(const std::string &sql) {
  Statement statement;
  // Comes before the look-up because opening the database runs statements of its own, which
  // changes the cache.
  statement.db = Database();
  statement.owner = this;
  auto cached = statements_.find(sql);
  if (cached != statements_.end() && !cached->second.inUse) {
    cached->second.inUse = true;
    statement.stmt = cached->second.stmt;
    statement.inUse = &cached->second.inUse;
    return statement;
  }
  const int rc = sqlite3_prepare_v2(statement.db, sql.c_str(), static_cast<int>(sql.size()),
                                    &statement.stmt, nullptr);
  if (rc != SQLITE_OK) throw TableError(Fail(sqlite3_errmsg(statement.db)));
  if (cached == statements_.end()) {
    CachedStatement &entry = statements_[sql];
    entry.stmt = statement.stmt;
    entry.inUse = true;
    // The pointer into the map stays valid while other texts are added, since std::map does not
    // move its entries.
    statement.inUse = &entry.inUse;
  }
  return statement;
}

void Table::Exec(const std::string &sql) {
  Statement statement = Prepare(sql);
  while (statement.Step()) {
  }
}

void Table::RequireOpen(const char *what) const {
  if (!active_) throw TableError(Fail(std::string(what) + " needs the table open"));
}

bool Table::Exists() {
  if (tableName_.empty()) throw TableError("No table name is set");
  Statement statement = Prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  // An early return leaves the query unfinished; the statement's destructor resets it.
  while (statement.Step())
    if (SameNameAscii(ColumnText(statement.stmt, 0), tableName_)) return true;
  return false;
}

// All definitions are checked and the SQL texts built before the transaction begins, so a bad
// definition leaves nothing to undo. Table and indexes then appear together or not at all.
void Table::CreateTable() {
  if (active_) throw TableError(Fail("cannot be created while open"));
  if (FieldDefs.empty()) throw TableError(Fail("no fields are defined"));
  if (Exists()) throw TableError(Fail("exists already"));
  std::string sql = "CREATE TABLE " + Quoted(tableName_) + " (";
  for (std::size_t i = 0; i < FieldDefs.size(); ++i) {
    const FieldDef &field = FieldDefs[i];
    if (!IsIdentifier(field.Name)) throw TableError(Fail("invalid field name"));
    for (std::size_t j = 0; j < i; ++j)
      if (SameNameAscii(FieldDefs[j].Name, field.Name))
        throw TableError(Fail("field " + field.Name + " is defined twice"));
    if (i) sql += ", ";
    sql += Quoted(field.Name) + " " + ColumnType(field);
    if (field.Required) sql += " NOT NULL";
  }
  sql += ")";
  std::vector<std::string> indexSql;
  for (const IndexDef &index : IndexDefs) {
    if (!IsIdentifier(index.Name)) throw TableError(Fail("invalid index name"));
    bool known = false;
    // An index must spell its field exactly as FieldDefs does, letter case included.
    for (const FieldDef &field : FieldDefs) known = known || field.Name == index.Field;
    if (!known) throw TableError(Fail("index " + index.Name + " names an unknown field"));
    indexSql.push_back("CREATE INDEX " + Quoted(index.Name) + " ON " + Quoted(tableName_) + " (" +
                       Quoted(index.Field) + ")");
  }
  // Stands outside the try block: if it fails, no transaction was begun here and there is none to
  // roll back.
  Exec("BEGIN IMMEDIATE");
  try {
    Exec(sql);
    // SQLite keeps index names unique across the whole database, so a name used by another table's
    // index fails here and takes the new table back with it.
    for (const std::string &statement : indexSql) Exec(statement);
    Exec("COMMIT");
  } catch (...) {
    // The result is ignored so that the first error is the one the caller sees.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Writes the exact form ParseDeclaredType reads back, so the size survives in the schema: 250
// becomes "VARCHAR(250)". SQLite itself does not enforce that length; Append does the cutting.
std::string Table::ColumnType(const FieldDef &field) const {
  if (field.Type == FieldType::DateTime) return "DATETIME";
  if (field.Size <= 0 || field.Size > 999999)
    throw TableError(Fail("field " + field.Name + " needs a size"));
  return "VARCHAR(" + std::to_string(field.Size) + ")";
}

void Table::AddField(const FieldDef &field) {
  if (active_) throw TableError(Fail("cannot change its fields while open"));
  if (tableName_.empty()) throw TableError("No table name is set");
  if (!IsIdentifier(field.Name)) throw TableError(Fail("invalid field name"));
  // SQLite refuses to add a NOT NULL column without a default value, as existing records would
  // have nothing to put there.
  if (field.Required) throw TableError(Fail("a field added later cannot be required"));
  const std::string type = ColumnType(field);
  // Replaces FieldDefs and IndexDefs with the stored ones, for the check on duplicates. They do
  // not include the new field until the table is next opened.
  LoadDefinitions();
  for (const FieldDef &known : FieldDefs)
    if (SameNameAscii(known.Name, field.Name))
      throw TableError(Fail("has a field " + field.Name + " already"));
  // The schema changes with it, so every opening reads the definitions anew.
  Exec("ALTER TABLE " + Quoted(tableName_) + " ADD COLUMN " + Quoted(field.Name) + " " + type);
}

// Reads into local lists and replaces the members only at the end, so a failure leaves the old
// definitions in place.
void Table::LoadDefinitions() {
  std::vector<FieldDef> fields;
  {
    Statement statement = Prepare("SELECT name, type, \"notnull\" FROM pragma_table_info(?)");
    statement.BindText(1, tableName_);
    while (statement.Step()) {
      FieldDef field;
      field.Name = ColumnText(statement.stmt, 0);
      if (!ParseDeclaredType(ColumnText(statement.stmt, 1), field))
        throw TableError(Fail("field " + field.Name + " has a type this program does not know"));
      field.Required = sqlite3_column_int(statement.stmt, 2) != 0;
      fields.push_back(std::move(field));
    }
  }
  if (fields.empty()) throw TableError(Fail("does not exist"));
  std::vector<IndexDef> indexes;
  {
    // Origin 'c' picks indexes made by CREATE INDEX and leaves out those SQLite makes itself for
    // constraints. Each indexed column gives one row.
    Statement statement = Prepare(
        "SELECT l.name, i.name FROM pragma_index_list(?) AS l, pragma_index_info(l.name) AS i "
        "WHERE l.origin = 'c' ORDER BY l.name");
    statement.BindText(1, tableName_);
    while (statement.Step())
      indexes.push_back({ColumnText(statement.stmt, 0), ColumnText(statement.stmt, 1)});
  }
  FieldDefs = std::move(fields);
  IndexDefs = std::move(indexes);
}

// On a table already open this does nothing, even when `exclusive` is asked for.
void Table::Open(bool exclusive) {
  if (active_) return;
  if (tableName_.empty()) throw TableError("No table name is set");
  Database();
  // Begun before the definitions are read, so no other connection can change the layout between
  // reading and use.
  if (exclusive) Exec("BEGIN EXCLUSIVE");
  try {
    // The stored definitions are read once per schema version; a change of
    // any table's layout (by this or another connection) reads them anew.
    std::int64_t version = 0;
    {
      Statement statement = Prepare("PRAGMA schema_version");
      if (statement.Step()) version = sqlite3_column_int64(statement.stmt, 0);
    }
    if (version != schemaVersion_) {
      definitions_.clear();
      schemaVersion_ = version;
    }
    // Folded, so that "Items" and "ITEMS" share one entry, as they are one table to SQLite.
    const std::string key = LowerAscii(tableName_);
    auto known = definitions_.find(key);
    if (known != definitions_.end()) {
      FieldDefs = known->second.first;
      IndexDefs = known->second.second;
    } else {
      LoadDefinitions();
      definitions_[key] = {FieldDefs, IndexDefs};
    }
  } catch (...) {
    if (exclusive) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  exclusive_ = exclusive;
  // Set before First, which refuses to read a table that is not open.
  active_ = true;
  indexName_.clear();
  indexField_.clear();
  First();
}

// FieldDefs and IndexDefs keep their contents, and the connection with its cached statements stays
// open for the next table.
void Table::Close() noexcept {
  if (!active_) return;
  if (exclusive_ && db_) {
    // Uses sqlite3_exec because Exec throws, and an exception leaving a noexcept function would
    // end the program.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  exclusive_ = false;
  active_ = false;
  eof_ = true;
  rowid_ = 0;
  record_.clear();
  indexName_.clear();
  indexField_.clear();
}

void Table::Commit() {
  RequireOpen("Committing");
  if (!exclusive_) return;
  // Cleared before the attempt, since the exclusive opening ends whether the commit succeeds or is
  // rolled back; Close then does not try to commit again.
  exclusive_ = false;
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // Copied before the rollback, which replaces the connection's last message.
    const std::string reason = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw TableError(Fail("cannot commit the changes: " + reason));
  }
}

void Table::EmptyTable() {
  if (tableName_.empty()) throw TableError("No table name is set");
  if (!active_ && !Exists()) throw TableError(Fail("does not exist"));
  const std::string sql = "DELETE FROM " + Quoted(tableName_);
  // An exclusive opening already has a transaction and SQLite does not nest BEGIN, so the deletion
  // joins it and is committed with the rest.
  if (exclusive_) {
    Exec(sql);
  } else {
    Exec("BEGIN EXCLUSIVE");
    try {
      Exec(sql);
      Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  if (active_) {
    eof_ = true;
    rowid_ = 0;
    record_.clear();
  }
}

std::int64_t Table::RecordCount() {
  RequireOpen("Counting records");
  Statement statement = Prepare("SELECT count(*) FROM " + Quoted(tableName_));
  if (!statement.Step()) return 0;
  return sqlite3_column_int64(statement.stmt, 0);
}

// Loads the first row of "SELECT rowid, fields FROM table <whereOrder>";
// `key` binds the first parameter when given, else rowid_ does when the
// clause has one. False (cursor unchanged) when there is none.
bool Table::LoadRecord(const std::string &whereOrder, const std::string *key) {
  std::string sql = "SELECT rowid";
  for (const FieldDef &field : FieldDefs) sql += ", " + Quoted(field.Name);
  sql += " FROM " + Quoted(tableName_) + " " + whereOrder + " LIMIT 1";
  Statement statement = Prepare(sql);
  if (sqlite3_bind_parameter_count(statement.stmt) > 0) {
    if (key)
      statement.BindText(1, *key);
    else
      statement.BindInt64(1, rowid_);
  }
  if (!statement.Step()) return false;
  std::vector<FieldValue> record;
  for (std::size_t i = 0; i < FieldDefs.size(); ++i) {
    // Column 0 is the rowid, so field 0 is in column 1.
    const int column = static_cast<int>(i) + 1;
    // NULL is asked for first because the readers below would turn it into 0 or "". The field's
    // type then decides, not the stored form: SQLite gives DATETIME columns numeric affinity, so
    // 45000.0 may be stored as an integer and still reads back as a double.
    if (sqlite3_column_type(statement.stmt, column) == SQLITE_NULL)
      record.emplace_back(std::monostate());
    else if (FieldDefs[i].Type == FieldType::DateTime)
      record.emplace_back(sqlite3_column_double(statement.stmt, column));
    else
      record.emplace_back(ColumnText(statement.stmt, column));
  }
  // The cursor changes only from here on, when the whole record has been read.
  rowid_ = sqlite3_column_int64(statement.stmt, 0);
  record_ = std::move(record);
  eof_ = false;
  return true;
}

bool Table::First() {
  RequireOpen("Reading");
  if (LoadRecord("ORDER BY rowid", nullptr)) return true;
  eof_ = true;
  record_.clear();
  return false;
}

// Looks for the next larger rowid instead of counting, so gaps do no harm: with rowids 1, 2 and 5,
// the step from 2 loads 5. At the end it keeps returning false until the cursor is placed again.
bool Table::Next() {
  RequireOpen("Reading");
  if (eof_) return false;
  if (LoadRecord("WHERE rowid > ? ORDER BY rowid", nullptr)) return true;
  eof_ = true;
  record_.clear();
  return false;
}

std::size_t Table::FieldIndex(const std::string &field) const {
  for (std::size_t i = 0; i < FieldDefs.size(); ++i)
    if (SameNameAscii(FieldDefs[i].Name, field)) return i;
  throw TableError(Fail("has no field " + field));
}

FieldValue Table::Value(const std::string &field) const {
  RequireOpen("Reading");
  const std::size_t index = FieldIndex(field);
  // The size check covers FieldDefs having been lengthened by a caller after the record was
  // loaded, as the list is public.
  if (eof_ || index >= record_.size()) throw TableError(Fail("no current record"));
  return record_[index];
}

// Does not convert: a date-time field gives "" just as a missing value does. IsNull tells a
// missing value from an empty text.
std::string Table::AsString(const std::string &field) const {
  const FieldValue value = Value(field);
  if (const auto *text = std::get_if<std::string>(&value)) return *text;
  return std::string();
}

// Likewise gives 0 for a text field and for a missing value.
double Table::AsDateTime(const std::string &field) const {
  const FieldValue value = Value(field);
  if (const auto *date = std::get_if<double>(&value)) return *date;
  return 0;
}

bool Table::IsNull(const std::string &field) const {
  return std::holds_alternative<std::monostate>(Value(field));
}

void Table::SetIndexName(const std::string &name) {
  // Clearing the choice is allowed on a closed table too, as it comes before the check.
  if (name.empty()) {
    indexName_.clear();
    indexField_.clear();
    return;
  }
  RequireOpen("Selecting an index");
  for (const IndexDef &index : IndexDefs) {
    if (SameNameAscii(index.Name, name)) {
      indexName_ = index.Name;
      // Only the field's name reaches the SQL in FindKey; SQLite itself decides whether to use the
      // index.
      indexField_ = index.Field;
      return;
    }
  }
  throw TableError(Fail("has no index " + name));
}

// Searches from the start each time, so repeating a key finds the same record. Next then goes on
// in natural order, not to the next match: with "a", "b", "a" stored, finding "a" and calling Next
// gives "b".
bool Table::FindKey(const std::string &key) {
  RequireOpen("Finding a key");
  if (indexName_.empty()) throw TableError(Fail("no index is selected"));
  // A plain "=" on a TEXT column compares with the BINARY collation:
  // byte for byte, letter case significant.
  return LoadRecord("WHERE " + Quoted(indexField_) + " = ? ORDER BY rowid", &key);
}

// Checks and trims every value before any SQL runs, so a refused record leaves the table and the
// cursor as they were.
void Table::Append(const std::vector<FieldValue> &values) {
  RequireOpen("Appending");
  if (values.size() > FieldDefs.size()) throw TableError(Fail("too many values"));
  std::vector<FieldValue> row(FieldDefs.size());
  for (std::size_t i = 0; i < FieldDefs.size(); ++i) {
    const FieldDef &field = FieldDefs[i];
    FieldValue value = i < values.size() ? values[i] : FieldValue();
    if (auto *text = std::get_if<std::string>(&value)) {
      if (field.Type != FieldType::String)
        throw TableError(Fail("field " + field.Name + " takes a date-time"));
      // With a size of 4, "abcdef" is stored as "abcd".
      if (text->size() > static_cast<std::size_t>(field.Size)) text->resize(field.Size);
    } else if (std::holds_alternative<double>(value) && field.Type != FieldType::DateTime) {
      throw TableError(Fail("field " + field.Name + " takes a text"));
    }
    const bool missing = std::holds_alternative<std::monostate>(value) ||
                         (std::holds_alternative<std::string>(value) &&
                          std::get<std::string>(value).empty());
    // An empty text counts as missing only for a required field; elsewhere it is stored as an
    // empty text, not as NULL.
    if (field.Required && missing) throw TableError(Fail("field " + field.Name + " is required"));
    row[i] = std::move(value);
  }
  // Names every field even when fewer values were given, so the text is the same for each append
  // and the cached statement serves again. Two fields give ("a", "b") VALUES (?, ?).
  std::string sql = "INSERT INTO " + Quoted(tableName_) + " (";
  std::string marks;
  for (std::size_t i = 0; i < FieldDefs.size(); ++i) {
    sql += (i ? ", " : "") + Quoted(FieldDefs[i].Name);
    marks += i ? ", ?" : "?";
  }
  sql += ") VALUES (" + marks + ")";
  Statement statement = Prepare(sql);
  for (std::size_t i = 0; i < row.size(); ++i) statement.BindValue(static_cast<int>(i) + 1, row[i]);
  statement.Step();
  // Read straight after the insert, as the value belongs to the connection and the next insert
  // replaces it. SQLite normally gives one more than the largest rowid in use, which puts the
  // record last in natural order.
  rowid_ = sqlite3_last_insert_rowid(db_);
  record_ = std::move(row);
  eof_ = false;
}

void Table::Delete() {
  RequireOpen("Deleting");
  if (eof_) throw TableError(Fail("no current record to delete"));
  Statement statement = Prepare("DELETE FROM " + Quoted(tableName_) + " WHERE rowid = ?");
  statement.BindInt64(1, rowid_);
  statement.Step();
  // rowid_ still holds the deleted record's number, which is enough to find its successor:
  // deleting 3 out of 3 and 5 loads 5. A loop that deletes must therefore not call Next after it,
  // or it would skip a record.
  if (!LoadRecord("WHERE rowid > ? ORDER BY rowid", nullptr)) {
    eof_ = true;
    record_.clear();
  }
}

}  // namespace qnf
