/*
 * Checks what RegularExpression reports for a pattern and a text: whether a match is found, its
 * 1-based position and length, and the count of matches. Two parameterized suites run tables of
 * cases, one through Search and one through SearchFrom with a starting offset. The single tests
 * after them cover matches too costly to finish, counting, changing the pattern on a live object,
 * ownership of the text and use from several threads. Invalid and empty patterns are expected to
 * give no match rather than an exception.
 */
#include "platform/regex/RegularExpression.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qnf {
namespace {

struct SearchCase {
  const char *Name;
  std::string Pattern;
  std::string Text;
  bool Found;
  std::size_t Position;  // 1-based, when found
  std::size_t Length;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SearchCase &c, std::ostream *out) { *out << c.Name; }

class RegexSearch : public ::testing::TestWithParam<SearchCase> {};

// A failed search must also report position 0 and length 0; as positions count from 1, 0 cannot be
// mistaken for a match.
TEST_P(RegexSearch, FindsTheLeftmostMatch) {
  const SearchCase &c = GetParam();
  RegularExpression re;
  re.SetPattern(c.Pattern);
  re.SetText(c.Text);
  EXPECT_EQ(re.Search(), c.Found);
  EXPECT_EQ(re.MatchPosition(), c.Found ? c.Position : 0u);
  EXPECT_EQ(re.MatchLength(), c.Found ? c.Length : 0u);
}

using std::string_literals::operator""s;

// Positions count bytes, line breaks and NULs included: in "a\r\nb" the b is at 4. In "&#1234;
// &#12;" the first entity has four digits, one more than {1,3} allows before the semicolon, so the
// match is the second, at 9. HighBytesExact shows that case folding covers the ASCII t but not
// \xe9 against \xc9. Texts with a NUL need the s suffix, since a plain literal would end at the
// NUL when turned into a string.
INSTANTIATE_TEST_SUITE_P(
    Semantics, RegexSearch,
    ::testing::Values(
        SearchCase{"IgnoresCase", "free MONEY", "get Free money now", true, 5, 10},
        SearchCase{"PositionIsOneBased", "a", "a", true, 1, 1},
        SearchCase{"DotMatchesLineBreaks", "a.b", "a\nb", true, 1, 3},
        SearchCase{"CaretAtLineStart", "^b", "a\r\nb", true, 4, 1},
        SearchCase{"DollarAtLineEnd", "a$", "xa\nb", true, 2, 1},
        SearchCase{"WordBoundary", "\\bcat\\b", "concat cat", true, 8, 3},
        SearchCase{"LazyRepeat", "<(.+?)>", "x<a>b>", true, 2, 3},
        SearchCase{"LazyNeedsOneCharacter", "<(.+?)>", "<>a>", true, 1, 4},
        SearchCase{"CountedRepeat", "&#\\d{1,3};", "&#1234; &#12;", true, 9, 5},
        SearchCase{"BackReference", "(\\w)\\1", "abccd", true, 3, 2},
        SearchCase{"QuotedRun", "\\Qa.b\\E", "axb a.b", true, 5, 3},
        SearchCase{"NonCapturingGroup", "(?:ab)+", "xababa", true, 2, 4},
        SearchCase{"HighBytesExact", "\xe9t\xe9", "\xc9T\xc9 \xe9T\xe9", true, 5, 3},
        SearchCase{"EmptyTextMatchesEmptyPattern", "^\\s*$", "", true, 1, 0},
        SearchCase{"EmptyPatternNeverMatches", "", "anything", false, 0, 0},
        SearchCase{"InvalidPatternNeverMatches", "(unclosed", "(unclosed", false, 0, 0},
        SearchCase{"InvalidFilterLine", "[z-a]", "abc", false, 0, 0},
        SearchCase{"TextAfterNulIsSearched", "secret", "plain\0secret"s, true, 7, 6},
        SearchCase{"MatchAcrossNul", "n.s", "plain\0secret"s, true, 5, 3},
        SearchCase{"TextBeforeNulIsSearched", "plain", "plain\0secret"s, true, 1, 5},
        // A pattern that begins with a bounded repeat: Boost's accept-any
        // rule reports a later start here; the leftmost one is at 2.
        SearchCase{"LeadingBoundedRepeatLeftmost", "\\S{0,3}ab", "x.a.abo44", true, 2, 5},
        // TextRules row 325 on a text where the accept-any rule finds nothing.
        SearchCase{"TextRules325",
                   "\\b\\S{0,20}(?:[^0-9][42](?:yo)?u|for-*you)(?:[.-]\\S{1,20})?\\@\\S{1,20}\\."
                   "(?:net|com|org|info)\\b",
                   "for-youfoo.net4u<1foob2u.x@x.com", true, 4, 29}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.Name); });

struct SearchFromCase {
  const char *Name;
  std::string Pattern;
  std::string Text;
  std::size_t From;
  bool Found;
  std::size_t Position;  // 1-based, in the whole text
  std::size_t Length;
};

void PrintTo(const SearchFromCase &c, std::ostream *out) { *out << c.Name; }

class RegexSearchFrom : public ::testing::TestWithParam<SearchFromCase> {};

// A search from an offset before which no match starts gives what the whole
// search gives, the text before the offset still read as context.
TEST_P(RegexSearchFrom, GivesTheWholeSearchesMatch) {
  const SearchFromCase &c = GetParam();
  RegularExpression re;
  re.SetPattern(c.Pattern);
  re.SetText(c.Text);
  EXPECT_EQ(re.SearchFrom(c.From), c.Found);
  EXPECT_EQ(re.MatchPosition(), c.Found ? c.Position : 0u);
  EXPECT_EQ(re.MatchLength(), c.Found ? c.Length : 0u);
  // A whole search on the same object must give the same result, so the offset given to SearchFrom
  // may not stick.
  EXPECT_EQ(re.Search(), c.Found);
  EXPECT_EQ(re.MatchPosition(), c.Found ? c.Position : 0u);
}

