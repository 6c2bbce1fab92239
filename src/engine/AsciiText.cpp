#include "engine/AsciiText.h"

namespace qnf {

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string AsciiLower(const std::string &text) {
  std::string out(text);
  for (char &c : out) c = Lower(c);
  return out;
}

std::string AsciiUpper(const std::string &text) {
  std::string out(text);
  for (char &c : out) c = Upper(c);
  return out;
}

bool EqualsIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool ContainsIgnoringCase(const std::string &haystack, const std::string &needle) {
  return AsciiUpper(haystack).find(AsciiUpper(needle)) != std::string::npos;
}

}  // namespace qnf
