// The MIME decoders: header values for display and storage, encoded words,
// and the base64 and quoted-printable decoders of words and bodies.

#include <string>

#include "MessageTestUtil.h"
#include "engine/Mimeb64.h"

namespace qnf {
namespace {

using namespace std::string_literals;

struct DecodeRow {
  std::string input;
  std::string expected;
};

TEST(DecodeHeader, DecodesSplitsAndTrims) {
  const DecodeRow rows[] = {
      // Plain values come back unchanged apart from trimming and joining lines.
      {"Hello world", "Hello world"},
      {"  \t padded \t ", "padded"},
      {"", ""},
      {"   ", ""},
      {"\x01\x02text\x7f\x1f", "text\x7f"},  // every byte up to the blank is trimmed, DEL is not
      {"\xa0text\xa0", "\xa0text\xa0"},      // nor are 8-bit bytes
      {"plain\n word", "plainword"},
      {"a\r\n\r\n\n  b\r\n", "ab"},
      // Q words: "_" is a blank, =XX a byte of that value, the charset is not converted.
      {"Re: =?iso-8859-1?Q?Caf=E9?=", "Re: Caf\xe9"},
      {"=?utf-8?Q?a_b?=", "a b"},
      {"=?big5?Q?=E9?=", "\xe9"},
      {"=?x?Q?=e9?=", "=e9"},
      {"=?x?Q?=4?=", "=4"},
      {"=?x?Q?=4G=?=", "=4G="},
      {"=?x?Q?100=25?=", "100%"},
      // B words, raw bytes.
      {"=?gb2312?B?xOO6ww==?=", "\xc4\xe3\xba\xc3"},
      {"=?x?B?YQ==?=", "a"},
      {"=?x?B?Y Q==?=", "c\xf4"},  // a blank inside shifts what follows
      // Either letter case of the encoding name; others give the encoded text.
      {"=?x?q?=E9?= and =?x?b?YQ==?=", "\xe9 and a"},
      {"=?x?X?raw_text?=", "raw_text"},
      {"=?x?\?empty?=", "empty"},
      {"a=?\?\?\?=b", "ab"},
      // White space between adjacent words is dropped, other text around them is kept.
      {"=?a?Q?x?= =?a?Q?y?=", "xy"},
      {"=?a?Q?x?=\t  =?a?B?eQ==?= tail", "xy tail"},
      {"=?a?Q?x?==?a?Q?y?=", "xy"},
      {"=?a?Q?x?= - =?a?Q?y?=", "x - y"},
      {"=?a?Q?x?=   plain", "x   plain"},
      {"Re:  =?a?Q?x?=", "Re:  x"},
      // An unfinished word leaves the rest of the line, text before it included.
      {"=?x?Q?unfinished", "=?x?Q?unfinished"},
      {"=?x?Q", "=?x?Q"},
      {"=?\?\?=", "=?\?\?="},
      {"before =?x?Q?a?= and =?x?Q?b", "before a and =?x?Q?b"},
      {"=?x?Q?a?= =?x?Q?b", "a =?x?Q?b"},
      // Lines are decoded each on its own and joined directly.
      {"=?x?Q?one?=\r\n =?x?Q?two?=", "onetwo"},
      {"=?x?Q?a?=\n=?x?Q?b?=", "ab"},
      {"=?x?Q?split\n_word?=", "=?x?Q?split_word?="},
      {"Subject text\n\t=?utf-8?B?w6k=?= end", "Subject text\xc3\xa9 end"},
  };
  for (const DecodeRow &row : rows) EXPECT_EQ(DecodeHeader(row.input), row.expected) << row.input;
}

TEST(DecodeEncodedWords, KeepsLineBreaksAndDoesNotTrim) {
  EXPECT_EQ(DecodeEncodedWords("  =?x?Q?a?=  "), "  a  ");
  EXPECT_EQ(DecodeEncodedWords("=?x?Q?a?=\r\n =?x?Q?b?="), "ab");
}

TEST(Base64Value, GivesTheAlphabetValueOr63) {
  const struct {
    char c;
    int value;
  } rows[] = {{'A', 0}, {'Z', 25}, {'a', 26}, {'z', 51}, {'0', 52}, {'9', 61}, {'+', 62}, {'/', 63},
              {'=', 63}, {' ', 63}, {'\r', 63}, {'\n', 63}, {'-', 63}, {'_', 63}, {'\x80', 63}, {'\xff', 63}, {'\0', 63}};
  for (const auto &row : rows) EXPECT_EQ(Base64Value(row.c), row.value) << int(row.c);
}

TEST(Base64, WordsCountEveryCharacterBodiesSkipForeignOnes) {
  const struct {
    std::string input;
    std::string word;
    std::string body;
  } rows[] = {
      {"YWJj", "abc", "abc"},
      {"YWI", "ab", "ab"},
      {"YWI=", "ab", "ab"},
      {"YQ==", "a", "a"},
      {"YQ", "a", "a"},
      {"Y", "", ""},
      {"", "", ""},
      {"=YWJj", "", ""},
      {"YWJj\r\nZGVm", "abc\xff\xf6" "FV", "abcdef"},
      {"YW Jj", "ao\xc9", "abc"},
      {"AAEC/w==", "\x00\x01\x02\xff"s, "\x00\x01\x02\xff"s},
      {"YWJj\r\n", "abc\xff", "abc"},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(DecodeBase64(row.input), row.word) << row.input;
    EXPECT_EQ(DecodeBase64Body(row.input), row.body) << row.input;
  }
}

TEST(QuotedPrintable, WordsTurnUnderscoresBodiesJoinSoftBreaks) {
  const struct {
    std::string input;
    std::string word;
    std::string body;
  } rows[] = {
      {"a_b=3D=C3=A9", "a b=\xc3\xa9", "a_b=\xc3\xa9"},
      {"=e9", "=e9", "=e9"},
      {"=", "=", ""},
      {"=4", "=4", "=4"},
      {"=4G", "=4G", "=4G"},
      {"=00", "\x00"s, "\x00"s},
      {"soft=\r\nbreak", "soft=\r\nbreak", "softbreak"},
      {"soft=\nbreak", "soft=\nbreak", "softbreak"},
      {"soft= \t\r\nbreak", "soft= \t\r\nbreak", "softbreak"},
      {"= x", "= x", "= x"},
      {"hard\r\nbreak\n", "hard\r\nbreak\n", "hard\r\nbreak\n"},
      {"end=", "end=", "end"},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(DecodeQuotedPrintable(row.input), row.word) << row.input;
    EXPECT_EQ(DecodeQuotedPrintableBody(row.input), row.body) << row.input;
  }
}

}  // namespace
}  // namespace qnf