// From is a 0-based offset while Position is 1-based, so a match right at offset 2 is reported at
// 3. In "concat cat" offset 3 is the c inside "concat"; the n before it still counts, so \b fails
// there and the match is at 8. An offset beyond the text, 10 in a text of 3 bytes, is a plain "not
// found".
INSTANTIATE_TEST_SUITE_P(
    Offsets, RegexSearchFrom,
    ::testing::Values(
        SearchFromCase{"FromZero", "cat", "a cat", 0, true, 3, 3},
        SearchFromCase{"PositionCountsFromTheTextStart", "cat", "a cat", 2, true, 3, 3},
        SearchFromCase{"WordBoundarySeesTheByteBefore", "\\bcat", "concat cat", 3, true, 8, 3},
        SearchFromCase{"LookBehindSeesTheTextBefore", "(?<=con)cat", "xconcat", 4, true, 5, 3},
        SearchFromCase{"CaretSeesTheLineBreakBefore", "^b", "a\nb b", 2, true, 3, 1},
        SearchFromCase{"CaretNotAfterALetter", "^b", "ab", 1, false, 0, 0},
        SearchFromCase{"TextStartOnlyAtTheStart", "\\Ab", "ab", 1, false, 0, 0},
        SearchFromCase{"NoMatchAfterTheOffset", "dog", "a cat", 1, false, 0, 0},
        SearchFromCase{"OffsetPastTheEnd", "x", "abc", 10, false, 0, 0}),
    [](const ::testing::TestParamInfo<SearchFromCase> &info) { return std::string(info.param.Name); });

// With no y to end on, the nested repeats can split the run of x in exponentially many ways.
// Giving up on that must look like an ordinary failed search, with no exception reaching the
// caller.
TEST(RegularExpression, TooComplexMatchIsNoMatch) {
  RegularExpression re;
  re.SetPattern("(?:x+x+)+y");
  re.SetText(std::string(5000, 'x'));
  EXPECT_FALSE(re.Search());
  EXPECT_EQ(re.MatchPosition(), 0u);
  EXPECT_EQ(re.Count(), 0u);
}

// The three y's are matched first, then the long run of x makes the matcher give up; the count so
// far is kept, not reset to 0.
TEST(RegularExpression, CountKeepsMatchesBeforeBoostGivesUp) {
  RegularExpression re;
  re.SetPattern("y|(?:x+x+)+z");
  re.SetText("y y y " + std::string(5000, 'x'));
  EXPECT_EQ(re.Count(), 3u);
}

struct CountCase {
  const char *Pattern;
  std::string Text;
  std::size_t Count;
};

// Each search resumes after the previous match, so "aaaaa" holds "aa" at 1 and 3 and the last a is
// left over. "x*" matches empty before a, before b and at the end, which makes 3. An empty text
// counts 0 even for "^\s*$", although Search does find a match there.
TEST(RegularExpression, CountsNonOverlappingMatches) {
  const CountCase cases[] = {
      {"<area[^<]+http://", "<area href=http://a><AREA x http://b><area http://", 3},
      {"aa", "aaaaa", 2},
      {"a", "", 0},
      {"^\\s*$", "", 0},
      {"x*", "ab", 3},  // empty matches count, one per position
      {"", "abc", 0},
      {"(", "abc", 0},
  };
  for (const auto &c : cases) {
    RegularExpression re;
    re.SetPattern(c.Pattern);
    re.SetText(c.Text);
    EXPECT_EQ(re.Count(), c.Count) << c.Pattern << " in " << c.Text;
  }
}

TEST(RegularExpression, NewPatternReplacesTheCompiledOne) {
  RegularExpression re;
  re.SetText("abc");
  re.SetPattern("b");
  ASSERT_TRUE(re.Search());
  EXPECT_EQ(re.MatchPosition(), 2u);
  re.SetPattern("c");
  ASSERT_TRUE(re.Search());
  EXPECT_EQ(re.MatchPosition(), 3u);
  re.SetBuiltInPattern("c");  // the same text from the other source
  ASSERT_TRUE(re.Search());
  // An empty pattern must also drop the compiled "c", or the next search would still succeed.
  re.SetPattern("");
  EXPECT_FALSE(re.Search());
  EXPECT_FALSE(re.IsValid());
}

// The caller's string changes before the search runs, so a kept reference would see "other" and
// fail.
TEST(RegularExpression, TextIsCopied) {
  std::string text = "hello";
  RegularExpression re;
  re.SetText(text);
  text = "other";
  re.SetPattern("hello");
  EXPECT_TRUE(re.Search());
}

// Each thread has its own object and sets the same five patterns 200 times, so the threads compete
// over the same built-in patterns, the invalid "(" and the empty one among them. Mismatches go to
// an atomic counter that is read only after the joins.
TEST(RegularExpression, BuiltInPatternsAreSharedAcrossThreads) {
  const std::vector<std::string> patterns = {"\\bfree\\b", "click.{0,20}here", "(", "", "\\d{3}"};
  const std::vector<bool> expected = {true, true, false, false, true};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&]() {
      RegularExpression re;
      re.SetText("FREE offer: click right here, call 555");
      for (int round = 0; round < 200; ++round)
        for (std::size_t i = 0; i < patterns.size(); ++i) {
          re.SetBuiltInPattern(patterns[i]);
          if (re.Search() != expected[i]) ++wrong;
        }
    });
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace qnf
