#include "engine/ScoreVerdict.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ClassifySamples.h"
#include "support/NestedMultipart.h"
#include "engine/rules/RuleTypes.h"

namespace qnf {
namespace {

const std::atomic<bool> kRunning{false};
const std::string kAccount = "bob@home.test";

using Source = ScoreSource;

struct Hit {
  Source From;
  std::size_t Row;
  friend bool operator==(const Hit &a, const Hit &b) { return a.From == b.From && a.Row == b.Row; }
};

std::ostream &operator<<(std::ostream &out, const Hit &hit) {
  return out << "{" << static_cast<int>(hit.From) << ", " << hit.Row << "}";
}

std::vector<Hit> HitsOf(const ScoreDetails &details) {
  std::vector<Hit> hits;
  for (const auto &hit : details.Hits) hits.push_back({hit.Source, hit.Row});
  return hits;
}

// The running score must stay below the threshold before every table row
// that adds: the tables stop as soon as it reaches 4.9.
void ExpectNoRowAfterThreshold(const ScoreDetails &details, const std::string &what) {
  float score = 0.0f;
  for (const auto &hit : details.Hits) {
    const bool tableRow = hit.Source == Source::HeaderRules || hit.Source == Source::ExtraHeaderRules ||
                          hit.Source == Source::BodyRules || hit.Source == Source::TextRules;
    if (tableRow) {
      EXPECT_LT(static_cast<double>(score), kSpamThreshold) << what;
    }
    score = static_cast<float>(static_cast<double>(score) + hit.Addend);
  }
  EXPECT_EQ(score, details.Score) << what;
}

struct FixtureCase {
  const char *File;
  std::vector<std::string> Filters;
  Verdict Expected;
  double Score;
  std::vector<Hit> Hits;
};

void PrintTo(const FixtureCase &c, std::ostream *out) { *out << c.File; }

class ScoreFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ScoreFixtures, HitTheNamedRows) {
  const FixtureCase &c = GetParam();
  const MailMessage message = LoadClassifyFixture(c.File);
  ScoreDetails details;
  EXPECT_EQ(ScoreVerdict(message, c.Filters, kAccount, kRunning, &details), c.Expected);
  EXPECT_NEAR(details.Score, c.Score, 1e-4);
  EXPECT_EQ(HitsOf(details), c.Hits);
  ExpectNoRowAfterThreshold(details, c.File);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ScoreFixtures,
    ::testing::Values(
        FixtureCase{"ham_plain.eml", {}, vdUndecided, 0.0, {}},
        // The fixed tests alone pass the threshold: no table row, no body.
        FixtureCase{"precedence_complain.eml", {}, vdSpam, 6.428, {{Source::FixedTest, 20}, {Source::FixedTest, 26}}},
        // Header rows up to the one that passes 4.9, then nothing more.
        FixtureCase{"bulk_multipart.eml", {}, vdSpam, 7.603,
                    {{Source::FixedTest, 31}, {Source::HeaderRules, 19}, {Source::HeaderRules, 21},
                     {Source::HeaderRules, 25}, {Source::HeaderRules, 27}, {Source::HeaderRules, 29},
                     {Source::HeaderRules, 34}}},
        // Body rows on the raw mark-up, stopping at the one that passes 4.9.
        FixtureCase{"html_offer.eml", {}, vdSpam, 5.761,
                    {{Source::HeaderRules, 16}, {Source::BodyRules, 3}, {Source::BodyRules, 17},
                     {Source::BodyRules, 19}, {Source::BodyRules, 26}, {Source::BodyRules, 35}}},
        FixtureCase{"image_map.eml", {}, vdUndecided, 2.0, {{Source::ImageMapLinks, 4}}},
        // The float nearest 4.9 is above the double 4.9.
        FixtureCase{"pager_row374.eml", {}, vdSpam, 4.9, {{Source::TextRules, 374}}},
        FixtureCase{"filters.eml", {}, vdUndecided, 0.0, {}},
        FixtureCase{"filters.eml", {"cheap watches"}, vdSpam, 200.0,
                    {{Source::SubjectFilter, 0}, {Source::BodyFilter, 0}}},
        // Empty and invalid lines never match; the line after them does.
        FixtureCase{"filters.eml", {"", "(", "[z-a]", "CHEAP"}, vdSpam, 200.0,
                    {{Source::SubjectFilter, 3}, {Source::BodyFilter, 3}}},
        FixtureCase{"filters.eml", {"", "", "("}, vdUndecided, 0.0, {}},
        // Only the first matching filter counts in each text.
        FixtureCase{"filters.eml", {"inside", "watches"}, vdSpam, 200.0,
                    {{Source::SubjectFilter, 0}, {Source::BodyFilter, 1}}},
        // No body: the subject filters run, the body steps do not.
        FixtureCase{"no_body.eml", {"meeting"}, vdSpam, 100.0, {{Source::SubjectFilter, 0}}}));

TEST(ScoreVerdict, FloatAndDoubleDisagreeAtTheThreshold) {
  // X-Encoding (2.72) and X-Library (2.18): the double sum is exactly the
  // double 4.9, not above it; the float score after the second addition is
  // the float nearest 4.9, which is above it, so the message is spam.
  ASSERT_FALSE(2.72 + 2.18 > kSpamThreshold);
  const MailMessage message = LoadClassifyFixture("encoding_library.eml");
  ScoreDetails details;
  EXPECT_EQ(ScoreVerdict(message, {}, kAccount, kRunning, &details), vdSpam);
  EXPECT_EQ(HitsOf(details), (std::vector<Hit>{{Source::FixedTest, 14}, {Source::FixedTest, 16}}));
  EXPECT_EQ(details.Score, static_cast<float>(static_cast<double>(static_cast<float>(2.72)) + 2.18));
  EXPECT_EQ(details.Score, 4.9f);
  EXPECT_GT(static_cast<double>(details.Score), kSpamThreshold);
}

TEST(ScoreVerdict, TableWeightOfFourPointNineAloneIsSpam) {
  EXPECT_EQ(TextRules[374].Weight, 4.9f);
  EXPECT_GT(static_cast<double>(TextRules[374].Weight), kSpamThreshold);
}

// A message as the local store gives it: no header lines at all.
MailMessage StoreMessage(const std::string &subject) {
  MailMessage message;
  message.Subject = subject;
  message.From.Address = "Alice Smith";
  if (subject.empty()) message.SetHeader("Subject", "no subject");
  return message;
}

TEST(ScoreVerdict, MessageWithoutHeaderLines) {
  const std::vector<Hit> common = {{Source::FixedTest, 31},   {Source::HeaderRules, 24},
                                   {Source::HeaderRules, 25}, {Source::HeaderRules, 32},
                                   {Source::HeaderRules, 33}, {Source::HeaderRules, 37},
                                   {Source::HeaderRules, 38}, {Source::HeaderRules, 76}};
  ScoreDetails details;
  EXPECT_EQ(ScoreVerdict(StoreMessage("Hello"), {}, kAccount, kRunning, &details), vdUndecided);
  EXPECT_NEAR(details.Score, 4.744, 1e-4);
  EXPECT_EQ(HitsOf(details), common);

  // "no subject" as the raw Subject: row 32 does not fire.
  EXPECT_EQ(ScoreVerdict(StoreMessage(""), {}, kAccount, kRunning, &details), vdUndecided);
  EXPECT_NEAR(details.Score, 4.408, 1e-4);

  // A text row of 0.245 is then enough, and nothing runs after it.
  MailMessage withBody = StoreMessage("Hello");
  withBody.Body = {"Read our PRIVACY STATEMENT before you go."};
  EXPECT_EQ(ScoreVerdict(withBody, {}, kAccount, kRunning, &details), vdSpam);
  std::vector<Hit> expected = common;
  expected.push_back({Source::TextRules, 373});
  EXPECT_EQ(HitsOf(details), expected);
  EXPECT_NEAR(details.Score, 4.989, 1e-4);
}

TEST(ScoreVerdict, StopEndsTheTablesButNotTheFixedTestsOrFilters) {
  const std::atomic<bool> stopped{true};
  MailMessage message = StoreMessage("Hello");
  message.Body = {"BRAND NEW Pager FREE"};
  ScoreDetails details;
  EXPECT_EQ(ScoreVerdict(message, {"hello"}, kAccount, stopped, &details), vdSpam);
  EXPECT_EQ(HitsOf(details), (std::vector<Hit>{{Source::FixedTest, 31}, {Source::SubjectFilter, 0}}));
  EXPECT_EQ(ScoreVerdict(message, {}, kAccount, stopped, &details), vdUndecided);
  EXPECT_EQ(details.Score, 1.0f);
}

TEST(ScoreVerdict, TooComplexFilterIsNoMatchAndTheCheckGoesOn) {
  MailMessage message = StoreMessage("Hello");
  message.Body = {std::string(5000, 'x')};
  ScoreDetails details;
  EXPECT_EQ(ScoreVerdict(message, {"(?:x+x+)+y", "hello"}, kAccount, kRunning, &details), vdSpam);
  EXPECT_EQ(details.Hits.at(8).Source, Source::SubjectFilter);
  EXPECT_EQ(details.Hits.at(8).Row, 1u);
  for (const auto &hit : details.Hits) EXPECT_NE(hit.Source, Source::BodyFilter);
}

// A message whose headers give no fixed test by themselves.
MailMessage PlainMessage(std::vector<std::string> extraHeaders, const std::string &subject = "Lunch",
                         const std::string &body = "") {
  std::string raw =
      "From: Alice Smith <alice@mail.test>\r\nTo: bob@home.test\r\nReply-To: alice@mail.test\r\n"
      "Subject: " + subject + "\r\nDate: Tue, 04 Jun 2024 10:15:00 +0000\r\n"
      "Message-Id: <1.2@mail.test>\r\n";
  for (const auto &header : extraHeaders) raw += header + "\r\n";
  raw += "\r\n" + body;
  MailMessage message;
  message.LoadMessage(raw);
  return message;
}

std::vector<std::size_t> FixedTestsOf(const MailMessage &message, const std::string &account = kAccount) {
  ScoreDetails details;
  ScoreVerdict(message, {}, account, kRunning, &details);
  std::vector<std::size_t> tests;
  for (const auto &hit : details.Hits)
    if (hit.Source == Source::FixedTest) tests.push_back(hit.Row);
  return tests;
}

struct FixedCase {
  std::vector<std::string> Headers;
  std::vector<std::size_t> Tests;
};

TEST(ScoreVerdict, FixedHeaderTests) {
  using Tests = std::vector<std::size_t>;
  ASSERT_EQ(FixedTestsOf(PlainMessage({})), Tests{});
  const FixedCase cases[] = {
      {{"X-Cron-Env: x"}, {2}},          {{"In-Reply-To: <a@b>"}, {3}},
      {{"User-Agent: x"}, {4}},          {{"X-Authentication-Warning: x"}, {5}},
      {{"X-Mailing-List: x"}, {6}},      {{"X-Loop: x"}, {7}},
      {{"X-Accept-Language: en"}, {8}},  {{"Resent-To: x"}, {9}},
      {{"Approved-By: x"}, {10}},        {{"Comment: x"}, {12}},
      {{"Date-warning: x"}, {13}},       {{"X-Encoding: x"}, {14}},
      {{"X-ESMTP: x"}, {15}},            {{"X-Library: x"}, {16}},
      {{"X-List-Unsubscribe: x"}, {17}}, {{"X-MailingID: x"}, {18}},
      {{"X-PMFLAGS: x"}, {19}},          {{"X-Precedence-Ref: x"}, {20}},
      {{"X-ServerHost: x"}, {21}},       {{"X-SMTPExp-Registration: x"}, {22}},
      {{"X-Stormpost-To: x"}, {23}},     {{"x-x: x"}, {24}},
      {{"X-Fix: x"}, {25}},              {{"Complain-To: x"}, {26}},
      {{"Microsoft: x"}, {27}},
      // A header that is present but empty does not count.
      {{"X-Encoding:"}, {}},
      // 28 and 29 and the headers they need.
      {{"X-MSMail-Priority: High"}, {28, 29}},
      {{"X-MSMail-Priority: High", "X-MimeOLE: x", "X-Mailer: x"}, {}},
      {{"X-Priority: 1"}, {29}},
      {{"X-Priority: 1", "X-Mailer: x"}, {}},
      // 11: all three parts, and only all three.
      {{"X-Mailer: MSN Explorer 8", "X-OriginalArrivalTime: x", "X-Originating-IP: [10.0.0.1]"}, {11}},
      {{"X-Mailer: MSN Explorer 8", "X-OriginalArrivalTime: x", "X-Originating-IP: 10.0.0.1"}, {}},
      {{"X-Mailer: MSN Explorer8", "X-OriginalArrivalTime: x", "X-Originating-IP: [10.0.0.1]"}, {}},
      {{"X-Mailer: MSN Explorer 8", "X-Originating-IP: [10.0.0.1]"}, {}},
  };
  for (const auto &c : cases) {
    const std::string what = c.Headers.empty() ? "" : c.Headers.front();
    EXPECT_EQ(FixedTestsOf(PlainMessage(c.Headers)), c.Tests) << what;
  }
}

TEST(ScoreVerdict, ToTextWhiteSpace) {
  using Tests = std::vector<std::size_t>;
  EXPECT_EQ(FixedTestsOf(PlainMessage({}, "Lunch")), Tests{});
  MailMessage named = PlainMessage({});
  named.Recipients = {{"Bob Jones", "bob@home.test"}};
  EXPECT_EQ(FixedTestsOf(named), Tests{1});
  MailMessage two = PlainMessage({});
  two.Recipients = {{"", "bob@home.test"}, {"", "ann@home.test"}};
  EXPECT_EQ(FixedTestsOf(two), Tests{1});
  // An address written with a blank inside its brackets keeps it, so the
  // To text is "<Undisclosed Recipients@example.com>" (31: not the account).
  MailMessage undisclosed;
  undisclosed.LoadMessage("To: <Undisclosed Recipients@example.com>\r\nSubject: Lunch\r\n\r\n");
  EXPECT_EQ(FixedTestsOf(undisclosed), (Tests{1, 31}));
  // A recipient written with a name and an empty address is "Brokers <>".
  MailMessage brokers;
  brokers.LoadMessage("To: Brokers<>\r\nSubject: Lunch\r\n\r\n");
  EXPECT_EQ(FixedTestsOf(brokers), (Tests{1, 31}));
}

struct AccountCase {
  const char *Account;
  const char *Subject;
  const char *To;
  std::vector<std::size_t> Tests;
};

TEST(ScoreVerdict, AccountAddressTests) {
  const AccountCase cases[] = {
      {"bob@home.test", "  Bob, your order", "bob@home.test", {30}},
      {"bob@home.test", "Bob your order", "bob@home.test", {}},
      {"bob@home.test", "Hi Bob, your order", "bob@home.test", {}},
      // The local part is taken literally, whatever it holds.
      {"b.b@home.test", "bxb, hello", "b.b@home.test", {}},
      {"a\\E.*@home.test", "a\\E.*, hello", "a\\E.*@home.test", {30, 31}},
      {"a\\E.*@home.test", "aXYZ, hello", "a\\E.*@home.test", {31}},
      {"a\\Q(@home.test", "a\\Q(, hello", "x@home.test", {30, 31}},
      // Without "@" the local part is empty: a subject opening with a comma.
      {"nobody", ", hello", "nobody", {30}},
      // Test 31 uses the address as a pattern: "+" repeats, "." is any.
      {"bob+tag@home.test", "Lunch", "bob+tag@home.test", {31}},
      {"bob+tag@home.test", "Lunch", "bobbtag@home.test", {}},
      {"bob@home.test", "Lunch", "bob@homeXtest", {}},
      {"bob@home.test", "Lunch", "alice@home.test", {31}},
      {"", "Lunch", "bob@home.test", {31}},
  };
  for (const auto &c : cases) {
    MailMessage message = PlainMessage({}, c.Subject);
    message.SetHeader("To", c.To);
    message.Recipients = {{"", c.To}};
    EXPECT_EQ(FixedTestsOf(message, c.Account), c.Tests) << c.Account << " / " << c.Subject;
  }
}

TEST(ScoreVerdict, SubjectLocalPartPatternEscapesEveryPunctuationByte) {
  EXPECT_EQ(SubjectLocalPartPattern(""), "^\\s*,");
  EXPECT_EQ(SubjectLocalPartPattern("Bob7"), "^\\s*Bob7,");
  EXPECT_EQ(SubjectLocalPartPattern("a\\E.*"), "^\\s*a\\x5cE\\x2e\\x2a,");
  EXPECT_EQ(SubjectLocalPartPattern("\xe9"), "^\\s*\\xe9,");
}

// The fixture messages, then the sample texts as bodies of a message that
// no header test pushes near the threshold, so that the body tables run far.
std::vector<MailMessage> RealShapedMessages() {
  std::vector<MailMessage> messages;
  for (const auto &name : ClassifyFixtureNames()) messages.push_back(LoadClassifyFixture(name));
  for (const auto &text : SampleTexts()) {
    MailMessage message = PlainMessage({});
    message.Body = {text};
    messages.push_back(message);
  }
  return messages;
}

TEST(ScoreVerdict, PrefilterGivesTheResultsOfTheFullScan) {
  const std::vector<MailMessage> messages = RealShapedMessages();
  ScoreOptions full;
  full.Prefilter = false;
  // Hyperscan where it runs (else this is the literal prefilter again), and
  // the literal prefilter that stands in where it does not.
  ScoreOptions literals;
  literals.MultiPattern = false;
  std::size_t bodyHits = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    ScoreDetails fast, literal, slow;
    const Verdict a = ScoreVerdict(messages[i], {}, kAccount, kRunning, &fast);
    const Verdict l = ScoreVerdict(messages[i], {}, kAccount, kRunning, &literal, literals);
    const Verdict b = ScoreVerdict(messages[i], {}, kAccount, kRunning, &slow, full);
    EXPECT_EQ(a, b) << "message " << i;
    EXPECT_EQ(l, b) << "message " << i;
    EXPECT_EQ(fast.Score, slow.Score) << "message " << i;
    EXPECT_EQ(literal.Score, slow.Score) << "message " << i;
    EXPECT_EQ(HitsOf(fast), HitsOf(slow)) << "message " << i;
    EXPECT_EQ(HitsOf(literal), HitsOf(slow)) << "message " << i;
    for (const auto &hit : slow.Hits)
      bodyHits += hit.Source == Source::BodyRules || hit.Source == Source::TextRules;
  }
  EXPECT_GT(bodyHits, 20u);  // the samples do reach the body tables
}

