#include "engine/TextStrip.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/regex/RegularExpression.h"

namespace qnf {
namespace {

using std::string_literals::operator""s;

// The deletion loop in its plain form: search from the start, delete the
// whole match at its reported place, search the shortened text again.
std::string DeleteEveryMatch(const char *pattern, std::string text) {
  RegularExpression re;
  re.SetBuiltInPattern(pattern);
  re.SetText(text);
  while (re.Search()) {
    text.erase(re.MatchPosition() - 1, re.MatchLength());
    re.SetText(text);
  }
  return text;
}

std::string LiteralStrip(const std::string &body) {
  return DeleteEveryMatch("&#\\d{1,3};", DeleteEveryMatch("<(.+?)>", body));
}

struct StripCase {
  const char *Name;
  std::string Body;
  std::string Expected;
};

TEST(TextStrip, DeletesTagsThenReferences) {
  const StripCase cases[] = {
      {"WordBetweenTags", "say <b>hello</b>&#65;&#33; now", "say hello now"},
      {"OpenWithoutClose", "a < b and c", "a < b and c"},
      {"FourDigitReferenceStays", "x&#1234;y", "x&#1234;y"},
      {"TagAcrossLines", "a<p\r\nclass=x>b", "ab"},
      {"EmptyTagNeedsOneCharacter", "a<>b>c", "ac"},
      {"ShortestTag", "a<b>>c", "a>c"},
      {"ReferenceFormedAcrossJoin", "&#&#38;38;", ""},
      {"ReferenceFormedAcrossTag", "&#<i>65;", ""},
      {"TagsGoFirst", "<&#60;>x", "x"},
      {"NulDoesNotStopTheSearch", "a<b>c\0<d>&#65;"s, "ac\0"s},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(StrippedText(c.Body), c.Expected) << c.Name;
    EXPECT_EQ(LiteralStrip(c.Body), c.Expected) << c.Name << " (literal loop)";
  }
}

TEST(TextStrip, LinearLoopsEqualTheLiteralLoopsOnRandomText) {
  // A small alphabet of the characters the two patterns care about makes
  // nested and joined tags and references common.
  const std::string alphabet = "<>&#;1234a \r\n";
  std::mt19937 random(4242);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    if (random() % 10 == 0) text.insert(random() % (text.size() + 1), 1, '\0');
    ASSERT_EQ(StripTags(text), DeleteEveryMatch("<(.+?)>", text)) << text;
    ASSERT_EQ(StripCharacterReferences(text), DeleteEveryMatch("&#\\d{1,3};", text)) << text;
    ASSERT_EQ(StrippedText(text), LiteralStrip(text)) << text;
  }
}

}  // namespace
}  // namespace qnf
