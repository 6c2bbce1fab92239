// Sample texts that rows must find and must not find. Most cover the rows
// written in our own words (named hosts, people, adult terms), whose text is
// not fixed elsewhere: each keeps its described header, shape and weight, and
// these samples pin the shape. A few more pin behaviour of quoted rows that
// the scorer's results depend on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuleTableView.h"

namespace qnf::test {
namespace {

// One expectation: a search with the pattern of the given row either finds the text or does not.
// Only the pattern is tried, so the row's header name, weight and invert flag play no part, and
// the text stands for the header value or body text itself.
struct Sample {
  // Looked up by exact name in RuleTable, which throws std::invalid_argument for a name it does
  // not hold, so a misspelt table fails the sample instead of skipping it.
  const char *Table;
  // Counted from zero in table order. Inserting or removing a row shifts the numbers of the rows
  // after it, so the samples, the lists of own rows below and the row sets in RuleTablesTest.cpp
  // have to move with it.
  std::size_t Row;
  // Becomes a std::string on its way into the search, so the text ends at its first zero
  // character. An empty text is valid and is used for HeaderRules rows 24 and 81.
  const char *Text;
  // The outcome of the raw search, not whether the row adds its weight. HeaderRules row 38 is
  // inverted: it expects true for a date ending in +0100 and false for the same date without a
  // zone, yet the second is the one on which the row fires.
  bool Found;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// Sample. Without it gtest would print the raw bytes of the struct, showing pointers instead of a
// table and a text.
void PrintTo(const Sample &s, std::ostream *os) {
  *os << s.Table << " row " << s.Row << (s.Found ? " finds \"" : " misses \"") << s.Text << '"';
}

// Builds the last part of the test name. The text is left out because gtest accepts only letters,
// digits and underscores there, and sample texts are full of blanks and punctuation.
std::string SampleName(const Sample &s, std::size_t index) {
  // Table, row and outcome can repeat, so the index makes the name unique, as gtest demands. The
  // first OwnWords sample becomes HeaderRules_43_finds_0 and the third HeaderRules_43_misses_2.
  // The index starts again at 0 in Quoted, where the suite prefix keeps the names apart. A sample
  // added in the middle renames those after it, which matters to saved test filters.
  return std::string(s.Table) + "_" + std::to_string(s.Row) + (s.Found ? "_finds_" : "_misses_") +
         std::to_string(index);
}

// Shared by the OwnWords and Quoted lists, so both run through the same test body and differ only
// in their prefix.
class RuleSample : public ::testing::TestWithParam<Sample> {};

// Texts that must miss matter as much as those that must be found, since they catch a pattern that
// has grown too wide. The two often differ in one detail: TextRules row 4 finds its sentence with
// the closing full stop and misses it without.
TEST_P(RuleSample, FindsOnlyWhatItShould) {
  const Sample &sample = GetParam();
  // Refers to an element of the static vector in AllRuleTables, so it stays valid for the whole
  // run.
  const RuleTableView &table = RuleTable(sample.Table);
  // Has to be a fatal check and come before Pattern is called. At RowCount the end row holds a
  // null pattern, from which no std::string may be built, and beyond it the index leaves the
  // array.
  ASSERT_LT(sample.Row, table.RowCount);
  // Compiles the pattern afresh for this sample and searches anywhere in the text, ignoring letter
  // case. A pattern that does not compile throws boost::regex_error, which gtest reports as a
  // failure of this sample.
  EXPECT_EQ(RuleFinds(table.Pattern(sample.Row), sample.Text), sample.Found)
      << sample.Table << " row " << sample.Row << ": " << table.Pattern(sample.Row) << "\n  on: "
      << sample.Text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(OwnWords, RuleSample, ::testing::Values(
    Sample{"HeaderRules", 43, "John <john@example.com>", true},
    Sample{"HeaderRules", 43, "you@yourdomain.net", true},
    Sample{"HeaderRules", 43, "list@examples.com", false},
    Sample{"HeaderRules", 43, "someone@company.org", false},
    Sample{"HeaderRules", 47, "Bob <bob@freemail.example>", true},
    Sample{"HeaderRules", 47, "bob@freemail-example.com", false},
    Sample{"HeaderRules", 75, "news@bulkpublisher.example", true},
    Sample{"HeaderRules", 75, "news@a.7.bulkpublisher.example", true},
    Sample{"HeaderRules", 75, "news@ab.bulkpublisher.example", false},
    Sample{"ExtraHeaderRules", 3, "sentto-123456-7890-1061234567-joe=example.com@returns.groups.yahoo.com", true},
    Sample{"ExtraHeaderRules", 3, "sentto-@returns.groups.yahoo.com", false},
    Sample{"ExtraHeaderRules", 3, "bounce-1234@returns.groups.yahoo.com", false},
    Sample{"ExtraHeaderRules", 3, "sentto-1234@returns.groups.yahoo.com.example", false},
    Sample{"ExtraHeaderRules", 27, "JiXing V2.0 build 1234 Design By Zhang San", true},
    Sample{"ExtraHeaderRules", 27, "JiXing mailer, this text is far too long to fit Design By Zhang San", false},
    Sample{"ExtraHeaderRules", 35, "Group mailer made from John Doe", true},
    Sample{"ExtraHeaderRules", 35, "made from scratch", false},
    Sample{"ExtraHeaderRules", 39, "Super Mailer by Richard Roe", true},
    Sample{"ExtraHeaderRules", 42, "Opt-In Lightning By Example Software v2", true},
    Sample{"BodyRules", 1, "<img src=\"http://us.i1.yahoo.com/logo.gif\">", true},
    Sample{"BodyRules", 1, "<a href=3D\"http://www.hotmail.com/\">", true},
    Sample{"BodyRules", 1, "<a href='http://login.msn.com/'>", true},
    Sample{"BodyRules", 1, "<a href=\"http://hotmail.com/\">", false},
    Sample{"BodyRules", 1, "<a href=\"http://www.example.org/\">", false},
    Sample{"BodyRules", 31, "http://www.hotsexvideos.example/", true},
    Sample{"BodyRules", 31, "https://free-porn4u.example.net/x", true},
    Sample{"BodyRules", 31, "http://www.example.org/porn/", false},
    Sample{"BodyRules", 32, "http://clickthrough-ads.example/c?id=1", true},
    Sample{"BodyRules", 43, "autoremove-list.example", true},
    Sample{"BodyRules", 44, "webhosting-service.example", true},
    Sample{"BodyRules", 45, "free-webspace.example", true},
    Sample{"BodyRules", 46, "freehosting-one.example", true},
    Sample{"BodyRules", 47, "http://members.freesitehost.example/~me", true},
    Sample{"BodyRules", 48, "<a href=\"http://rd.yahoo.com/dir/*http://shop.example/\">", true},
    Sample{"BodyRules", 48, "https://g.msn.com/0nwenus0/AJ/", true},
    Sample{"BodyRules", 48, "rd.yahoo.com without a scheme before it", false},
    Sample{"BodyRules", 49, "adultsite.example", true},
    Sample{"BodyRules", 50, "freewebsite.example", true},
    Sample{"BodyRules", 51, "removal-list.example", true},
    Sample{"BodyRules", 52, "bulksender.example", true},
    Sample{"BodyRules", 53, "bulkadvertiser.example", true},
    Sample{"BodyRules", 53, "bulkadvertiser-example", true},
    Sample{"BodyRules", 54, "http://legislature.example/members/jdoe/", true},
    Sample{"BodyRules", 55, "http://www.paidtoclick.example/?ref=1", true},
    Sample{"BodyRules", 55, "paidtoclick.example", false},
    Sample{"BodyRules", 75, "http://track.affiliate-network.example/a", true},
    Sample{"BodyRules", 75, "track-affiliate-network_example", true},
    Sample{"TextRules", 4, "This list is hosted free of charge by freelists.example.", true},
    Sample{"TextRules", 4, "This list is hosted free of charge by freelists.example", false},
    Sample{"TextRules", 101, "Enlarge your penis by 3 inches", true},
    Sample{"TextRules", 101, "Get a bigger, harder manhood", true},
    Sample{"TextRules", 101, "Increase your sales by 20%", false},
    Sample{"TextRules", 101, "a longer cocktail hour", false},
    Sample{"TextRules", 102, "penis enlargement pills", true},
    Sample{"TextRules", 102, "breast cancer awareness", false},
    Sample{"TextRules", 122, "My wife, Jane and I", true},
    Sample{"TextRules", 122, "Mi esposa, Jane", true},
    Sample{"TextRules", 122, "My wife, Janet", false},
    Sample{"TextRules", 145, "As seen on TV!", true},
    Sample{"TextRules", 145, "as seen on national TV", true},
    Sample{"TextRules", 145, "As seen on: the news", true},
    Sample{"TextRules", 145, "as seen on CNN", true},
    Sample{"TextRules", 145, "seen on Jane Doe Show", true},
    Sample{"TextRules", 145, "seen on the beach", false},
    Sample{"TextRules", 280, "barely legal", true},
    Sample{"TextRules", 280, "barely legally", false},
    Sample{"TextRules", 281, "lolitas", true},
    Sample{"TextRules", 283, "blow-jobs", true},
    Sample{"TextRules", 283, "blow the job", false},
    Sample{"TextRules", 284, "big tits", true},
    Sample{"TextRules", 284, "big titles", false},
    Sample{"TextRules", 285, "horny", true},
    Sample{"TextRules", 285, "a cocktail", false},
    Sample{"TextRules", 287, "horse sex", true},
    Sample{"TextRules", 287, "horse riding", false},
    Sample{"TextRules", 288, "slut-fest", true},
    Sample{"TextRules", 288, "pornfest", true},
    Sample{"TextRules", 288, "a festival", false},
    Sample{"TextRules", 289, "live nude girls", true},
    Sample{"TextRules", 289, "live music tonight", false},
    Sample{"TextRules", 290, "hardcore teen", true},
    Sample{"TextRules", 290, "h@rd-core amateurs", true},
    Sample{"TextRules", 290, "extreme hard core", true},
    Sample{"TextRules", 290, "hardcore gamers", false},
    Sample{"TextRules", 291, "hot babes", true},
    Sample{"TextRules", 291, "horny housewives", true},
    Sample{"TextRules", 291, "hot weather", false},
    Sample{"TextRules", 291, "hot glass", false},
    Sample{"TextRules", 292, "best porn sites", true},
    Sample{"TextRules", 292, "the best price", false},
    Sample{"TextRules", 293, "sexy girls", true},
    Sample{"TextRules", 293, "sexy cars", false},
    Sample{"TextRules", 294, "shower cam", true},
    Sample{"TextRules", 294, "webcam sex", true},
    Sample{"TextRules", 294, "shower gel from Cambridge", false},
    Sample{"TextRules", 295, "amateur porn", true},
    Sample{"TextRules", 295, "horny amateurs", true},
    Sample{"TextRules", 295, "amateur radio", false},
    Sample{"TextRules", 296, "nude celebrities", true},
    Sample{"TextRules", 296, "celebrity sex tapes", true},
    Sample{"TextRules", 296, "celebrity gossip", false},
    Sample{"TextRules", 298, "up-skirts", true},
    Sample{"TextRules", 298, "up the skirt", false},
    Sample{"TextRules", 303, "rape videos", true},
    Sample{"TextRules", 303, "rapeseed oil and grape pics", false},
    Sample{"TextRules", 304, "horny lesbians", true},
    Sample{"TextRules", 304, "lesbian sluts", true},
    Sample{"TextRules", 304, "lesbian rights", false},
    Sample{"TextRules", 386, "bigger \t manmeat", true},
    Sample{"TextRules", 386, "bigger meat", false},
    Sample{"TextRules", 391, "tiny weenie", true},
    Sample{"TextRules", 391, "tiny wee", false},
    Sample{"TextRules", 394, "never SEEN sh*t like this", true},
    Sample{"TextRules", 394, "never seen shit like this", false},
    Sample{"TextRules", 395, "b*tches", true},
    Sample{"TextRules", 395, "bitches", false},
    Sample{"TextRules", 396, "p*ssy", true},
    Sample{"TextRules", 396, "pussy", false}),
    [](const auto &info) { return SampleName(info.param, info.index); });

// Several pairs here show that a blank at the end of a pattern counts: ExtraHeaderRules row 33
// finds ": Foo" but not ":Foo", and TextRules row 61 needs a blank after "because". HeaderRules
// rows 2 and 8 share one pattern, so both get the same text. The literal in the BodyRules row 30
// sample is split after \x01 because a hex escape takes in every hex digit that follows: joined
// up, it would read \x01a, a single character, and lose the letter a.
INSTANTIATE_TEST_SUITE_P(Quoted, RuleSample, ::testing::Values(
    Sample{"HeaderRules", 2, "Your order #1234", true},
    Sample{"HeaderRules", 8, "Your order #1234", true},
    Sample{"HeaderRules", 2, "order now", false},
    Sample{"HeaderRules", 24, "", true},
    Sample{"HeaderRules", 24, " \t", true},
    Sample{"HeaderRules", 24, "me@example.com", false},
    Sample{"HeaderRules", 38, "Mon, 3 Feb 2003 10:22:33 +0100", true},
    Sample{"HeaderRules", 38, "3 Feb 2003 10:22 GMT (Greenwich)", true},
    Sample{"HeaderRules", 38, "Mon, 3 Feb 2003 10:22:33", false},
    Sample{"HeaderRules", 81, "", true},
    Sample{"HeaderRules", 81, "undisclosed-recipients:;", true},
    Sample{"HeaderRules", 81, "someone", false},
    Sample{"ExtraHeaderRules", 2, "NMS FormMail.pl v1.92", true},
    Sample{"ExtraHeaderRules", 11, "Gnus/5.09 (Gnus v5.9.0)", true},
    Sample{"ExtraHeaderRules", 11, "Gnus/5.09", false},
    Sample{"ExtraHeaderRules", 28, "X-Mailer: Foo", true},
    Sample{"ExtraHeaderRules", 28, "Foo X-Mailer: ", false},
    Sample{"ExtraHeaderRules", 33, ": Foo", true},
    Sample{"ExtraHeaderRules", 33, ":Foo", false},
    Sample{"ExtraHeaderRules", 40, "Mailer charset(89) 1.0", true},
    Sample{"ExtraHeaderRules", 40, "Mailer charset89", false},
    Sample{"BodyRules", 10, "<input name=\"submit\" value=\" Submit By E-Mail \">", true},
    Sample{"BodyRules", 10, "<input name=\"submit\" value=\" Submit By E-Mail\">", false},
    Sample{"BodyRules", 11, "Vi<!-- x -->agra", true},
    Sample{"BodyRules", 11, "word <!-- c --> word", false},
    Sample{"BodyRules", 30, "http://ex\x01" "ample.example/", true},
    Sample{"TextRules", 61, "This mail was sent to you because you asked", true},
    Sample{"TextRules", 61, "mail was sent to you because", false},
    Sample{"TextRules", 374, "Get a brand new pager free today", true},
    Sample{"TextRules", 400, "D I P L O M A S", true}),
    [](const auto &info) { return SampleName(info.param, info.index); });
// clang-format on

// Every row written in our own words stays bounded: a run of "any character"
// always has an upper limit, so no such row can scan a whole body per start.
TEST(RulesInOwnWords, HaveNoUnboundedAnyCharacterRuns) {
  // Names the rows to check in one table. The lists hold the same rows as the OwnWords samples
  // above, so a row written in our own words belongs in both places.
  struct OwnRows {
    const char *Table;
    std::vector<std::size_t> Rows;
  };
  // Each number has to be below the table's RowCount, because the loop reads the pattern without
  // checking the index.
  const OwnRows own[] = {
      {"HeaderRules", {43, 47, 75}},
      {"ExtraHeaderRules", {3, 27, 35, 39, 42}},
      {"BodyRules", {1, 31, 32, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 75}},
      {"TextRules", {4,   101, 102, 122, 145, 280, 281, 283, 284, 285, 287, 288, 289, 290,
                     291, 292, 293, 294, 295, 296, 298, 303, 304, 386, 391, 394, 395, 396}},
  };
  for (const OwnRows &entry : own) {
    const RuleTableView &table = RuleTable(entry.Table);
    for (std::size_t row : entry.Rows) {
      std::string pattern = table.Pattern(row);
      // Looks at the raw characters of the pattern, not at its meaning. A counted run such as
      // .{0,40} passes, while a lazy .*? fails too, and so does an escaped dot followed by a star.
      // Being non-fatal, the check lets one run report all the rows that break the rule.
      EXPECT_EQ(pattern.find(".*"), std::string::npos) << entry.Table << " row " << row;
      EXPECT_EQ(pattern.find(".+"), std::string::npos) << entry.Table << " row " << row;
    }
  }
}

}  // namespace
}  // namespace qnf::test
