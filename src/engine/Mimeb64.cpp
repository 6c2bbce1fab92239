/*
 * Unfolds a header value, decoding each trimmed piece on its own before joining.
 */
#include "engine/Mimeb64.h"

namespace qnf {
namespace {

// Without the casts, bytes from 0x80 up would be trimmed too where char is signed.
std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string DecodeHeader(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) {
      out += DecodeEncodedWords(Trim(rest));
      break;
    }
    out += DecodeEncodedWords(Trim(rest.substr(0, lf)));
    // Trimming the remainder also drops blank lines: "a\r\n\r\n b" gives "ab".
    rest = Trim(rest.substr(lf + 1));
  }
  return out;
}

}  // namespace qnf
