#include "platform/regex/HyperscanPattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassifySamples.h"
#include "engine/MessageText.h"
#include "engine/TextStrip.h"
#include "engine/rules/RuleTypes.h"
#include "platform/regex/HyperscanScanner.h"
#include "platform/regex/PatternPrefilter.h"
#include "platform/regex/RegularExpression.h"

namespace qnf {
namespace {

using std::string_literals::operator""s;

struct RewriteCase {
  const char *Pattern;
  const char *Expected;  // "": no rewrite, always run
};

TEST(HyperscanPattern, RewritesOnlyWhatItReadsWithCertainty) {
  const RewriteCase cases[] = {
      {"Free Money", "Free\\x20Money"},
      {"a.b", "a.b"},
      {"\\d+", "[\\x30-\\x39]+"},
      {"\\s", "[\\x09-\\x0d\\x20]"},
      {"\\S", "[\\x00-\\x08\\x0e-\\x1f\\x21-\\xff]"},
      {"\\w", "[\\x30-\\x39\\x41-\\x5a\\x5f\\x61-\\x7a]"},
      {"[\\l\\d]", "[\\x30-\\x39\\x41-\\x5a\\x61-\\x7a]"},
      {"[^<]", "[^\\x3c]"},
      {"[]a]", "[\\x5d\\x61]"},
      {"[a-]", "[\\x2d\\x61]"},
      {"[\\x41-\\x43]", "[\\x41-\\x43]"},
      {"\\xe9", "\\xe9"},
      {"\xe9", "\\xe9"},
      {"\\x{41}", "\\x41"},
      {"\\.\\/\\$", "\\x2e\\x2f\\x24"},
      {"\\bcat\\b", "\\bcat\\b"},
      // Line anchors and zero-width tests are left out.
      {"^\\s*Dear\\b", "[\\x09-\\x0d\\x20]*Dear\\b"},
      {"end$", "end"},
      {"\\Aa\\z", "a"},
      {"a(?=bc)", "a"},
      {"(?<!x)ab", "ab"},
      {"(?#note)value", "value"},
      // Groups become plain ones, quantifiers greedy.
      {"(ab|cd)+", "(?:ab|cd)+"},
      {"(?>ab)", "(?:ab)"},
      {"<.+?>", "\\x3c.+\\x3e"},
      {"a*+b", "a*b"},
      {"x{3}", "x{3}"},
      {"x{2,5}", "x{2,5}"},
      {"x{2,}", "x{2,}"},
      {"x{1,99}", "x{1,}"},  // beyond the default limit of 50: open
      {"x{60,}", "x{50,}"},
      // Anything else: no rewrite.
      {"", ""},
      {"(\\w)\\1", ""},
      {"(?i)abc", ""},
      {"\\Qa.b\\E", ""},
      {"[[:alpha:]]", ""},
      {"\\p{L}", ""},
      {"\\h", ""},
      {"\\v", ""},
      {"\\x4", ""},
      {"\\x{100}", ""},
      {"a{,3}", ""},
      {"a{3", ""},
      {"a**", ""},
      {"*a", ""},
      {"^*", ""},
      {"(?=a)+", ""},
      {"(a", ""},
      {"a)", ""},
      {"[abc", ""},
      {"[z-a]", ""},
      {"[\\b]", ""},
      {"(*ACCEPT)", ""},
      {"(?<name>a)", ""},
      {"^$", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(HyperscanPattern(c.Pattern), c.Expected) << c.Pattern;
  EXPECT_EQ(HyperscanPattern("x{1,99}", 100), "x{1,99}");
}

// Skips a test that needs Hyperscan where it is not built in or cannot run.
#define REQUIRE_HYPERSCAN()                                                  \
  if (!HyperscanScanner::Supported()) GTEST_SKIP() << "Hyperscan is not available here"

// Single bytes: every one that Boost finds must be reported by Hyperscan,
// for each class escape and construct whose byte set the rewrite spells
// out, so that no reading of Hyperscan's can differ from Boost's.
TEST(HyperscanScanner, ClassesCoverBoostsBytes) {
  REQUIRE_HYPERSCAN();
  const std::vector<std::string> patterns = {
      "\\d", "\\D", "\\w", "\\W", "\\s", "\\S", ".", "[\\l]", "[\\u]", "[^a-z]", "[^\\s<]",
      "\\bx", "x\\b", "\\Bx", "[A-F]", "q", "Q"};
  const HyperscanScanner scanner(patterns, false);
  ASSERT_EQ(scanner.CoveredCount(), patterns.size());
  RegularExpression re;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string alone(1, static_cast<char>(byte));
    for (const std::string &text : {alone, "x" + alone, alone + "x", "%" + alone + "%"}) {
      std::vector<bool> may;
      ASSERT_TRUE(scanner.Scan(text, may));
      re.SetText(text);
      for (std::size_t i = 0; i < patterns.size(); ++i) {
        re.SetBuiltInPattern(patterns[i]);
        if (re.Search()) {
          EXPECT_TRUE(may[i]) << patterns[i] << " on byte " << byte;
        }
      }
    }
  }
}

std::vector<std::string> PatternsOf(const BodyRule *table) {
  std::vector<std::string> patterns;
  for (std::size_t row = 0; table[row].Pattern; ++row) patterns.emplace_back(table[row].Pattern);
  return patterns;
}

TEST(HyperscanScanner, CoversNearlyEveryBodyRow) {
  // Not a correctness matter, but rows left out would quietly cost the
  // speed the scanner exists for.
  REQUIRE_HYPERSCAN();
  for (const BodyRule *table : {BodyRules, TextRules}) {
    const std::vector<std::string> patterns = PatternsOf(table);
    const PatternPrefilter prefilter(patterns);
    std::size_t covered = 0;
    for (std::size_t i = 0; i < patterns.size(); ++i) covered += prefilter.MultiPattern(i);
    EXPECT_GE(covered * 50, patterns.size() * 49);
  }
}

// Patterns Hyperscan cannot take (no rewrite, or one it refuses: it cannot
// match the empty text) are left to the literals, or always run.
TEST(PatternPrefilter, RowsHyperscanRefusesFallBackToLiterals) {
  const std::vector<std::string> patterns = {"(\\w)\\1 twice", "x?", "plain", "(?i)Other"};
  for (auto engines : {PatternPrefilter::Engines::Best, PatternPrefilter::Engines::LiteralsOnly}) {
    const PatternPrefilter prefilter(patterns, engines);
    EXPECT_FALSE(prefilter.MultiPattern(0));
    EXPECT_FALSE(prefilter.MultiPattern(1));
    EXPECT_FALSE(prefilter.MultiPattern(3));
    EXPECT_EQ(prefilter.MultiPattern(2),
              engines == PatternPrefilter::Engines::Best && HyperscanScanner::Supported());
    EXPECT_FALSE(prefilter.AlwaysRuns(0));  // " twice" is required
    EXPECT_TRUE(prefilter.AlwaysRuns(1));
    const std::vector<bool> none = prefilter.Candidates("nothing here");
    EXPECT_FALSE(none[0]);
    EXPECT_TRUE(none[1]);
    EXPECT_FALSE(none[2]);
    const std::vector<bool> all = prefilter.Candidates("aa twice, PLAIN and other");
    EXPECT_TRUE(all[0]);
    EXPECT_TRUE(all[1]);
    EXPECT_TRUE(all[2]);
    EXPECT_TRUE(all[3]);
  }
}

// The texts the body tables see: the sample texts, and the body and
// stripped texts of the fixtures.
std::vector<std::string> BodyTexts() {
  std::vector<std::string> texts = SampleTexts();
  for (const auto &name : ClassifyFixtureNames()) {
    const std::string body = BodyText(LoadClassifyFixture(name));
    texts.push_back(body);
    texts.push_back(StrippedText(body));
  }
  return texts;
}

// No match of a row starts before the bound, and the search from the bound
// finds the whole search's match.
TEST(PatternPrefilter, FirstStartIsNeverPastAMatch) {
  REQUIRE_HYPERSCAN();
  const std::vector<std::string> patterns = PatternsOf(BodyRules);
  const PatternPrefilter prefilter(patterns, PatternPrefilter::Engines::Best,
                                   PatternPrefilter::Starts::Bounded);
  RegularExpression whole, bounded;
  std::size_t found = 0, raised = 0;
  for (const std::string &text : BodyTexts()) {
    const std::vector<bool> candidates = prefilter.Candidates(text);
    whole.SetText(text);
    bounded.SetText(text);
    for (std::size_t row = 0; row < patterns.size(); ++row) {
      whole.SetBuiltInPattern(patterns[row]);
      const bool hit = whole.Search();
      if (!candidates[row]) {
        EXPECT_FALSE(hit) << "row " << row << " was skipped but matches:\n" << text;
        continue;
      }
      const std::size_t from = prefilter.FirstStart(row, text);
      raised += from > 0;
      if (hit) {
        ++found;
        EXPECT_LT(from, whole.MatchPosition()) << "row " << row << " in:\n" << text;
      }
      bounded.SetBuiltInPattern(patterns[row]);
      EXPECT_EQ(bounded.SearchFrom(from), hit) << "row " << row << " in:\n" << text;
      EXPECT_EQ(bounded.MatchPosition(), whole.MatchPosition()) << "row " << row;
      EXPECT_EQ(bounded.MatchLength(), whole.MatchLength()) << "row " << row;
    }
  }
  EXPECT_GT(found, 20u);   // the texts do reach the rows
  EXPECT_GT(raised, 20u);  // and the bounds do skip positions
}

TEST(PatternPrefilter, NoStartBoundsUnlessAskedFor) {
  const PatternPrefilter prefilter({"b+c"});
  EXPECT_EQ(prefilter.FirstStart(0, "aaaabbc"), 0u);
  const PatternPrefilter literals({"b+c"}, PatternPrefilter::Engines::LiteralsOnly,
                                  PatternPrefilter::Starts::Bounded);
  EXPECT_EQ(literals.FirstStart(0, "aaaabbc"), 0u);
}

TEST(PatternPrefilter, FirstStartOfASimpleRow) {
  REQUIRE_HYPERSCAN();
  const PatternPrefilter prefilter({"b+c", "x.{0,3}y"}, PatternPrefilter::Engines::Best,
                                   PatternPrefilter::Starts::Bounded);
  EXPECT_EQ(prefilter.FirstStart(0, "aaaabbc"), 4u);
  // Its first end bounds it too: "x" then at most three bytes then "y".
  EXPECT_EQ(prefilter.FirstStart(1, "x" + std::string(20, '-') + "x--y"), 21u);
  EXPECT_EQ(prefilter.FirstStart(0, "no match"), 8u);  // the end: nothing starts
}

TEST(PatternPrefilter, ScansPastNulWithHyperscan) {
  REQUIRE_HYPERSCAN();
  const PatternPrefilter prefilter({"secret", "plain\\x00s", "absent"});
  ASSERT_TRUE(prefilter.MultiPattern(0));
  const std::vector<bool> candidates = prefilter.Candidates("PLAIN\0secret"s);
  EXPECT_TRUE(candidates[0]);
  EXPECT_TRUE(candidates[1]);
  EXPECT_FALSE(candidates[2]);
}

}  // namespace
}  // namespace qnf
