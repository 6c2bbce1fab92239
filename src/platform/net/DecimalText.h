#pragma once
// Strict reading of decimal numbers in untrusted text (server replies,
// configuration values): ASCII digits only, no sign, no blanks, no
// base prefix, no trailing characters, and no value beyond the type.

#include <cstdint>
#include <string_view>

namespace qnf {

// True and the value when `text` is 1 to 19 ASCII digits whose value fits
// in int64_t; false otherwise ("", "5x", " 5", "+5", "-5", overflow).
bool ParseDecimal(std::string_view text, std::int64_t &value);

}  // namespace qnf
