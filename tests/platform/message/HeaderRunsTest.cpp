// The pieces of a header line with the charsets its encoded words name:
// they read the line exactly as the decoder does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message/MimeDecode.h"

namespace qnf {

// Found by argument-dependent look-up from vector comparisons and gtest.
inline bool operator==(const HeaderRun &a, const HeaderRun &b) {
  return a.Octets == b.Octets && a.CharSet == b.CharSet && a.Encoded == b.Encoded;
}
inline void PrintTo(const HeaderRun &run, std::ostream *os) {
  *os << '{' << run.Octets << " | " << run.CharSet << " | " << (run.Encoded ? "encoded" : "plain") << '}';
}

namespace {

struct RunsRow {
  std::string line;
  std::vector<HeaderRun> runs;
};

HeaderRun Word(const std::string &octets, const std::string &charset) { return {octets, charset, true}; }
HeaderRun Plain(const std::string &octets) { return {octets, "", false}; }

const std::vector<RunsRow> &Rows() {
  static const std::vector<RunsRow> rows = {
      {"", {}},
      {"plain text", {Plain("plain text")}},
      {"Re: =?big5?B?wdmmYqXOMjAl?= now",
       {Plain("Re: "), Word("\xc1\xd9\xa6" "b\xa5\xce" "20%", "big5"), Plain(" now")}},
      // Blanks between adjacent words are dropped, other text is kept.
      {"=?koi8-r?Q?=F0?= =?gb2312?B?xOO6ww==?=", {Word("\xf0", "koi8-r"), Word("\xc4\xe3\xba\xc3", "gb2312")}},
      {"=?a?Q?x?= - =?b?Q?y?=", {Word("x", "a"), Plain(" - "), Word("y", "b")}},
      // The charset as written: letter case, language suffix, empty.
      {"=?UTF-8*en?q?a?=", {Word("a", "UTF-8*en")}},
      {"=?\?Q?a?=", {Word("a", "")}},
      // Another encoding gives its text unchanged, with no charset.
      {"=?koi8-r?X?raw_text?=", {Plain("raw_text")}},
      // A word that decodes to nothing is left out.
      {"a=?x?Q?\?=b", {Plain("a"), Plain("b")}},
      // From an unfinished word on the rest stays as it is.
      {"a =?x?Q?b", {Plain("a =?x?Q?b")}},
      {"=?a?Q?x?= =?a?Q?y", {Word("x", "a"), Plain(" =?a?Q?y")}},
  };
  return rows;
}

TEST(EncodedWordRuns, GivesEachPieceWithItsCharset) {
  for (const RunsRow &row : Rows()) EXPECT_EQ(EncodedWordRuns(row.line), row.runs) << row.line;
}

TEST(EncodedWordRuns, JoinedAreTheDecodedLine) {
  std::vector<std::string> lines;
  for (const RunsRow &row : Rows()) lines.push_back(row.line);
  lines.insert(lines.end(), {"=?x?B?Y Q==?= tail", "  =?x?Q?a?=  ", "=?x?Q?a?=\r\n =?x?Q?b?=", "=?\?\?=",
                             "=?a?Q?x?==?a?Q?y?=", "=?x?Q?=4G=?=", "\xff=?\xfe?B?/w==?=\x80"});
  for (const std::string &line : lines) {
    std::string joined;
    for (const HeaderRun &run : EncodedWordRuns(line)) joined += run.Octets;
    EXPECT_EQ(joined, DecodeEncodedWords(line)) << line;
  }
}

}  // namespace
}  // namespace qnf
