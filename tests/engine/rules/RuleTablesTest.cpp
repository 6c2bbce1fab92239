// Structure of the built-in rule tables: row counts, the end row, header
// names, inverted and negative rows, weight extremes, deliberate duplicates,
// edge blanks, and that every pattern compiles the way the scorer compiles it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RuleTableView.h"

namespace qnf::test {
namespace {

using RowSet = std::set<std::size_t>;
using RowPairs = std::set<std::pair<std::size_t, std::size_t>>;

// Compares with fixed characters instead of calling std::isspace, so the result does not depend on
// the locale and a negative char needs no cast.
bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The parameter is a small view of pointers into the built-in tables, so gtest's copy of it still
// reads the real rows.
class EveryRuleTable : public ::testing::TestWithParam<RuleTableView> {};

// A table added to AllRuleTables is picked up here by itself, but the tests on duplicates and edge
// blanks then fail with std::out_of_range until their expected maps name it too.
INSTANTIATE_TEST_SUITE_P(Tables, EveryRuleTable, ::testing::ValuesIn(AllRuleTables()),
                         [](const auto &info) { return std::string(info.param.Name); });

// Catches a row count that is wrong either way. If it is too large, the loop meets the null
// pattern of the end row and stops there before reading further; if it is too small, the final
// check finds a real pattern at RowCount.
TEST_P(EveryRuleTable, EndsWithOneEndRowAtItsRowCount) {
  const RuleTableView &table = GetParam();
  for (std::size_t row = 0; row < table.RowCount; ++row) {
    ASSERT_NE(table.Pattern(row), nullptr) << table.Name << " row " << row;
    EXPECT_STRNE(table.Pattern(row), "") << table.Name << " row " << row;
    if (table.Headers) {
      ASSERT_NE(table.Header(row), nullptr) << table.Name << " row " << row;
      EXPECT_STRNE(table.Header(row), "") << table.Name << " row " << row;
    }
    // Later tests read the flag both as a truth value and as equal to 1, which agree only for 0
    // and 1. Body tables have no flag and report 0.
    EXPECT_TRUE(table.Invert(row) == 0 || table.Invert(row) == 1) << table.Name << " row " << row;
    // A NaN compares false with everything, so the searches for extreme and negative weights could
    // pass over it.
    EXPECT_TRUE(std::isfinite(table.Weight(row))) << table.Name << " row " << row;
  }
  EXPECT_EQ(table.Pattern(table.RowCount), nullptr) << table.Name;
}

TEST_P(EveryRuleTable, EveryPatternCompilesAsTheScorerCompilesIt) {
  const RuleTableView &table = GetParam();
  for (std::size_t row = 0; row < table.RowCount; ++row) {
    // The try block sits inside the loop so that a bad pattern is reported with its row and the
    // rows after it are still compiled.
    try {
      CompileRule(table.Pattern(row));
    } catch (const boost::regex_error &e) {
      ADD_FAILURE() << table.Name << " row " << row << " does not compile: " << e.what() << "\n  "
                    << table.Pattern(row);
    }
  }
}

// Rows whose (header, pattern) equals an earlier row's. Each copy adds its
// weight again, so the copies are part of the data; anything else is a slip.
TEST_P(EveryRuleTable, DuplicateRowsAreExactlyTheDeliberateOnes) {
  // Pairs hold the earlier row first, as the loops below produce them. A pattern present in three
  // rows a, b and c would need all three pairs: a-b, a-c and b-c.
  static const std::map<std::string, RowPairs> expected = {
      {"HeaderRules", {{2, 8}}},
      {"ExtraHeaderRules", {}},
      {"BodyRules", {{10, 23}}},
      {"TextRules",
       {{98, 348}, {103, 336}, {126, 340}, {187, 342}, {189, 343}, {268, 344}, {276, 346}, {297, 345}}},
  };
  const RuleTableView &table = GetParam();
  RowPairs found;
  for (std::size_t a = 0; a < table.RowCount; ++a)
    for (std::size_t b = a + 1; b < table.RowCount; ++b) {
      // Body tables return a null header, so the test on Headers has to come first to keep
      // std::string from being built from null.
      bool sameHeader = !table.Headers || std::string(table.Header(a)) == table.Header(b);
      // The text is compared exactly, so two patterns that differ only in letter case are not
      // duplicates here, although the search would treat them alike.
      if (sameHeader && std::string(table.Pattern(a)) == table.Pattern(b)) found.insert({a, b});
    }
  EXPECT_EQ(found, expected.at(table.Name));
  // Copies must also agree in weight and flag, so a weight changed in one row of a pair has to be
  // changed in the other.
  for (const auto &[a, b] : found) {
    EXPECT_EQ(table.Weight(a), table.Weight(b)) << table.Name << " rows " << a << " and " << b;
    EXPECT_EQ(table.Invert(a), table.Invert(b)) << table.Name << " rows " << a << " and " << b;
  }
}

// Leading and trailing blanks are part of these patterns; an editor or a
// careless transcription that trims them changes what the rows match.
TEST_P(EveryRuleTable, BlanksAtPatternEdgesAreKeptWhereTheyBelong) {
  static const std::map<std::string, std::pair<RowSet, RowSet>> expected = {
      // table: rows with a leading blank, rows with a trailing blank
      {"HeaderRules", {{2, 8}, {}}},
      {"ExtraHeaderRules", {{}, {11, 28, 33}}},
      {"BodyRules", {{}, {10, 23}}},
      {"TextRules", {{}, {6, 61}}},
  };
  const RuleTableView &table = GetParam();
  RowSet leading, trailing;
  for (std::size_t row = 0; row < table.RowCount; ++row) {
    std::string pattern = table.Pattern(row);
    // front and back need a non-empty pattern, a rule that EndsWithOneEndRowAtItsRowCount checks.
    if (IsAsciiBlank(pattern.front())) leading.insert(row);
    if (IsAsciiBlank(pattern.back())) trailing.insert(row);
    if (table.Headers) {
      std::string header = table.Header(row);
      // Header names may hold no blank at all, not just none at the edges.
      EXPECT_EQ(header.find_first_of(" \t\r\n"), std::string::npos) << table.Name << " row " << row;
    }
  }
  EXPECT_EQ(leading, expected.at(table.Name).first);
  EXPECT_EQ(trailing, expected.at(table.Name).second);
  // The sets above also accept tabs and line ends; this narrows the edge characters to plain
  // spaces.
  for (std::size_t row : trailing) EXPECT_EQ(table.Pattern(row)[std::strlen(table.Pattern(row)) - 1], ' ');
  for (std::size_t row : leading) EXPECT_EQ(table.Pattern(row)[0], ' ');
}

// The row sets name every row that shares the extreme, as with rows 399, 400 and 407 of TextRules,
// which all weigh 5.0.
struct WeightFacts {
  const char *Table;
  float Lowest;
  RowSet LowestRows;
  float Highest;
  RowSet HighestRows;
  std::size_t NegativeCount;
  // When set, the negative rows are exactly rows 0 .. NegativeCount - 1.
  bool NegativeRowsFirst;
};

void PrintTo(const WeightFacts &facts, std::ostream *os) { *os << facts.Table; }

class RuleWeights : public ::testing::TestWithParam<WeightFacts> {};

INSTANTIATE_TEST_SUITE_P(Tables, RuleWeights,
                         ::testing::Values(WeightFacts{"HeaderRules", -2.55f, {11}, 3.994f, {39}, 19, false},
                                           WeightFacts{"ExtraHeaderRules", -10.0f, {2}, 5.0f, {49}, 15, true},
                                           WeightFacts{"BodyRules", -10.0f, {1}, 5.0f, {75}, 2, true},
                                           WeightFacts{"TextRules", -2.442f, {10}, 5.0f, {399, 400, 407}, 14,
                                                       true}),
                         [](const auto &info) { return std::string(info.param.Table); });

TEST_P(RuleWeights, ExtremesAndNegativeRowsAreWhereExpected) {
  const WeightFacts &facts = GetParam();
  const RuleTableView &table = RuleTable(facts.Table);
  // Starting from row 0 assumes the table has at least one row before its end row.
  float lowest = table.Weight(0), highest = table.Weight(0);
  for (std::size_t row = 0; row < table.RowCount; ++row) {
    lowest = std::min(lowest, table.Weight(row));
    highest = std::max(highest, table.Weight(row));
  }
  RowSet lowestRows, highestRows, negativeRows;
  for (std::size_t row = 0; row < table.RowCount; ++row) {
    // Exact comparison works because the extremes are copied from the table without arithmetic. It
    // needs a second pass, as the final extremes are known only after the first.
    if (table.Weight(row) == lowest) lowestRows.insert(row);
    if (table.Weight(row) == highest) highestRows.insert(row);
    if (table.Weight(row) < 0.0f) negativeRows.insert(row);
  }
  EXPECT_EQ(lowest, facts.Lowest);
  EXPECT_EQ(lowestRows, facts.LowestRows);
  EXPECT_EQ(highest, facts.Highest);
  EXPECT_EQ(highestRows, facts.HighestRows);
  EXPECT_EQ(negativeRows.size(), facts.NegativeCount);
  if (facts.NegativeRowsFirst && !negativeRows.empty()) {
    // Together with the count this proves there are no gaps: 15 different rows whose largest is 14
    // can only be rows 0 to 14, as in ExtraHeaderRules. The check for an empty set protects
    // rbegin.
    EXPECT_EQ(*negativeRows.rbegin(), facts.NegativeCount - 1);
  }
}

TEST(TextRules, OnlyRowSixtyFiveWeighsNothing) {
  const RuleTableView &table = RuleTable("TextRules");
  RowSet zero;
  for (std::size_t row = 0; row < table.RowCount; ++row)
    if (table.Weight(row) == 0.0f) zero.insert(row);
  // A hit on this row leaves the score as it was.
  EXPECT_EQ(zero, RowSet{65});
}

// The scorer widens its 32-bit score to compare it with the 64-bit 4.9, so a
// lone hit on this row makes a message spam.
TEST(TextRules, RowWeighingFourPointNineIsAboveTheThreshold) {
  EXPECT_EQ(TextRules[374].Weight, 4.9f);
  // The float nearest to 4.9 is about 4.9000000954, slightly above the double 4.9. Compared as two
  // floats they would be equal and the row alone would not pass the threshold.
  EXPECT_GT(static_cast<double>(TextRules[374].Weight), 4.9);
}

struct HeaderFacts {
  const char *Table;
  // Each row counts towards one name, so the figures add up to the table's row count: 95 for
  // HeaderRules and 50 for ExtraHeaderRules.
  std::map<std::string, std::size_t> RowsPerHeader;
  RowSet InvertedRows;
};

void PrintTo(const HeaderFacts &facts, std::ostream *os) { *os << facts.Table; }

class HeaderRuleTables : public ::testing::TestWithParam<HeaderFacts> {};

INSTANTIATE_TEST_SUITE_P(
    Tables, HeaderRuleTables,
    ::testing::Values(HeaderFacts{"HeaderRules",
                                  {{"Subject", 38},
                                   {"Content-Type", 18},
                                   {"From", 13},
                                   {"To", 13},
                                   {"Message-Id", 6},
                                   {"Date", 4},
                                   {"CC", 2},
                                   {"Reply-To", 1}},
                                  {32, 33, 37, 38, 76, 81}},
                      HeaderFacts{"ExtraHeaderRules",
                                  {{"X-Mailer", 39},
                                   {"User-Agent", 7},
                                   {"References", 1},
                                   {"X-eGroups-Return", 1},
                                   {"X-Priority", 1},
                                   {"X-Msmail-Priority", 1}},
                                  {}}),
    [](const auto &info) { return std::string(info.param.Table); });

TEST_P(HeaderRuleTables, HeaderNamesAndInvertedRows) {
  const HeaderFacts &facts = GetParam();
  const RuleTableView &table = RuleTable(facts.Table);
  std::map<std::string, std::size_t> perHeader;
  RowSet inverted;
  for (std::size_t row = 0; row < table.RowCount; ++row) {
    // A name seen for the first time starts at zero. Keys are case-sensitive, so Message-Id and
    // Message-ID would be counted apart and fail the comparison.
    ++perHeader[table.Header(row)];
    if (table.Invert(row)) inverted.insert(row);
  }
  EXPECT_EQ(perHeader, facts.RowsPerHeader);
  EXPECT_EQ(inverted, facts.InvertedRows);
}

// A missing header is searched as the empty text. On a message without any
// header lines the rows that fire are the plain rows whose pattern accepts
// the empty text and the inverted rows whose pattern does not; their weights
// are what such a message collects from the tables.
struct EmptyValueFacts {
  const char *Table;
  RowSet RowsMatchingEmpty;
  // The rows in exactly one of two sets: those matching the empty text and the inverted ones.
  // HeaderRules row 81 is in both, so it stays silent, while rows 24 and 25 fire as plain rows.
  RowSet RowsFiring;
  // The terms for HeaderRules follow the order of the firing rows and come to 3.744.
  double FiringTotal;
};

void PrintTo(const EmptyValueFacts &facts, std::ostream *os) { *os << facts.Table; }

class EmptyHeaderValues : public ::testing::TestWithParam<EmptyValueFacts> {};

INSTANTIATE_TEST_SUITE_P(Tables, EmptyHeaderValues,
                         ::testing::Values(EmptyValueFacts{"HeaderRules",
                                                           {24, 25, 81},
                                                           {24, 25, 32, 33, 37, 38, 76},
                                                           0.211 + 1.0 + 0.336 + 0.323 + 0.032 + 1.518 + 0.324},
                                           EmptyValueFacts{"ExtraHeaderRules", {}, {}, 0.0}),
                         [](const auto &info) { return std::string(info.param.Table); });

TEST_P(EmptyHeaderValues, RowsThatFireOnAMessageWithoutHeaders) {
  const EmptyValueFacts &facts = GetParam();
  const RuleTableView &table = RuleTable(facts.Table);
  RowSet matching, firing;
  float total = 0.0f;
  for (std::size_t row = 0; row < table.RowCount; ++row) {
    bool found = RuleFinds(table.Pattern(row), "");
    if (found) matching.insert(row);
    // True for a plain row that matches and for an inverted row that does not.
    if (found != (table.Invert(row) == 1)) {
      firing.insert(row);
      // Adds in double and narrows after each row, so the total carries the rounding of a 32-bit
      // score.
      total = static_cast<float>(static_cast<double>(total) + table.Weight(row));
    }
  }
  EXPECT_EQ(matching, facts.RowsMatchingEmpty);
  EXPECT_EQ(firing, facts.RowsFiring);
  // The tolerance covers that rounding, since floats near 3.7 lie about 0.00000024 apart, but
  // still exposes a weight changed by 0.001.
  EXPECT_NEAR(total, facts.FiringTotal, 1e-5);
}

}  // namespace
}  // namespace qnf::test
