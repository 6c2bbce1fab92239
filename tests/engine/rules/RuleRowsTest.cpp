// Selected rows by number, each with its exact header, pattern text, weight
// and invert flag. The rows chosen are the ones most easily damaged by an
// edit: backslash- and quote-heavy patterns, bounded repeats, edge blanks,
// the quoting pair, control-character classes, weights at the extremes and
// rows whose position decides which of two near-identical rules runs first.
// Rows whose text is written in our own words (named hosts, people, adult
// terms) are checked for header, weight and flag only (Pattern nullptr here).

#include <gtest/gtest.h>

#include <string>

#include "RuleTableView.h"

namespace qnf::test {
namespace {

// One row of a rule table as the test expects it, found by table name and position. The position
// is part of the rule: scoring stops once the running total passes the threshold, so earlier rows
// can keep later ones from running, and hits are reported by row number. If a rule were inserted
// before HeaderRules row 30, the old row 30 would become 31, and the expectations from 30 on would
// be compared with the wrong rules.
struct ExpectedRow {
  // Serves both as the key given to RuleTable and as the first half of the test's name, so it must
  // not be null and must hold only characters that GoogleTest accepts in a name.
  const char *Table;
  // Counts from 0: the entry for TextRules row 409 needs a table of at least 410 rows.
  std::size_t Row;
  const char *Header;   // nullptr for the body tables
  const char *Pattern;  // nullptr: text of our own, not compared
  // Small differences matter here. In TextRules row 374, 4.9f is slightly above the double 4.9
  // used as the threshold, so that row alone makes a message spam; the next lower float would not.
  float Weight;
  // With 1 the row counts when its pattern is not found. HeaderRules row 32 looks for \S in the
  // Subject with this flag set, so it adds 0.336 to a message without any Subject text and nothing
  // to one that has a subject.
  int Invert;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as ExpectedRow; otherwise a failure shows the struct as raw bytes. Header and
// Pattern are left out because either may be null, and streaming a null char pointer is undefined.
void PrintTo(const ExpectedRow &row, std::ostream *os) { *os << row.Table << " row " << row.Row; }

// Holds no state of its own; it gives the test GetParam. Every listed row becomes a separate test,
// so a failed ASSERT ends the check of that row and the other rows still run.
class SelectedRule : public ::testing::TestWithParam<ExpectedRow> {};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, SelectedRule, ::testing::Values(
    ExpectedRow{"HeaderRules", 0, "Subject", R"~(\b(?:Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|June?|July?|Aug(?:ust)?|Sep(?:tember)?|Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?)\b)~", -0.484f, 0},
    ExpectedRow{"HeaderRules", 2, "Subject", R"~( order\b)~", -1.433f, 0},
    ExpectedRow{"HeaderRules", 3, "From", R"~(^(?:Mail Delivery \w+ )?<?mailer.?daemon\@\S+>?(?: \(Mail Delivery \w+\))?$)~", -1.451f, 0},
    ExpectedRow{"HeaderRules", 11, "Subject", R"~(Question.*(?:for|to|from eBay).*(?:seller|Member))~", -2.55f, 0},
    ExpectedRow{"HeaderRules", 17, "To", R"~(^\s*(\"?)([\w%\+\-=_\.]+)\1\s*<\2\@[\w%\+\-=_\.]+>)~", -0.298f, 0},
    ExpectedRow{"HeaderRules", 24, "To", R"~(^\s*$)~", 0.211f, 0},
    ExpectedRow{"HeaderRules", 30, "Subject", R"~((?: {6}|\t)\S)~", 2.639f, 0},
    ExpectedRow{"HeaderRules", 31, "Subject", R"~((?:[ ]{6}|\t)$)~", 0.414f, 0},
    ExpectedRow{"HeaderRules", 32, "Subject", R"~(\S)~", 0.336f, 1},
    ExpectedRow{"HeaderRules", 33, "Message-Id", R"~(\@)~", 0.323f, 1},
    ExpectedRow{"HeaderRules", 36, "Message-Id", R"~([\"=\\~])~", 1.598f, 0},
    ExpectedRow{"HeaderRules", 37, "Message-Id", R"~(^<(?:[a-zA-Z0-9.!\#\$%&'*\+\/=?\^_{}|~-]+|\".+\")\@(?:[a-zA-Z0-9.-]+|\[\d{1,3}(?:\.\d{1,3}){3}\])>(?:\s*\(.*\))?\s*$)~", 0.032f, 1},
    ExpectedRow{"HeaderRules", 38, "Date", R"~(^\s*(?:(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), )?[0-3 ]?[0-9] (?:Jan|Feb|Ma[ry]|Apr|Ju[nl]|Aug|Sep|Oct|Nov|Dec) (?:[12][901])?[0-9]{2} [0-2][0-9](?:\:[0-5][0-9]){1,2} (?:[+-][0-9]{4}|UT|[A-Z]{2,3}T)(?:\s+\(.*\))?\s*$)~", 1.518f, 1},
    ExpectedRow{"HeaderRules", 43, "To", nullptr, 0.361f, 0},
    ExpectedRow{"HeaderRules", 47, "From", nullptr, 2.202f, 0},
    ExpectedRow{"HeaderRules", 56, "Content-Type", R"~((?:\s*multipart\/)?.* type=)~", 0.402f, 0},
    ExpectedRow{"HeaderRules", 62, "Content-Type", R"~(boundary=\"----0{63}\")~", 0.009f, 0},
    ExpectedRow{"HeaderRules", 71, "Content-Type", R"~(boundary=\"==-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-==\")~", 1.0f, 0},
    ExpectedRow{"HeaderRules", 75, "From", nullptr, 1.0f, 0},
    ExpectedRow{"HeaderRules", 76, "From", R"~((?:\"[^\"]+\"|\S+)\@\S+\.\S+|<\S+(?:\!\S+)+>)~", 0.324f, 1},
    ExpectedRow{"HeaderRules", 81, "To", R"~((?:(?:\"[^\"]+\"|\S+)\@\S+\.\S+|undisclosed-recipients:|<\S+(?:\!\S+){1,}>|^\s*$))~", 0.594f, 1},
    ExpectedRow{"HeaderRules", 84, "To", R"~((@[-a-z0-9_.]{2,}).*,(?:\1.*){2,})~", 1.5f, 0},
    ExpectedRow{"HeaderRules", 86, "To", R"~(\b([a-z][a-z])[^@,<>\(\) ]{0,20}(@[-a-z0-9_\.]{3}).{0,80}?(?:\1[^@,<>\(\) ]{0,20}\2.{0,80}?){2,})~", 1.5f, 0},
    ExpectedRow{"HeaderRules", 94, "Subject", R"~(^\s*looking\s+to\s+\w+\s*\?)~", 2.5f, 0},
    ExpectedRow{"ExtraHeaderRules", 0, "X-Mailer", R"~(Internet Mail Service \([\d\.]+\))~", -0.133f, 0},
    ExpectedRow{"ExtraHeaderRules", 1, "References", R"~(^(<(?:[a-zA-Z0-9.!\#\$%&'*\+\/=?\^_{}|~-]+|\".+\")\@(?:[a-zA-Z0-9.-]+|\[\d{1,3}(?:\.\d{1,3}){3}\])>\s*)+$)~", -0.522f, 0},
    ExpectedRow{"ExtraHeaderRules", 2, "X-Mailer", R"~(^NMS FormMail\.pl.*v\d)~", -10.0f, 0},
    ExpectedRow{"ExtraHeaderRules", 3, "X-eGroups-Return", nullptr, -0.506f, 0},
    ExpectedRow{"ExtraHeaderRules", 11, "User-Agent", R"~(^Gnus\/\d\.\d+ )~", -1.0f, 0},
    ExpectedRow{"ExtraHeaderRules", 15, "X-Mailer", R"~(^[A-Fa-f0-9\.]{48,}$)~", 1.591f, 0},
    ExpectedRow{"ExtraHeaderRules", 27, "X-Mailer", nullptr, 2.735f, 0},
    ExpectedRow{"ExtraHeaderRules", 28, "X-Mailer", R"~(^X-Mailer: )~", 2.735f, 0},
    ExpectedRow{"ExtraHeaderRules", 33, "X-Mailer", R"~(^: )~", 0.542f, 0},
    ExpectedRow{"ExtraHeaderRules", 35, "X-Mailer", nullptr, 1.0f, 0},
    ExpectedRow{"ExtraHeaderRules", 39, "X-Mailer", nullptr, 1.0f, 0},
    ExpectedRow{"ExtraHeaderRules", 40, "X-Mailer", R"~(\Qcharset(89)\E)~", 1.0f, 0},
    ExpectedRow{"ExtraHeaderRules", 42, "X-Mailer", nullptr, 1.0f, 0},
    ExpectedRow{"ExtraHeaderRules", 47, "X-Mailer", R"~(Produced By Microsoft Outlook Expresso v602.00DTP)~", 2.0f, 0},
    ExpectedRow{"ExtraHeaderRules", 49, "X-Mailer", R"~(MailXCollector)~", 5.0f, 0},
    ExpectedRow{"BodyRules", 0, nullptr, R"~(<!-- \S{1,20}begin egp html banner)~", -3.052f, 0},
    ExpectedRow{"BodyRules", 1, nullptr, nullptr, -10.0f, 0},
    ExpectedRow{"BodyRules", 5, nullptr, R"~(\bon(?:Blur|Change|Focus|Error|Key(?:Press|Down|Up)|Mouse(?:Down|Up|Over|Move|Out)|Resize|Move|Scroll|Stop|Click)[\s=3d\"\']*)~", 1.0f, 0},
    ExpectedRow{"BodyRules", 9, nullptr, R"~(action=\"\&\#\d+;\&\#\d+;\&\#\d+;\&\#\d+;)~", 1.0f, 0},
    ExpectedRow{"BodyRules", 10, nullptr, R"~(<input name=.{0,5}submit.{0,99} Submit By E-Mail )~", 1.0f, 0},
    ExpectedRow{"BodyRules", 11, nullptr, R"~([^\s>]<!--.{0,12}?-->[^\s<])~", 2.083f, 0},
    ExpectedRow{"BodyRules", 28, nullptr, R"~(https?://\S{1,99}=[-_\+a-z0-9\.]+\@[-_\+a-z0-9\.]+\.[-_\+a-z0-9]{2,3})~", 2.0f, 0},
    ExpectedRow{"BodyRules", 30, nullptr, R"~(https?\:\/\/[^\/\s]*[\x00-\x08\x0b\x0c\x0e-\x1f])~", 2.209f, 0},
    ExpectedRow{"BodyRules", 31, nullptr, nullptr, 1.382f, 0},
    ExpectedRow{"BodyRules", 36, nullptr, R"~(mailto:\S{0,99}\?subject=[3D=\s\"']*remove)~", 2.0f, 0},
    ExpectedRow{"BodyRules", 48, nullptr, nullptr, 0.404f, 0},
    ExpectedRow{"BodyRules", 53, nullptr, nullptr, 1.0f, 0},
    ExpectedRow{"BodyRules", 58, nullptr, R"~(<body[^<]+bgcolor[=3d"\'\#]+[0-9a-e][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])~", 1.2f, 0},
    ExpectedRow{"BodyRules", 63, nullptr, R"~(<img[^<]{1,99}src[3D=\s\"']*.{0,99}(?:\?|[a-fd]{12,}))~", 1.0f, 0},
    ExpectedRow{"BodyRules", 64, nullptr, R"~(href[3D=\s\"']*http://.{0,150}<img.{0,50}src[3D=\s'\"]*http.{0,150}</a)~", 3.5f, 0},
    ExpectedRow{"BodyRules", 68, nullptr, R"~(<font(?:[^<]{1,99}color[3D=\s\"']*\#?[\l\d]{6}))~", 0.212f, 0},
    ExpectedRow{"BodyRules", 71, nullptr, R"~([^<][A-Za-z][A-Za-z]+.{1,15}?[\x09\x20]*_{30,})~", 0.105f, 0},
    ExpectedRow{"BodyRules", 75, nullptr, nullptr, 5.0f, 0},
    ExpectedRow{"TextRules", 0, nullptr, R"~(\bThank you for registering\b)~", -1.152f, 0},
    ExpectedRow{"TextRules", 4, nullptr, nullptr, -1.0f, 0},
    ExpectedRow{"TextRules", 10, nullptr, R"~(\*{3} \S+\s+.{10,}\b\d{2}:\d{2}:\d{2}\s)~", -2.442f, 0},
    ExpectedRow{"TextRules", 12, nullptr, R"~(\"?\w.{4,50} (?:wrote|writes):)~", -1.628f, 0},
    ExpectedRow{"TextRules", 16, nullptr, R"~((e.?mail|message) .{0,10}sen[dt] in (\w{1,10} )?compliance (?:of|with))~", 1.231f, 0},
    ExpectedRow{"TextRules", 58, nullptr, R"~(if you (?:(?:want|wish|care|prefer) not to |do ?n[o']t (?:want|wish|care) to )(?:be contacted again|receive (?:any ?)?(?:more|future|further)\b.{1,10}\b(?:e?-?mail|message|offer|solicitation)s?))~", 0.321f, 0},
    ExpectedRow{"TextRules", 65, nullptr, R"~(received.{0,15} by mistake)~", 0.0f, 0},
    ExpectedRow{"TextRules", 84, nullptr, R"~([0-9a-fA-F]{70,})~", 0.686f, 0},
    ExpectedRow{"TextRules", 101, nullptr, nullptr, 1.5f, 0},
    ExpectedRow{"TextRules", 113, nullptr, R"~(At the time of this mailing.{9,50}legitimate return email address.{100,299}internet terrorists)~", 1.0f, 0},
    ExpectedRow{"TextRules", 116, nullptr, R"~(\b(?:\d{1,3})?Million\b.{0,40}\b(?:(?:United States?|Canadian) Dollar?s?|US(?:D|\$)|U\.? ?S\.? Dollar))~", 1.952f, 0},
    ExpectedRow{"TextRules", 132, nullptr, R"~(\b(?:[a-z][-_\.\,\:\;\'\~\s]{1,3}){5,})~", 0.005f, 0},
    ExpectedRow{"TextRules", 145, nullptr, nullptr, 1.373f, 0},
    ExpectedRow{"TextRules", 185, nullptr, R"~(\b(?:(?:submitt?|list)(?:ed|ing|s)?|place(?:d|ment))\b.{0,15}\b(?:in|to).{0,15}\b(?:search(?:ing)?\s*(?:engine|site)|director(?:y|ies))s?\b)~", 2.088f, 0},
    ExpectedRow{"TextRules", 242, nullptr, R"~(\byou(?:'ve| have)? won(?!'|\w))~", 0.21f, 0},
    ExpectedRow{"TextRules", 253, nullptr, R"~(\bsatisfaction .{0,9}g(?:ua|au)ranteed|not .{0,9}satisfied\b)~", 0.321f, 0},
    ExpectedRow{"TextRules", 278, nullptr, R"~(\b(?:[0-9,]{5,9}|hundreds|thousands|millions|tons)\b.{0,15}(?:movies|videos?|xxx|streaming|pics?|photos?|of live|of images)\b)~", 0.203f, 0},
    ExpectedRow{"TextRules", 291, nullptr, nullptr, 0.364f, 0},
    ExpectedRow{"TextRules", 325, nullptr, R"~(\b\S{0,20}(?:[^0-9][42](?:yo)?u|for-*you)(?:[.-]\S{1,20})?\@\S{1,20}\.(?:net|com|org|info)\b)~", 0.443f, 0},
    ExpectedRow{"TextRules", 326, nullptr, R"~([\@\.]\S{0,20}(?:[^0-9][42](?:yo)?u|for-*you)(?:[.-]\S{1,20})?\.(?:net|com|org|info)\b)~", 0.422f, 0},
    ExpectedRow{"TextRules", 362, nullptr, R"~(BASED ON INFORMATION GATHERED ABOUT YOU, WE BELIEVE\s*YOU WOULD BE IN A POSITION TO HELP US IN TRANSFER)~", 1.0f, 0},
    ExpectedRow{"TextRules", 374, nullptr, R"~(BRAND NEW Pager FREE)~", 4.9f, 0},
    ExpectedRow{"TextRules", 384, nullptr, R"~((?:Send(?:ing) a (?:postal mail|postcard) to (?:Unsubscribe|Customer ?Service|remove)|unsubscribe by (?:postal mail|postcard)))~", 0.8f, 0},
    ExpectedRow{"TextRules", 399, nullptr, R"~(You will recive this email once)~", 5.0f, 0},
    ExpectedRow{"TextRules", 400, nullptr, R"~(D\s{0,2}I\s{0,2}P\s{0,2}L\s{0,2}O\s{0,2}M\s{0,2}A\s{0,2}S)~", 5.0f, 0},
    ExpectedRow{"TextRules", 407, nullptr, R"~(STRICTLY CONFIDENTIAL BUSINESS PROPOSAL.{1,20}TRANSFER OF.{1,20}MILLION)~", 5.0f, 0},
    ExpectedRow{"TextRules", 409, nullptr, R"~(now\s{1,10}\d+\%\s{1,10}off)~", 1.5f, 0}
    ),
    [](const auto &info) {
      // Gives names such as HeaderRules_37. The table name is needed because row numbers repeat
      // between tables (row 0 is listed for all four), and GoogleTest demands unique names, so the
      // same table and row cannot be listed twice.
      return std::string(info.param.Table) + "_" + std::to_string(info.param.Row);
    });
// clang-format on

TEST_P(SelectedRule, HoldsItsExactText) {
  const ExpectedRow &expected = GetParam();
  const RuleTableView &table = RuleTable(expected.Table);
  // Must come before any access by row: ASSERT leaves the test here, so the calls below never get
  // an index past the end. It sets only a lower bound on the table's size, so rows appended at the
  // end do not fail it.
  ASSERT_LT(expected.Row, table.RowCount);
  const std::size_t row = expected.Row;
  // A null Header skips this check; it does not require the table's own header to be null.
  if (expected.Header) {
    // ASSERT rather than EXPECT, because building a std::string from a null pointer on the next
    // line would be undefined.
    ASSERT_NE(table.Header(row), nullptr);
    // The std::string makes this compare characters; two char pointers would be compared as
    // addresses. Case counts, so "Message-ID" would not match "Message-Id".
    EXPECT_EQ(std::string(table.Header(row)), expected.Header);
  }
  // Stands outside the condition below, so a row whose text is not compared must still have a
  // pattern.
  ASSERT_NE(table.Pattern(row), nullptr);
  if (expected.Pattern) {
    // The expected texts are raw literals, so a backslash stands for itself: \b in HeaderRules row
    // 2 is two characters for the regex engine, not a backspace, and \x00 in BodyRules row 30 is
    // four characters, not a NUL that would cut the string short. Blanks count too, such as the
    // one that opens " order\b".
    EXPECT_EQ(std::string(table.Pattern(row)), expected.Pattern);
  }
  // Exact equality, with no tolerance. It also helps to tell similar neighbours apart: HeaderRules
  // rows 30 and 31 both read the Subject for six blanks or a tab, but weigh 2.639 and 0.414, so
  // swapping them fails here as well as on the pattern.
  EXPECT_EQ(table.Weight(row), expected.Weight);
  // A flipped flag would leave header, pattern and weight intact while reversing when the rule
  // counts, so it needs a check of its own.
  EXPECT_EQ(table.Invert(row), expected.Invert);
}

}  // namespace
}  // namespace qnf::test
