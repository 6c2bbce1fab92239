/*
 * Copies an exception's message, turning CR LF breaks into blanks.
 */
#include "mail/CaughtFailure.h"

namespace qnf {

std::string FailureText(const std::exception &error) {
  std::string text = error.what();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone CR or LF, even a final CR, stays unchanged.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace qnf
