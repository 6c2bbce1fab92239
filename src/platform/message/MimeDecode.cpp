#include "platform/message/MimeDecode.h"

#include "platform/message/AsciiBytes.h"

namespace qnf {
namespace {

// -1 for a byte outside the base64 alphabet ("/" is inside).
int AlphabetValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

enum class Foreign { CountAs63, Skip };

// The one base64 decoder: words count foreign bytes as 63, bodies skip them.
std::string Base64Octets(std::string_view text, Foreign foreign) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  unsigned acc = 0;
  unsigned position = 0;  // of the current character within its group, 1..4
  for (char c : text) {
    if (c == '=') break;
    int v = AlphabetValue(c);
    if (v < 0) {
      if (foreign == Foreign::Skip) continue;
      v = 63;
    }
    const unsigned u = unsigned(v);
    position = position % 4 + 1;
    switch (position) {
      case 1: acc = (u << 2) & 0xFF; break;
      case 2: out.push_back(char(acc | (u >> 4))); acc = (u << 4) & 0xFF; break;
      case 3: out.push_back(char(acc | (u >> 2))); acc = (u << 6) & 0xFF; break;
      default: out.push_back(char(acc | u)); break;
    }
  }
  return out;
}

int UpperHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class Quoted { Word, Body };

// The one quoted-printable decoder: words turn "_" into a blank, bodies
// honour soft line breaks; "=XX" is the same for both.
std::string QuotedOctets(std::string_view text, Quoted form) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '=') {
      if (i + 2 < n) {
        const int hi = UpperHexValue(text[i + 1]);
        const int lo = UpperHexValue(text[i + 2]);
        if (hi >= 0 && lo >= 0) {
          out.push_back(char(hi * 16 + lo));
          i += 2;
          continue;
        }
      }
      if (form == Quoted::Body) {
        std::size_t j = i + 1;
        while (j < n && ascii::IsBlank(text[j])) ++j;
        if (j < n && text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') {
          i = j + 1;
          continue;
        }
        if (j < n && text[j] == '\n') {
          i = j;
          continue;
        }
        if (j == n) break;  // a soft break that ends the text
      }
      out.push_back(c);
    } else if (c == '_' && form == Quoted::Word) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool OnlySpace(std::string_view s) {
  for (char c : s)
    if (!ascii::IsSpace(c)) return false;
  return true;
}

}  // namespace

int Base64Value(char c) {
  const int v = AlphabetValue(c);
  return v < 0 ? 63 : v;
}

std::string DecodeBase64(std::string_view text) { return Base64Octets(text, Foreign::CountAs63); }

std::string DecodeBase64Body(std::string_view text) { return Base64Octets(text, Foreign::Skip); }

std::string DecodeQuotedPrintable(std::string_view text) { return QuotedOctets(text, Quoted::Word); }

std::string DecodeQuotedPrintableBody(std::string_view text) { return QuotedOctets(text, Quoted::Body); }

std::string DecodeEncodedWords(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  std::size_t pos = 0;
  bool afterWord = false;  // the previous encoded word ended at pos
  constexpr auto npos = std::string_view::npos;
  while (pos < line.size()) {
    const std::size_t start = line.find("=?", pos);
    if (start == npos) break;
    const std::size_t endCharset = line.find('?', start + 2);
    const std::size_t endEncoding = endCharset == npos ? npos : line.find('?', endCharset + 1);
    const std::size_t end = endEncoding == npos ? npos : line.find("?=", endEncoding + 1);
    if (end == npos) break;

    const std::string_view before = line.substr(pos, start - pos);
    if (!(afterWord && OnlySpace(before))) out.append(before);

    const std::string_view encoding = line.substr(endCharset + 1, endEncoding - endCharset - 1);
    const std::string_view encoded = line.substr(endEncoding + 1, end - endEncoding - 1);
    if (encoding.size() == 1 && ascii::ToUpper(encoding[0]) == 'Q')
      out.append(DecodeQuotedPrintable(encoded));
    else if (encoding.size() == 1 && ascii::ToUpper(encoding[0]) == 'B')
      out.append(DecodeBase64(encoded));
    else
      out.append(encoded);
    pos = end + 2;
    afterWord = true;
  }
  if (pos < line.size()) out.append(line.substr(pos));
  return out;
}

}  // namespace qnf
