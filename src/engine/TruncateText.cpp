/*
 * Shortens over-long text, marking the cut with dots.
 */
#include "engine/TruncateText.h"

namespace qnf {

std::string TruncateText(const std::string &text, std::size_t n) {
  if (text.size() <= n) return text;
  // Unsigned n - 5 would wrap for n below 5.
  const std::size_t kept = n > 5 ? n - 5 : 0;
  return text.substr(0, kept) + "...";
}

}  // namespace qnf
