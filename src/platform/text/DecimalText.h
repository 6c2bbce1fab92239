#pragma once
// The one reader of decimal whole numbers in text that comes from outside
// (server replies, configuration values, what the user types): ASCII
// digits, a sign only where the rule allows one, no blanks, no base prefix,
// no thousands separator, no trailing characters. Any number of digits is
// read without overflow: a value beyond the rule's range is told apart
// from a text that is no number at all.

#include <cstdint>
#include <limits>
#include <string_view>

namespace qnf {

// What a decimal text may be: whether a "+" or "-" may lead the digits, and
// the range of values the caller takes.
struct DecimalRule {
  bool Sign = false;
  std::int64_t Min = 0;
  std::int64_t Max = std::numeric_limits<std::int64_t>::max();
};

// Plain digits, any value in 64 bits: counts and sizes a server sends.
inline constexpr DecimalRule kDigits{};
// A signed whole number in 32 bits, as the configuration's integer values
// (SERVER_TYPE, SIZE_LIMIT) are read.
inline constexpr DecimalRule kInteger32{true, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max()};
// A signed whole number in 64 bits (INTERVAL).
inline constexpr DecimalRule kInteger64{true, std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max()};

enum class DecimalRead {
  Number,      // a number of the rule's form within its range
  NotNumber,   // not of the rule's form: empty, a blank, a sign it does not allow, ...
  OutOfRange,  // of the rule's form, but below Min or above Max
};

// Reads `text` by `rule`. `value` is set for Number only and left as it was
// otherwise. Leading zeros are allowed; "-0" is 0.
DecimalRead ReadDecimal(std::string_view text, const DecimalRule &rule, std::int64_t &value);

// True and the value when ReadDecimal gives Number.
bool ParseDecimal(std::string_view text, const DecimalRule &rule, std::int64_t &value);
// ParseDecimal by kDigits: true and the value when `text` is plain digits
// whose value fits in int64_t; false otherwise ("", "5x", " 5", "+5", "-5",
// overflow).
bool ParseDecimal(std::string_view text, std::int64_t &value);

}  // namespace qnf
