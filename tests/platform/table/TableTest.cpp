// The table component over SQLite: definitions, natural order, exact key
// look-up, cutting, locking and the errors a caller meets.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/table/Table.h"
#include "support/TempDir.h"

namespace {

using qnf::FieldDef;
using qnf::FieldType;
using qnf::FieldValue;
using qnf::IndexDef;
using qnf::Table;
using qnf::TableError;

// Each definition gives name, type, size and whether a value is required. Append takes its values
// by position, so the value lists in the tests depend on this order of fields.
void DefineIntercepted(Table &table) {
  table.FieldDefs = {{"strID", FieldType::String, 45, true},
                     {"strFrom", FieldType::String, 250, false},
                     {"strSubject", FieldType::String, 250, false},
                     {"strDateTime", FieldType::DateTime, 0, false},
                     {"strSize", FieldType::String, 20, false},
                     {"strTo", FieldType::String, 250, false}};
  table.IndexDefs = {{"byStrID", "strID"}};
}

void DefineSeen(Table &table) {
  table.FieldDefs = {{"strMsgID", FieldType::String, 250, true}};
  table.IndexDefs = {{"byMsgID", "strMsgID"}};
}

// Gives each test its own folder with an empty MS160 table in it. Members are destroyed in reverse
// order, so table goes before folder.
class TableTest : public ::testing::Test {
 protected:
  // Leaves the table created but not open, so a test can still change its name or must call Open
  // before it touches records.
  void SetUp() override {
    table.SetDatabaseFolder(folder.Path());
    table.SetTableName("MS160");
    DefineSeen(table);
    table.CreateTable();
  }
  // Walks from First until Next returns false, so the cursor does not stay on the record it had
  // before the call. The table must be open and have the strMsgID field.
  std::vector<std::string> ReadAll(Table &t) {
    std::vector<std::string> ids;
    for (bool more = t.First(); more; more = t.Next()) ids.push_back(t.AsString("strMsgID"));
    return ids;
  }
  qnf::test::TempDir folder{"qnf-table"};
  Table table;
};

TEST_F(TableTest, CreatesBothTablesInOneDatabaseFileOnce) {
  EXPECT_TRUE(table.Exists());
  // Only the name changes here; the component then speaks of a table that has not been created
  // yet.
  table.SetTableName("MS150");
  EXPECT_FALSE(table.Exists());
  DefineIntercepted(table);
  table.CreateTable();
  EXPECT_TRUE(table.Exists());
  // Creating a table that exists is an error and not a silent success.
  EXPECT_THROW(table.CreateTable(), TableError);
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/" + Table::kDatabaseFileName));

  // Another component on the same folder reads the stored definitions.
  Table other;
  // No definitions are set on this component, so whatever FieldDefs and IndexDefs hold below was
  // filled in by Open.
  other.SetDatabaseFolder(folder.Path());
  other.SetTableName("MS150");
  other.Open();
  // An ASSERT, since the indexed reads below would run past the end of a shorter list.
  ASSERT_EQ(other.FieldDefs.size(), 6u);
  EXPECT_EQ(other.FieldDefs[0].Name, "strID");
  EXPECT_EQ(other.FieldDefs[0].Size, 45);
  EXPECT_TRUE(other.FieldDefs[0].Required);
  EXPECT_EQ(other.FieldDefs[3].Type, FieldType::DateTime);
  EXPECT_FALSE(other.FieldDefs[3].Required);
  EXPECT_EQ(other.FieldDefs[4].Size, 20);
  ASSERT_EQ(other.IndexDefs.size(), 1u);
  EXPECT_EQ(other.IndexDefs[0].Name, "byStrID");
  EXPECT_EQ(other.IndexDefs[0].Field, "strID");
  EXPECT_EQ(other.RecordCount(), 0);
}

TEST_F(TableTest, ReadsInTheOrderOfAppendingAcrossDeletes) {
  table.Open();
  // The ids are appended out of alphabetical order, so a listing by key would give a different
  // result from the one expected next.
  for (const char *id : {"<a@x>", "<c@x>", "<b@x>", "<d@x>"}) table.Append({std::string(id)});
  EXPECT_EQ(table.RecordCount(), 4);
  EXPECT_EQ(ReadAll(table), (std::vector<std::string>{"<a@x>", "<c@x>", "<b@x>", "<d@x>"}));

  // Delete the second record: the cursor moves to the one after it.
  ASSERT_TRUE(table.First());
  ASSERT_TRUE(table.Next());
  table.Delete();
  EXPECT_EQ(table.AsString("strMsgID"), "<b@x>");
  // Delete the last record, then append: the new one still comes last.
  table.SetIndexName("byMsgID");
  // FindKey searches through the selected index, which is why SetIndexName comes first.
  ASSERT_TRUE(table.FindKey("<d@x>"));
  table.Delete();
  // No record follows the deleted one, so the cursor has no current record and a further Delete
  // must throw.
  EXPECT_TRUE(table.Eof());
  EXPECT_THROW(table.Delete(), TableError);
  table.Append({std::string("<e@x>")});
  EXPECT_EQ(ReadAll(table), (std::vector<std::string>{"<a@x>", "<b@x>", "<e@x>"}));
  table.Close();

  // Reading again after reopening shows that the order comes from the database and not from the
  // state of the component.
  table.Open();
  EXPECT_EQ(ReadAll(table), (std::vector<std::string>{"<a@x>", "<b@x>", "<e@x>"}));
}

// One search: stored is the id put into the table, wanted the key looked for, and found tells
// whether the two must be taken as equal.
struct KeyCase {
  const char *name;
  std::string stored;
  std::string wanted;
  bool found;
};
// GoogleTest calls this to show a parameter; without it the raw bytes of the struct would be
// printed.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class TableKeyTest : public TableTest, public ::testing::WithParamInterface<KeyCase> {};

// The stored id sits between two other records, so a successful search has to move the cursor off
// the last record, and a failed one has to leave it there.
TEST_P(TableKeyTest, FindsOnlyTheExactBytes) {
  const KeyCase &c = GetParam();
  table.Open();
  table.Append({std::string("<first@example.org>")});
  table.Append({c.stored});
  table.Append({std::string("<last@example.org>")});
  table.SetIndexName("byMsgID");
  // Puts the cursor on a known record, which the check after a failed search relies on.
  ASSERT_TRUE(table.FindKey("<last@example.org>"));
  EXPECT_EQ(table.FindKey(c.wanted), c.found);
  // Not found leaves the cursor where it was.
  EXPECT_EQ(table.AsString("strMsgID"), c.found ? c.stored : "<last@example.org>");
  // Keys with quotes or wildcards must act as data, so no search may change the number of records.
  EXPECT_EQ(table.RecordCount(), 3);
}

// The name of each case becomes part of the test name, so it must be unique and made of letters
// and digits. The EmbeddedZero texts differ only after the zero byte; a comparison that ends there
// would see "<a" in both and wrongly find the key. Their length of 7 is passed so that the whole
// text is kept.
INSTANTIATE_TEST_SUITE_P(
    Keys, TableKeyTest,
    ::testing::Values(
        KeyCase{"Same", "<A1@host>", "<A1@host>", true},
        KeyCase{"OtherCase", "<A1@host>", "<a1@host>", false},
        KeyCase{"TrailingBlank", "<A1@host>", "<A1@host> ", false},
        KeyCase{"Prefix", "<A1@host>", "<A1@hos", false},
        KeyCase{"LikeWildcards", "<A1@host>", "<A_@%", false},
        KeyCase{"QuotesAreData", "<' OR '1'='1>", "<' OR '1'='1>", true},
        KeyCase{"QuoteDoesNotWiden", "<x@y>", "' OR ''='", false},
        KeyCase{"HighBytes", std::string("<\xE9t\xE9@h\xF4te>"), std::string("<\xE9t\xE9@h\xF4te>"),
                true},
        KeyCase{"HighBytesOtherCase", std::string("<\xE9@h>"), std::string("<\xC9@h>"), false},
        KeyCase{"EmbeddedZero", std::string("<a\0b@h>", 7), std::string("<a\0c@h>", 7), false}),
    [](const auto &info) { return std::string(info.param.name); });

// Texts beyond the field size are shortened and not refused: 60 characters become 45 for strID,
// 400 become 250 for strFrom, and the 27 of strSize become 20.
TEST_F(TableTest, CutsOverLongTextsToTheFieldSize) {
  table.SetTableName("MS150");
  DefineIntercepted(table);
  table.CreateTable();
  table.Open();
  const std::string longId(60, 'i');
  const std::string longFrom(400, 'f');
  table.Append({longId, longFrom, std::string("s"), 45000.75, std::string("123,456,789,012,345,678,901"),
                std::string("me@example.org")});
  // Closing and reopening makes the reads below work on the stored record.
  table.Close();
  table.Open();
  ASSERT_TRUE(table.First());
  EXPECT_EQ(table.AsString("strID"), longId.substr(0, 45));
  EXPECT_EQ(table.AsString("strFrom"), longFrom.substr(0, 250));
  EXPECT_EQ(table.AsString("strSize").size(), 20u);
  EXPECT_EQ(table.AsDateTime("strDateTime"), 45000.75);
  EXPECT_EQ(table.AsString("strTo"), "me@example.org");
}

// Dates are compared for exact equality, so storing them through rounded text would fail. The last
// one lies one second past a whole day, 1/86400 of a day.
TEST_F(TableTest, StoresDatesAsExactValues) {
  table.SetTableName("MS150");
  DefineIntercepted(table);
  table.CreateTable();
  table.Open();
  const std::vector<double> dates = {0.0, 1.0, 45678.999988425923, 2.5e-7, 36526.0 + 1.0 / 86400};
  // An empty FieldValue stands for no value, and a list shorter than the field list is accepted:
  // strSize and strTo get nothing here.
  for (double date : dates) table.Append({std::string("id"), FieldValue(), FieldValue(), date});
  table.Append({std::string("no-date")});
  table.Close();
  table.Open();
  std::size_t i = 0;
  // The counter advances together with the cursor, so i is the position of the current record in
  // the order of appending.
  for (bool more = table.First(); more; more = table.Next(), ++i) {
    if (i < dates.size()) {
      EXPECT_EQ(table.AsDateTime("strDateTime"), dates[i]) << i;
    } else {
      EXPECT_TRUE(table.IsNull("strDateTime"));
      // A missing date reads as 0, the same as the stored date 0.0, so only IsNull can tell the
      // two apart.
      EXPECT_EQ(table.AsDateTime("strDateTime"), 0);
      EXPECT_EQ(table.AsString("strFrom"), "");
    }
  }
  // Five dates and one record without a date make 6; the count catches a loop that ended early.
  EXPECT_EQ(i, dates.size() + 1);
}

TEST_F(TableTest, RefusesBadValues) {
  table.SetTableName("MS150");
  DefineIntercepted(table);
  table.CreateTable();
  table.Open();
  // Each list breaks one rule. An empty text counts as missing in a required field, and a value of
  // the wrong type is refused, not converted.
  const std::vector<std::vector<FieldValue>> bad = {
      {},                                                        // required strID missing
      {std::string()},                                           // required strID empty
      {std::string("id"), 1.0},                                  // date in a text field
      {std::string("id"), FieldValue(), FieldValue(), std::string("2024-01-01")},  // text in a date
      std::vector<FieldValue>(7, std::string("x")),              // too many values
  };
  for (const auto &values : bad) EXPECT_THROW(table.Append(values), TableError);
  // A refused Append must leave no partial record behind.
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_THROW(table.Value("strNothing"), TableError);
  EXPECT_THROW(table.AsString("strID"), TableError);  // no current record
  EXPECT_THROW(table.SetIndexName("byNothing"), TableError);
  EXPECT_THROW(table.FindKey("id"), TableError);  // no index selected
}

TEST_F(TableTest, ChecksNamesAndState) {
  // Covers an empty name, extra SQL, a quote, a leading digit and a blank.
  for (const char *name : {"", "MS150; DROP TABLE MS160", "MS\"150", "1MS", "MS 150"})
    EXPECT_THROW(table.SetTableName(name), TableError) << name;
  // A refused name leaves the earlier one in force.
  EXPECT_EQ(table.TableName(), "MS160");
  table.Open();
  // The name is fixed while the table is open, even if the new name is well formed.
  EXPECT_THROW(table.SetTableName("MS150"), TableError);
  table.Close();
  table.Close();  // a second close does nothing
  EXPECT_THROW(table.RecordCount(), TableError);
  EXPECT_THROW(table.Append({std::string("x")}), TableError);
  // A well-formed name is accepted without a table behind it; the error comes at Open, which must
  // leave the component inactive.
  table.SetTableName("MS999");
  EXPECT_THROW(table.Open(), TableError);
  EXPECT_FALSE(table.Active());

  Table orphan;
  // With no folder to look in, Exists throws and does not answer false.
  orphan.SetDatabaseFolder(folder.Path() + "/missing/folder");
  orphan.SetTableName("MS160");
  EXPECT_THROW(orphan.Exists(), TableError);
}

// A table of an earlier layout gets a field at its end; its records have
// none in it, new ones do, and the definitions are read anew by every
// component on the database.
TEST_F(TableTest, AddsAFieldToATableOfAnEarlierLayout) {
  table.Open();
  table.Append({std::string("<old@x>")});
  table.Close();
  Table other;
  other.SetDatabaseFolder(folder.Path());
  other.SetTableName("MS160");
  // Lets this component read the layout with one field first, so that the loop below shows its
  // definitions being replaced on the next Open.
  other.Open();
  other.Close();

  // Both components are closed at this point; AddField on an open table is refused, as checked
  // further down.
  table.AddField({"strNote", FieldType::String, 8, false});
  for (Table *t : {&table, &other}) {
    t->Open();
    ASSERT_EQ(t->FieldDefs.size(), 2u);
    EXPECT_EQ(t->FieldDefs[1].Name, "strNote");
    EXPECT_EQ(t->FieldDefs[1].Size, 8);
    ASSERT_TRUE(t->First());
    // The old record has no value in the new field.
    EXPECT_TRUE(t->IsNull("strNote"));
    t->Close();
  }
  table.Open();
  table.Append({std::string("<new@x>"), std::string("a note too long")});
  // Append leaves the cursor on the new record, so it can be read at once. The note is cut to its
  // 8 characters.
  EXPECT_EQ(table.AsString("strNote"), "a note t");
  EXPECT_EQ(ReadAll(table), (std::vector<std::string>{"<old@x>", "<new@x>"}));
  // Not while open.
  EXPECT_THROW(table.AddField({"strMore", FieldType::String, 8, false}), TableError);
  table.Close();
  // Refused are a name already used, the same name in another letter case, a required field, which
  // the existing records could not fill, a text field of size 0 and a name with a blank.
  for (const FieldDef &bad : std::vector<FieldDef>{{"strNote", FieldType::String, 8, false},
                                                   {"STRNOTE", FieldType::String, 8, false},
                                                   {"strReq", FieldType::String, 8, true},
                                                   {"strNoSize", FieldType::String, 0, false},
                                                   {"bad name", FieldType::String, 8, false}})
    EXPECT_THROW(table.AddField(bad), TableError) << bad.Name;
  // Size 0 is fine for a date, unlike for a text field.
  table.AddField({"strWhen", FieldType::DateTime, 0, false});
  table.Open();
  EXPECT_EQ(table.FieldDefs.size(), 3u);
  table.Close();
  table.SetTableName("NoSuchTable");
  EXPECT_THROW(table.AddField({"strX", FieldType::String, 8, false}), TableError);
}

// Empties the table once while closed and once while open, since both states must be accepted.
TEST_F(TableTest, EmptiesTheTableWhetherOpenOrClosed) {
  table.Open();
  for (int i = 0; i < 5; ++i) table.Append({"<" + std::to_string(i) + ">"});
  table.Close();
  table.EmptyTable();
  table.Open();
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_FALSE(table.First());
  table.Append({std::string("<again>")});
  table.EmptyTable();
  // Emptying an open table takes away the current record, so the cursor must report the end.
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.RecordCount(), 0);
}