bool HitsRow(const ScoreDetails &details, Source source, std::size_t row) {
  for (const auto &hit : details.Hits)
    if (hit.Source == source && hit.Row == row) return true;
  return false;
}

const char kMultipart[] = "Content-Type: multipart/mixed; boundary=\"b0\"";
const std::string kPagerSpam = "A BRAND NEW Pager FREE with the plan.";  // TextRules row 374, 4.9

TEST(ScoreVerdictBodyText, PreambleOfAMultipartMeetsTheTextRules) {
  const std::string part = "--b0\r\nContent-Type: text/plain\r\n\r\nSee you at noon.\r\n--b0--\r\n";
  ScoreDetails details;
  ScoreVerdict(PlainMessage({kMultipart}, "Lunch", "This message is in MIME format\r\n\r\n" + part), {}, kAccount,
               kRunning, &details);
  EXPECT_TRUE(HitsRow(details, Source::TextRules, 5)) << ::testing::PrintToString(HitsOf(details));
  ScoreVerdict(PlainMessage({kMultipart}, "Lunch", part), {}, kAccount, kRunning, &details);
  EXPECT_FALSE(HitsRow(details, Source::TextRules, 5));
}

TEST(ScoreVerdictBodyText, MultipartWhoseBoundaryNeverAppearsIsScoredOnItsText) {
  // Delimiter lines of another boundary: the whole body is the body text.
  const MailMessage message = PlainMessage(
      {kMultipart}, "Lunch",
      "--b1\r\nContent-Type: text/plain\r\n\r\n" + kPagerSpam + "\r\n--b1--\r\n");
  ScoreDetails details;
  EXPECT_EQ(ScoreVerdict(message, {}, kAccount, kRunning, &details), vdSpam);
  EXPECT_TRUE(HitsRow(details, Source::TextRules, 374));
  EXPECT_EQ(ScoreVerdict(message, {"pager free"}, kAccount, kRunning, &details), vdSpam);
  EXPECT_TRUE(HitsRow(details, Source::BodyFilter, 0));
}

