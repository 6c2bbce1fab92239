#include "engine/TextStrip.h"

#include <cstddef>

namespace qnf {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string StripTags(const std::string &text) {
  const std::size_t end = text.size();
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // The leftmost match starts at the first "<" that has a ">" at least two
  // characters further on; when the first "<" has none, no later one has.
  // The text before a match holds no "<", so after a deletion the next
  // match is the first one found from the deletion on.
  while (from < end) {
    const std::size_t open = text.find('<', from);
    if (open == std::string::npos || open >= end || open + 2 >= end) break;
    const std::size_t close = text.find('>', open + 2);
    if (close == std::string::npos || close >= end) break;
    out.append(text, from, open - from);
    from = close + 1;
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string StripCharacterReferences(const std::string &text) {
  const std::size_t end = text.size();
  // The kept text grows one character at a time and never holds a
  // reference; a reference can only be completed by a ";", and then it is
  // the one ending there. References never overlap (none holds "&", "#" or
  // ";" inside its digits), so deleting each as it completes deletes the
  // same ones, joined references included, as the leftmost-first loop.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < end; ++i) {
    out += text[i];
    if (text[i] != ';') continue;
    const std::size_t n = out.size();
    std::size_t digits = 0;
    while (digits < 3 && digits + 1 < n && IsDigit(out[n - 2 - digits])) ++digits;
    // "&#" must stand right before the digits, and a fourth digit there
    // means the run is too long to be a reference.
    if (digits == 0 || n < digits + 3) continue;
    const std::size_t start = n - 3 - digits;
    if (out[start] == '&' && out[start + 1] == '#') out.resize(start);
  }
  return out;
}

std::string StrippedText(const std::string &bodyText) {
  return StripCharacterReferences(StripTags(bodyText));
}

}  // namespace qnf