TEST_F(TableTest, ExclusiveOpeningKeepsOtherWritersOut) {
  // The argument true asks for exclusive opening, which holds off writers on other components
  // until Close.
  table.Open(true);
  table.Append({std::string("<held>")});

  Table other;
  // A short lock wait makes the blocked writes below give up soon.
  other.SetLockWait(50);
  other.SetDatabaseFolder(folder.Path());
  other.SetTableName("MS160");
  // Opening the table from a second component still succeeds; only its writes are refused.
  other.Open();
  EXPECT_THROW(other.Append({std::string("<blocked>")}), TableError);
  EXPECT_THROW(other.EmptyTable(), TableError);
  other.Close();

  table.Close();  // commits
  other.Open();
  // The held record is now visible, and the refused writes have left no trace.
  EXPECT_EQ(ReadAll(other), (std::vector<std::string>{"<held>"}));
  other.Append({std::string("<after>")});
  EXPECT_EQ(other.RecordCount(), 2);
}

TEST_F(TableTest, RefusesAStoredTableOfUnknownShape) {
  sqlite3 *db = nullptr;
  // Uses SQLite directly on the file that SetUp created, because the component itself would not
  // make a table with an integer column.
  ASSERT_EQ(sqlite3_open((folder.Path() + "/" + Table::kDatabaseFileName).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Odd (n INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  table.SetTableName("Odd");
  // Exists answers for the name alone; the layout is judged at Open, which throws and leaves the
  // table closed.
  EXPECT_TRUE(table.Exists());
  EXPECT_THROW(table.Open(), TableError);
  EXPECT_FALSE(table.Active());
}

}  // namespace