// The body of kMultipart with the spam as a text part `levels` multiparts deep.
std::string NestedSpam(int levels) {
  return qnf::test::NestedMultipartBody(levels, "Content-Type: text/plain\r\n\r\n" + kPagerSpam);
}

// The body of kMultipart: `before` attachments, then the spam as a text part.
std::string SpamAfterParts(std::size_t before) {
  std::string body;
  for (std::size_t i = 0; i < before; ++i) body += "--b0\r\nContent-Type: application/octet-stream\r\n\r\nAAAA\r\n";
  return body + "--b0\r\nContent-Type: text/plain\r\n\r\n" + kPagerSpam + "\r\n--b0--\r\n";
}

TEST(ScoreVerdictBodyText, SpamPastTheLimitsIsJudgedLikeTheSameSpamAtTheLimits) {
  const struct {
    const char *What;
    std::string AtLimit;
    std::string PastLimit;
  } cases[] = {
      {"nesting", NestedSpam(MailMessage::kMaxNestingDepth), NestedSpam(MailMessage::kMaxNestingDepth + 1)},
      {"parts", SpamAfterParts(MailMessage::kMaxParts - 1), SpamAfterParts(MailMessage::kMaxParts)},
  };
  const std::vector<std::string> filters = {"pager free"};
  for (const auto &c : cases) {
    for (const std::string *body : {&c.AtLimit, &c.PastLimit}) {
      const bool past = body == &c.PastLimit;
      const MailMessage message = PlainMessage({kMultipart}, "Lunch", *body);
      ScoreDetails details;
      EXPECT_EQ(ScoreVerdict(message, {}, kAccount, kRunning, &details), vdSpam) << c.What << " past " << past;
      EXPECT_TRUE(HitsRow(details, Source::TextRules, 374)) << c.What << " past " << past;
      EXPECT_EQ(ScoreVerdict(message, filters, kAccount, kRunning, &details), vdSpam) << c.What << " past " << past;
      EXPECT_TRUE(HitsRow(details, Source::BodyFilter, 0)) << c.What << " past " << past;
    }
  }
}

