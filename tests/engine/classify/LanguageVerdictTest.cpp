/*
 * Checks that a message is judged by its subject bytes, sender bytes and character set names, and
 * that a rule counts only while its switch is on. A table of cases fills the fields of a
 * MailMessage directly, without parsing mail text, and compares one verdict per row. Separate
 * tests cover the two helpers, HighBitCount and CharsetUsed, and the reading of the four switches
 * from the configuration XML.
 */
#include "engine/LanguageVerdict.h"

#include <gtest/gtest.h>

#include <string>

#include "xml/TalqXML.h"

namespace qnf {
namespace {

LanguageRules Only(bool asian, bool chinese, bool korean, bool japanese) {
  LanguageRules rules;
  rules.DenyAsian = asian;
  rules.DenyChinese = chinese;
  rules.DenyKorean = korean;
  rules.DenyJapanese = japanese;
  return rules;
}

// Each of the first four has a single rule on, so a spam verdict in a row can come from that rule
// alone. Rows that pair a message with another language's rule show that the rules don't leak into
// each other.
const LanguageRules kAsian = Only(true, false, false, false);
const LanguageRules kChinese = Only(false, true, false, false);
const LanguageRules kKorean = Only(false, false, true, false);
const LanguageRules kJapanese = Only(false, false, false, true);
const LanguageRules kNone = Only(false, false, false, false);

MessagePart Part(MessagePart::Kind kind, const std::string &type, std::vector<std::string> body) {
  MessagePart part;
  part.PartKind = kind;
  part.ContentType = type;
  part.Body = std::move(body);
  return part;
}

struct LanguageCase {
  const char *Name;
  LanguageRules Rules;
  std::vector<std::string> Headers;
  std::string CharSet;
  std::vector<std::string> Body;
  std::vector<MessagePart> Parts;
  Verdict Expected;
};

// GoogleTest finds this by argument lookup and prints the row's name in failure messages; without
// it the struct would be dumped as raw bytes.
void PrintTo(const LanguageCase &c, std::ostream *out) { *out << c.Name; }

class LanguageVerdictCases : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageVerdictCases, AppliesTheRulesThatAreOn) {
  const LanguageCase &c = GetParam();
  MailMessage message;
  message.Headers = c.Headers;
  message.CharSet = c.CharSet;
  message.Body = c.Body;
  message.MessageParts = c.Parts;
  // Rows where no enabled rule hits expect vdUndecided, not vdKeep: the language step can condemn
  // a message but leaves acceptance to other steps.
  EXPECT_EQ(LanguageVerdict(message, c.Rules), c.Expected);
}

const auto kText = MessagePart::Kind::Text;
const auto kAttachment = MessagePart::Kind::Attachment;

// Literals such as "\xa1" "abcd" are split because a hex escape takes in every hex digit after it,
// and a to f are hex digits. SixOfTenHigh has 6 high bytes of 10, so 6 is over half; FiveOfTenHigh
// has 5 of 10 and stays undecided. Encoded words count as the plain ASCII they are written in.
// SenderOnContinuationLine has one high byte on each line, so it reaches two only if folded lines
// are joined. An attachment's content type is searched for a character set, but its body is not.
INSTANTIATE_TEST_SUITE_P(
    Rules, LanguageVerdictCases,
    ::testing::Values(
        // Subject: more than half of its bytes high; exactly half is no hit.
        LanguageCase{"SixOfTenHigh", kAsian, {"Subject: \xb0\xa1\xb0\xa1\xb0\xa1" "abcd"}, "", {}, {}, vdSpam},
        LanguageCase{"FiveOfTenHigh", kAsian, {"Subject: \xb0\xa1\xb0\xa1\xb0" "abcde"}, "", {}, {}, vdUndecided},
        LanguageCase{"EncodedSubjectIsSevenBit", kAsian, {"Subject: =?gb2312?B?xOO6ww==?="}, "", {}, {}, vdUndecided},
        LanguageCase{"NoSubjectText", kAsian, {"Subject: no subject"}, "", {}, {}, vdUndecided},
        LanguageCase{"SubjectRuleOff", kChinese, {"Subject: \xb0\xa1\xb0\xa1"}, "", {}, {}, vdUndecided},
        // From: two high bytes anywhere in the raw value.
        LanguageCase{"SenderTwoHigh", kAsian, {"From: Ren\xe9 L\xe9vy <r@mail.test>"}, "", {}, {}, vdSpam},
        LanguageCase{"SenderOneHigh", kAsian, {"From: Ren\xe9 <r@mail.test>"}, "", {}, {}, vdUndecided},
        LanguageCase{"SenderEncodedWords", kAsian, {"From: =?iso-8859-1?Q?Ren=E9_L=E9vy?= <r@mail.test>"}, "", {}, {}, vdUndecided},
        LanguageCase{"SenderOnContinuationLine", kAsian, {"From: Ren\xe9", " L\xe9vy <r@mail.test>"}, "", {}, {}, vdSpam},
        // Character sets, each list.
        LanguageCase{"CharsetUpperCase", kChinese, {}, "GB2312", {}, {}, vdSpam},
        LanguageCase{"ChineseBig5InBody", kChinese, {}, "", {"see charset=big5 here"}, {}, vdSpam},
        LanguageCase{"ChineseEucTw", kChinese, {}, "x-euc-tw", {}, {}, vdSpam},
        LanguageCase{"BodyNeedsCharsetPrefix", kChinese, {}, "", {"big5 only"}, {}, vdUndecided},
        LanguageCase{"KoreanKsc", kKorean, {}, "ks_c_5601-1987", {}, {}, vdSpam},
        LanguageCase{"KoreanInPartType", kKorean, {}, "", {}, {Part(kAttachment, "text/html; charset=euc-kr", {})}, vdSpam},
        LanguageCase{"KoreanOff", kChinese, {}, "euc-kr", {}, {}, vdUndecided},
        LanguageCase{"JapaneseLongerName", kJapanese, {}, "", {}, {Part(kText, "text/plain; charset=ISO-2022-JP-2", {})}, vdSpam},
        LanguageCase{"JapaneseInTextPartBody", kJapanese, {}, "", {}, {Part(kText, "text/plain", {"meta charset=shift_jis"})}, vdSpam},
        LanguageCase{"AttachmentBodyNotLookedAt", kJapanese, {}, "", {}, {Part(kAttachment, "application/octet-stream", {"charset=shift_jis"})}, vdUndecided},
        LanguageCase{"JapaneseEucJp", kJapanese, {}, "euc-jp", {}, {}, vdSpam},
        LanguageCase{"AllOff", kNone, {"Subject: \xb0\xa1\xb0\xa1"}, "gb2312", {}, {}, vdUndecided},
        LanguageCase{"WesternMail", Only(true, true, true, true), {"Subject: Hello", "From: a@mail.test"}, "iso-8859-1", {"plain text"}, {}, vdUndecided}),
    [](const ::testing::TestParamInfo<LanguageCase> &info) { return std::string(info.param.Name); });

// The boundary lies between 0x7f, which is not counted, and 0x80, which is. The last text has
// 0x80, 0xff and 0xe9 around a plain letter, hence 3.
TEST(LanguageVerdict, CountsHighBytes) {
  EXPECT_EQ(HighBitCount(""), 0u);
  EXPECT_EQ(HighBitCount("abc\x7f"), 0u);
  EXPECT_EQ(HighBitCount("\x80\xff" "a\xe9"), 3u);
}

// An empty message uses no character set. The body line is in capitals and the name asked for in
// small letters, so the match must ignore case; asking for big5 shows that a charset entry alone
// is not enough.
TEST(LanguageVerdict, CharsetUsedLooksInOrderOfPlaces) {
  MailMessage message;
  EXPECT_FALSE(CharsetUsed(message, "gb2312"));
  message.Body = {"<meta content=\"text/html; CHARSET=GB2312\">"};
  EXPECT_TRUE(CharsetUsed(message, "gb2312"));
  EXPECT_FALSE(CharsetUsed(message, "big5"));
}

struct ConfigCase {
  const char *Name;
  const char *Xml;
  LanguageRules Expected;
};

// A switch is on when its attribute has any non-empty value, so DENY_KOREAN="no" turns the rule
// on, while DENY_ASIAN="" leaves it off. A missing attribute, FILTER_RULES or OPTIONS element also
// means off.
TEST(LanguageVerdict, ReadsTheSwitchesFromTheConfiguration) {
  const ConfigCase cases[] = {
      {"NoOptions", "<QNF_CONFIGURATION></QNF_CONFIGURATION>", kNone},
      {"NoFilterRules", "<QNF_CONFIGURATION><OPTIONS SIZE_LIMIT=\"100\"></OPTIONS></QNF_CONFIGURATION>", kNone},
      {"AllOn",
       "<QNF_CONFIGURATION><OPTIONS><FILTER_RULES DENY_CHINESE=\"YES\" DENY_KOREAN=\"YES\" "
       "DENY_ASIAN=\"YES\" DENY_JAPANESE=\"YES\"></FILTER_RULES></OPTIONS></QNF_CONFIGURATION>",
       Only(true, true, true, true)},
      {"AnyValueIsOn",
       "<QNF_CONFIGURATION><OPTIONS><FILTER_RULES DENY_KOREAN=\"no\" DENY_ASIAN=\"\">"
       "</FILTER_RULES></OPTIONS></QNF_CONFIGURATION>",
       kKorean},
  };
  for (const auto &c : cases) {
    TalqDocument document(TalqParseText(c.Xml, nullptr));
    // A failed ASSERT leaves the whole test, so the null document or root is not used further, and
    // the remaining rows don't run.
    ASSERT_TRUE(document) << c.Name;
    TalqElement *root = TalqFindPath(document.get(), "QNF_CONFIGURATION");
    ASSERT_NE(root, nullptr) << c.Name;
    const LanguageRules rules = LanguageRules::FromConfiguration(root);
    EXPECT_EQ(rules.DenyAsian, c.Expected.DenyAsian) << c.Name;
    EXPECT_EQ(rules.DenyChinese, c.Expected.DenyChinese) << c.Name;
    EXPECT_EQ(rules.DenyKorean, c.Expected.DenyKorean) << c.Name;
    EXPECT_EQ(rules.DenyJapanese, c.Expected.DenyJapanese) << c.Name;
  }
  // A null configuration element is accepted and gives four switches that are off.
  const LanguageRules none = LanguageRules::FromConfiguration(nullptr);
  EXPECT_FALSE(none.DenyAsian || none.DenyChinese || none.DenyKorean || none.DenyJapanese);

  TalqDocument document(TalqParseText(
      "<QNF_CONFIGURATION><OPTIONS><FILTER_RULES DENY_CHINESE=\"YES\"></FILTER_RULES></OPTIONS>"
      "</QNF_CONFIGURATION>",
      nullptr));
  // Goes through the overload that takes the configuration element and reads the rules itself.
  // Only the character set is filled in, so the spam verdict must come from DENY_CHINESE.
  MailMessage message;
  message.CharSet = "big5";
  EXPECT_EQ(LanguageVerdict(message, TalqFindPath(document.get(), "QNF_CONFIGURATION")), vdSpam);
}

}  // namespace
}  // namespace qnf
