// The one set of ASCII case rules: only A-Z and a-z change case, every
// other byte (0x80 and above included) stands for itself, in every helper.

#include <string>

#include <gtest/gtest.h>

#include "platform/text/AsciiText.h"

namespace qnf {
namespace {

TEST(AsciiText, OnlyAsciiLettersChangeCase) {
  const std::string mixed = "aZ09@[`{\x7f\x80\xc0\xe0\xff";
  EXPECT_EQ(ascii::Lower(mixed), "az09@[`{\x7f\x80\xc0\xe0\xff");
  EXPECT_EQ(ascii::Upper(mixed), "AZ09@[`{\x7f\x80\xc0\xe0\xff");
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
    EXPECT_EQ(ascii::ToLower(byte), upper ? static_cast<char>(c + 32) : byte) << c;
    EXPECT_EQ(ascii::ToUpper(byte), lower ? static_cast<char>(c - 32) : byte) << c;
  }
}

TEST(AsciiText, ComparesLetterCaseAside) {
  const struct {
    const char *A, *B;
    bool Equal, Starts;
  } cases[] = {
      {"LOGIN", "login", true, true},      {"Auth=Login", "AUTH=", false, true},
      {"AUTH", "AUTH ", false, false},     {"", "", true, true},
      {"caf\xe9", "CAF\xc9", false, false},  // no case outside ASCII
      {"caf\xe9", "CAF\xe9", true, true},    {"a[", "A{", false, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ascii::IEquals(c.A, c.B), c.Equal) << c.A << " / " << c.B;
    EXPECT_EQ(ascii::IStartsWith(c.A, c.B), c.Starts) << c.A << " / " << c.B;
  }
  EXPECT_EQ(ascii::TrimSpace(" \t\r\nx y\n "), "x y");
}

}  // namespace
}  // namespace qnf
