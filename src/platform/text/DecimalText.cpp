#include "platform/text/DecimalText.h"

namespace qnf {

DecimalRead ReadDecimal(std::string_view text, const DecimalRule &rule, std::int64_t &value) {
  std::size_t i = 0;
  bool negative = false;
  if (rule.Sign && i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return DecimalRead::NotNumber;
  // The magnitude, up to one past the largest that a 64-bit value can take
  // (2^63, for the most negative one); past that only the digits are checked.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  bool beyond = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return DecimalRead::NotNumber;
    if (beyond) continue;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (kLimit - digit) / 10)
      beyond = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  if (beyond || (!negative && magnitude == kLimit)) return DecimalRead::OutOfRange;
  const std::int64_t number = negative ? static_cast<std::int64_t>(0 - magnitude)
                                       : static_cast<std::int64_t>(magnitude);
  if (number < rule.Min || number > rule.Max) return DecimalRead::OutOfRange;
  value = number;
  return DecimalRead::Number;
}

bool ParseDecimal(std::string_view text, const DecimalRule &rule, std::int64_t &value) {
  return ReadDecimal(text, rule, value) == DecimalRead::Number;
}

bool ParseDecimal(std::string_view text, std::int64_t &value) { return ParseDecimal(text, kDigits, value); }

}  // namespace qnf