TEST(ScoreVerdict, FilterPrefilterGivesTheResultsOfEveryLine) {
  const std::vector<MailMessage> messages = RealShapedMessages();
  // Lines that the literals rule out, lines they cannot read, invalid and
  // empty lines, and the same list changed between messages.
  const std::vector<std::vector<std::string>> lists = {
      {"zzqx never", "(", "", "[z-a]", "cheap\\s+watches", "click.{0,20}here", "^\\s*dear"},
      {"\\d{3}", "remove", "(?:free|gratis) money"},
      {"zzqx never", "qqzx either"},
  };
  ScoreOptions full;
  full.Prefilter = false;
  std::size_t filterHits = 0;
  for (const auto &filters : lists)
    for (std::size_t i = 0; i < messages.size(); ++i) {
      ScoreDetails fast, slow;
      EXPECT_EQ(ScoreVerdict(messages[i], filters, kAccount, kRunning, &fast),
                ScoreVerdict(messages[i], filters, kAccount, kRunning, &slow, full));
      EXPECT_EQ(HitsOf(fast), HitsOf(slow)) << "message " << i;
      for (const auto &hit : slow.Hits)
        filterHits += hit.Source == Source::SubjectFilter || hit.Source == Source::BodyFilter;
    }
  EXPECT_GT(filterHits, 10u);
}

}  // namespace
}  // namespace qnf
