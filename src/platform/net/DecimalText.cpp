/*
 * Accumulates the digits from left to right and leaves the caller's value untouched on failure.
 */
#include "platform/net/DecimalText.h"

#include <limits>

namespace qnf {

bool ParseDecimal(std::string_view text, std::int64_t &value) {
  if (text.empty()) return false;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    int digit = c - '0';
    // Tested before multiplying, so the sum cannot overflow: after 922337203685477580 a 7 passes
    // and an 8 fails.
    if (result > (kMax - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

}  // namespace qnf
