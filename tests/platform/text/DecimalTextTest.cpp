// The one decimal reader: its form (digits, the sign where the rule allows
// one, nothing else), its range, and how a value past 64 bits is told apart
// from a text that is no number, as a table over the rules its callers use.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/DecimalText.h"

namespace qnf {
namespace {

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr DecimalRule kPort{false, 0, 65535};
constexpr DecimalRule kPositivePort{false, 1, 65535};
constexpr DecimalRule kSmall{true, -5, 5};

struct Case {
  const char *Rule;
  DecimalRule Applied;
  std::string Text;
  DecimalRead Read;
  std::int64_t Value;  // for Number
};

TEST(DecimalText, ReadsByTheRulesSignRangeAndForm) {
  using R = DecimalRead;
  const std::vector<Case> cases = {
      // The form: digits alone, whatever the rule.
      {"digits", kDigits, "0", R::Number, 0},
      {"digits", kDigits, "000110", R::Number, 110},
      {"digits", kDigits, "", R::NotNumber, 0},
      {"digits", kDigits, " 5", R::NotNumber, 0},
      {"digits", kDigits, "5 ", R::NotNumber, 0},
      {"digits", kDigits, "\t5", R::NotNumber, 0},
      {"digits", kDigits, "5x", R::NotNumber, 0},
      {"digits", kDigits, "0x10", R::NotNumber, 0},
      {"digits", kDigits, "1,000", R::NotNumber, 0},
      {"digits", kDigits, "1.5", R::NotNumber, 0},
      {"digits", kDigits, std::string("1\0" "2", 3), R::NotNumber, 0},
      {"digits", kDigits, "\xd9\xa3", R::NotNumber, 0},  // a non-ASCII digit
      // A sign only where the rule allows one, and then one sign alone.
      {"digits", kDigits, "+5", R::NotNumber, 0},
      {"digits", kDigits, "-5", R::NotNumber, 0},
      {"int32", kInteger32, "+5", R::Number, 5},
      {"int32", kInteger32, "-5", R::Number, -5},
      {"int32", kInteger32, "-0", R::Number, 0},
      {"int32", kInteger32, "+", R::NotNumber, 0},
      {"int32", kInteger32, "-", R::NotNumber, 0},
      {"int32", kInteger32, "+-5", R::NotNumber, 0},
      {"int32", kInteger32, "--5", R::NotNumber, 0},
      {"int32", kInteger32, "- 5", R::NotNumber, 0},
      {"int32", kInteger32, " -5", R::NotNumber, 0},
      // The range, at both ends.
      {"int32", kInteger32, "2147483647", R::Number, 2147483647},
      {"int32", kInteger32, "2147483648", R::OutOfRange, 0},
      {"int32", kInteger32, "-2147483648", R::Number, -2147483648LL},
      {"int32", kInteger32, "-2147483649", R::OutOfRange, 0},
      {"int32", kInteger32, "00000000002147483647", R::Number, 2147483647},
      {"port", kPort, "0", R::Number, 0},
      {"port", kPort, "65535", R::Number, 65535},
      {"port", kPort, "65536", R::OutOfRange, 0},
      {"port", kPort, "+110", R::NotNumber, 0},
      {"positive port", kPositivePort, "0", R::OutOfRange, 0},
      {"positive port", kPositivePort, "1", R::Number, 1},
      {"small", kSmall, "-6", R::OutOfRange, 0},
      {"small", kSmall, "+6", R::OutOfRange, 0},
      {"small", kSmall, "-5", R::Number, -5},
      // Past 64 bits: out of range, however many digits, never wrapped.
      {"digits", kDigits, "9223372036854775807", R::Number, kMax64},
      {"digits", kDigits, "9223372036854775808", R::OutOfRange, 0},
      {"digits", kDigits, "18446744073709551616", R::OutOfRange, 0},
      {"digits", kDigits, std::string(400, '9'), R::OutOfRange, 0},
      {"digits", kDigits, std::string(400, '9') + "x", R::NotNumber, 0},
      {"int64", kInteger64, "-9223372036854775808", R::Number, kMin64},
      {"int64", kInteger64, "-9223372036854775809", R::OutOfRange, 0},
      {"int64", kInteger64, "+9223372036854775808", R::OutOfRange, 0},
      {"int64", kInteger64, "-" + std::string(40, '1'), R::OutOfRange, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Rule) + " \"" + c.Text + "\"");
    std::int64_t value = -42;
    EXPECT_EQ(ReadDecimal(c.Text, c.Applied, value), c.Read);
    EXPECT_EQ(value, c.Read == DecimalRead::Number ? c.Value : -42);
    std::int64_t parsed = -42;
    EXPECT_EQ(ParseDecimal(c.Text, c.Applied, parsed), c.Read == DecimalRead::Number);
    EXPECT_EQ(parsed, value);
  }
}

}  // namespace
}  // namespace qnf
