/*
 * Checks that literal texts taken from regular expressions can decide which expressions need not
 * run on a text. The first tests pin down RequiredLiterals, which turns a pattern into groups of
 * literals, and LiteralScanner, which reports which added literals occur in a text. The
 * PatternPrefilter tests then put rule tables and sample texts through the prefilter and hold its
 * answer against a real search with RegularExpression. A row that is skipped although it matches
 * is an error; a row kept without a match costs only time.
 */
#include "platform/regex/RequiredLiterals.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ClassifySamples.h"
#include "engine/rules/RuleTypes.h"
#include "platform/regex/LiteralScanner.h"
#include "platform/regex/PatternPrefilter.h"
#include "platform/regex/RegularExpression.h"

namespace qnf {
namespace {

using Groups = std::vector<std::vector<std::string>>;

// A match needs one literal from each group: {{"forget", "forgot"}, {"password"}} asks for either
// of the first two and for password as well.
struct LiteralCase {
  const char *Pattern;
  Groups Expected;  // sorted groups of sorted literals; none: always run
};

TEST(RequiredLiterals, ReadsTheLiteralsAPatternNeeds) {
  // Expected literals are in lower case with only ASCII folded, so "\xc9T\xc9" gives "\xc9t\xc9".
  // The comparison is exact, so the order within and between groups counts.
  const LiteralCase cases[] = {
      {"Free Money", {{"free money"}}},
      {"\\bclick\\s+here\\b", {{"click"}, {"here"}}},
      {"remove.{1,15}subject", {{"remove"}, {"subject"}}},
      {"(?:viagra|cialis)\\b", {{"cialis", "viagra"}}},
      {"colou?r", {{"color", "colour"}}},
      {"[Ff]org[oe]t.{0,25}[pP]assword", {{"forget", "forgot"}, {"password"}}},
      {"&#\\d{1,3};", {{"&#"}, {";"}}},
      {"\\Qa.b\\E+", {{"a."}, {"b"}}},
      {"https?\\:\\/\\/\\d+", {{"http://", "https://"}}},
      {"x{3}", {{"xxx"}}},
      {"(?:ab){2,}", {{"ab"}}},
      {"\\x41\\x42", {{"ab"}}},
      {"\xc9T\xc9", {{"\xc9t\xc9"}}},
      {"a(?=bc)", {{"a"}}},
      {"(?#note)value", {{"value"}}},
      {"(?:join|apply) .{0,10}today", {{"apply ", "join "}, {"today"}}},
      {"[^abc]def?", {{"de", "def"}}},
      // Nothing certain: always run.
      {"", {}},
      {"^\\s*$", {}},
      {"\\d+", {}},
      {"a|\\w+", {}},
      {"(?:abc)?", {}},
      {"(?x) a b c", {}},
      {"a{,3}", {}},
      {"(?<name>abc)", {}},
      {"[[:alpha:]]abc", {}},
      {"\\p{L}abc", {}},
      {"(\\w+)\\1", {}},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", {{"abcdefghij"}}},
      {"abc)", {}},
      {"*abc", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(RequiredLiterals(c.Pattern), c.Expected) << c.Pattern;
}

TEST(LiteralScanner, FindsEveryLiteralThatOccurs) {
  LiteralScanner scanner;
  // The literals overlap on purpose: "ushers" holds he, she, hers and ushe at once, and a scanner
  // that stops at the longest or first hit would lose some.
  const std::vector<std::string> literals = {"he", "she", "his", "hers", "x", "ushe", ""};
  std::vector<std::size_t> ids;
  for (const auto &literal : literals) ids.push_back(scanner.Add(literal));
  EXPECT_EQ(scanner.Add("she"), ids[1]);  // the same literal keeps its id
  scanner.Build();
  // The fixed seed, with plain modulo instead of a distribution, gives the same texts on each run,
  // so a failure can be repeated.
  std::mt19937 random(11);
  const std::string alphabet = "hersuix";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Lengths run from 0 to 19, so empty texts are scanned too.
    const int length = static_cast<int>(random() % 20);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    const std::vector<bool> found = scanner.Scan(text);
    for (std::size_t i = 0; i < literals.size(); ++i) {
      // An empty literal must be reported as absent, although std::string::find would find it at
      // position 0.
      const bool expected = !literals[i].empty() && text.find(literals[i]) != std::string::npos;
      EXPECT_EQ(found[ids[i]], expected) << literals[i] << " in " << text;
    }
  }
}

// The prefilter may only skip a row that Boost would not find: checked for
// every row of the four tables on the sample texts, with every engine
// (Hyperscan where it runs, the literals elsewhere) and with the literals
// alone.
template <typename Row>
void ExpectPrefilterSound(const Row *table, const char *name, const std::vector<std::string> &texts,
                          PatternPrefilter::Engines engines) {
  std::vector<std::string> patterns;
  // A row with a null Pattern ends the table.
  for (std::size_t row = 0; table[row].Pattern; ++row) patterns.emplace_back(table[row].Pattern);
  const PatternPrefilter prefilter(patterns, engines);
  std::vector<Groups> groups;
  for (const auto &pattern : patterns) groups.push_back(RequiredLiterals(pattern));
  std::size_t skipped = 0, found = 0;
  RegularExpression re;
  for (const auto &text : texts) {
    const std::vector<bool> candidates = prefilter.Candidates(text);
    re.SetText(text);
    for (std::size_t row = 0; row < patterns.size(); ++row) {
      re.SetBuiltInPattern(patterns[row]);
      const bool hit = re.Search();
      found += hit;
      // MatchPosition counts from 1 and substr from 0, hence the subtraction. The match is folded
      // because the literals are in lower case.
      if (hit) {
        // The match itself holds a literal of every group.
        const std::string match = FoldAsciiCase(text.substr(re.MatchPosition() - 1, re.MatchLength()));
        // A row without groups has nothing to check here.
        for (const auto &group : groups[row]) {
          bool any = false;
          for (const auto &literal : group) any = any || match.find(literal) != std::string::npos;
          EXPECT_TRUE(any) << name << " row " << row << " matched \"" << match << "\" without "
                           << group.front();
        }
      }
      // Only this direction is checked: a candidate that turns out not to match is allowed.
      if (!candidates[row]) {
        ++skipped;
        EXPECT_FALSE(hit) << name << " row " << row << " was skipped but matches:\n" << text;
      }
    }
  }
  // The samples must exercise both sides for the check to mean anything.
  EXPECT_GT(found, 0u) << name;
  EXPECT_GT(skipped, 0u) << name;
}

TEST(PatternPrefilter, SkipsOnlyRowsThatCannotMatch) {
  const std::vector<std::string> texts = SampleTexts();
  for (auto engines : {PatternPrefilter::Engines::Best, PatternPrefilter::Engines::LiteralsOnly}) {
    SCOPED_TRACE(engines == PatternPrefilter::Engines::Best ? "every engine" : "literals alone");
    ExpectPrefilterSound(HeaderRules, "HeaderRules", texts, engines);
    ExpectPrefilterSound(ExtraHeaderRules, "ExtraHeaderRules", texts, engines);
    ExpectPrefilterSound(BodyRules, "BodyRules", texts, engines);
    ExpectPrefilterSound(TextRules, "TextRules", texts, engines);
  }
}

TEST(PatternPrefilter, MostBodyRowsHaveLiterals) {
  // Not a correctness matter, but a prefilter that learns nothing would
  // silently cost the speed it exists for.
  std::vector<std::string> patterns;
  for (std::size_t row = 0; TextRules[row].Pattern; ++row) patterns.emplace_back(TextRules[row].Pattern);
  const PatternPrefilter prefilter(patterns, PatternPrefilter::Engines::LiteralsOnly);
  std::size_t always = 0;
  for (std::size_t i = 0; i < prefilter.Size(); ++i) always += prefilter.AlwaysRuns(i);
  // Fewer than a quarter of the rows may run unconditionally: of 100 rows, 24 would pass and 25
  // would fail.
  EXPECT_LT(always * 4, prefilter.Size());
}

TEST(PatternPrefilter, LooksPastNul) {
  const PatternPrefilter prefilter({"secret", "plain", "absent"},
                                   PatternPrefilter::Engines::LiteralsOnly);
  // The length 12 (5 + 1 + 6) is given because a string built from the bare pointer would end at
  // the NUL and lose "secret".
  const std::vector<bool> candidates = prefilter.Candidates(std::string("PLAIN\0secret", 12));
  EXPECT_TRUE(candidates[0]);
  // The text has PLAIN in capitals, so this also shows that candidates are found whatever the
  // ASCII case.
  EXPECT_TRUE(candidates[1]);
  EXPECT_FALSE(candidates[2]);
}

}  // namespace
}  // namespace qnf
