#pragma once
// Byte tests and letter case for 8-bit text that look at ASCII only: a byte
// of 0x80 or above is never a letter, a digit or white space here and
// stands for itself in every case change, whatever the process locale says.
// Header-only, so that the MAPI provider, which is built apart, uses the
// same rules.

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

inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = ToLower(c);
  return out;
}

inline std::string Upper(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = ToUpper(c);
  return out;
}

// Whether `text` begins with `prefix`, letter case aside.
inline bool IStartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (ToLower(text[i]) != ToLower(prefix[i])) return false;
  return true;
}

// Whether the two texts are equal, letter case aside.
inline bool IEquals(std::string_view a, std::string_view b) { return a.size() == b.size() && IStartsWith(a, b); }

// Without blanks, tabs, CRs and LFs at either end.
inline std::string_view TrimSpace(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace ascii
}  // namespace qnf
