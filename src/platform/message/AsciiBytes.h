#pragma once
// Byte tests and case folding for 8-bit text that look at ASCII only: a byte
// of 0x80 or above is never a letter, a digit or white space here, whatever
// the process locale says.

#include <cstddef>
#include <string>
#include <string_view>

namespace qnf {
namespace ascii {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
constexpr char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  return true;
}

inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = ToLower(c);
  return out;
}

// Without blanks, tabs, CRs and LFs at either end.
inline std::string_view TrimSpace(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace ascii
}  // namespace qnf
