/*
 * Pins down the lengths, the cut point and the byte handling of qnf::TruncateText. A table of
 * lengths drives one parameterized test that builds a text and compares what comes back, and two
 * plain tests look at texts sharing a long beginning and at bytes above 127.
 */
#include <gtest/gtest.h>

#include "engine/TruncateText.h"

namespace {

struct TruncateCase {
  std::size_t length;
  std::size_t n;
  std::size_t expectedLength;
  bool cut;
};
void PrintTo(const TruncateCase &c, std::ostream *os) {
  *os << c.length << " characters, n = " << c.n;
}

class TruncateTextTest : public ::testing::TestWithParam<TruncateCase> {};

// A text of up to n bytes comes back unchanged. A longer one keeps its first n - 5 bytes and gains
// three dots, so 251 bytes with n = 250 give 245 + 3 = 248; with n = 2 the dots alone are left.
TEST_P(TruncateTextTest, CutsOnlyOverLongTexts) {
  const TruncateCase c = GetParam();
  std::string text;
  for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
  const std::string result = qnf::TruncateText(text, c.n);
  EXPECT_EQ(result.size(), c.expectedLength);
  if (c.cut) {
    EXPECT_EQ(result.substr(0, c.expectedLength - 3), text.substr(0, c.expectedLength - 3));
    EXPECT_EQ(result.substr(result.size() - 3), "...");
  } else {
    EXPECT_EQ(result, text);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TruncateTextTest,
                         ::testing::Values(TruncateCase{0, 250, 0, false},
                                           TruncateCase{250, 250, 250, false},
                                           TruncateCase{251, 250, 248, true},
                                           TruncateCase{300, 250, 248, true},
                                           TruncateCase{6, 5, 3, true},
                                           TruncateCase{3, 2, 3, true}),
                         [](const auto &info) {
                           return std::to_string(info.param.length) + "_in_" +
                                  std::to_string(info.param.n);
                         });

TEST(TruncateText, LongTextsAgreeingInTheirKeptPartCutTheSame) {
  const std::string common(245, 'x');
  EXPECT_EQ(qnf::TruncateText(common + std::string(10, 'a'), 250),
            qnf::TruncateText(common + std::string(60, 'b'), 250));
  // Six letters make 251 bytes, which are cut to 245 plus dots; five make 250, which stay whole.
  EXPECT_NE(qnf::TruncateText(common + "aaaaaa", 250), qnf::TruncateText(common + "aaaaa", 250));
}

TEST(TruncateText, CountsBytesAndKeepsThemAsTheyAre) {
  const std::string high(251, '\xE9');
  const std::string result = qnf::TruncateText(high, 250);
  EXPECT_EQ(result, std::string(245, '\xE9') + "...");
}

}  // namespace
