#include "platform/message/MimeDecode.h"

#include "platform/text/AsciiText.h"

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

struct Base64Table {
  signed char value[256];
  Base64Table() {
    for (int c = 0; c < 256; ++c) value[c] = static_cast<signed char>(AlphabetValue(char(c)));
  }
};

const Base64Table &Table() {
  static const Base64Table table;
  return table;
}

enum class Foreign { CountAs63, Skip };

// The one base64 decoder: words count foreign bytes as 63, bodies skip them.
// Writes into a buffer sized for the worst case and cut to length at the end;
// whole groups of four alphabet characters take a fast path.
std::string Base64Octets(std::string_view text, Foreign foreign) {
  const signed char *value = Table().value;
  const unsigned char *t = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t n = text.size();
  std::string out(n / 4 * 3 + 3, '\0');
  char *o = &out[0];
  unsigned acc = 0;
  unsigned position = 0;  // characters of the current group taken so far, 0..3
  std::size_t i = 0;
  while (i < n) {
    if (position == 0 && i + 4 <= n) {
      const int a = value[t[i]], b = value[t[i + 1]], c = value[t[i + 2]], d = value[t[i + 3]];
      if ((a | b | c | d) >= 0) {
        *o++ = char((a << 2) | (b >> 4));
        *o++ = char(((b << 4) | (c >> 2)) & 0xFF);
        *o++ = char(((c << 6) | d) & 0xFF);
        i += 4;
        continue;
      }
    }
    const unsigned char ch = t[i++];
    if (ch == '=') break;
    int v = value[ch];
    if (v < 0) {
      if (foreign == Foreign::Skip) continue;
      v = 63;
    }
    const unsigned u = unsigned(v);
    switch (position) {
      case 0: acc = (u << 2) & 0xFF; break;
      case 1: *o++ = char(acc | (u >> 4)); acc = (u << 4) & 0xFF; break;
      case 2: *o++ = char(acc | (u >> 2)); acc = (u << 6) & 0xFF; break;
      default: *o++ = char(acc | u); break;
    }
    position = (position + 1) % 4;
  }
  out.resize(std::size_t(o - out.data()));
  return out;
}

int UpperHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class Quoted { Word, Body };

// The one quoted-printable decoder: words turn "_" into a blank, bodies
// honour soft line breaks; "=XX" is the same for both. The output is never
// longer than the input, so it is written into a buffer of that size.
std::string QuotedOctets(std::string_view text, Quoted form) {
  const std::size_t n = text.size();
  std::string out(n, '\0');
  char *o = &out[0];
  const bool word = form == Quoted::Word;
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c != '=') {
      *o++ = (word && c == '_') ? ' ' : c;
      ++i;
      continue;
    }
    if (i + 2 < n) {
      const int hi = UpperHexValue(text[i + 1]);
      const int lo = UpperHexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        *o++ = char(hi * 16 + lo);
        i += 3;
        continue;
      }
    }
    if (!word) {
      std::size_t j = i + 1;
      while (j < n && ascii::IsBlank(text[j])) ++j;
      if (j + 1 < n && text[j] == '\r' && text[j + 1] == '\n') {
        i = j + 2;
        continue;
      }
      if (j < n && text[j] == '\n') {
        i = j + 1;
        continue;
      }
      if (j == n) break;  // a soft break that ends the text
    }
    *o++ = '=';
    ++i;
  }
  out.resize(std::size_t(o - out.data()));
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

namespace {

// The one reading of encoded words in a header line: `emit(octets, charset,
// encoded)` is called for each piece in order, and the pieces joined are the
// decoded line.
template <class Emit>
void WalkEncodedWords(std::string_view line, Emit &&emit) {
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
    if (!(afterWord && OnlySpace(before))) emit(before, std::string_view(), false);

    const std::string_view charset = line.substr(start + 2, endCharset - start - 2);
    const std::string_view encoding = line.substr(endCharset + 1, endEncoding - endCharset - 1);
    const std::string_view encoded = line.substr(endEncoding + 1, end - endEncoding - 1);
    if (encoding.size() == 1 && ascii::ToUpper(encoding[0]) == 'Q')
      emit(DecodeQuotedPrintable(encoded), charset, true);
    else if (encoding.size() == 1 && ascii::ToUpper(encoding[0]) == 'B')
      emit(DecodeBase64(encoded), charset, true);
    else
      emit(encoded, std::string_view(), false);
    pos = end + 2;
    afterWord = true;
  }
  if (pos < line.size()) emit(line.substr(pos), std::string_view(), false);
}

}  // namespace

std::string DecodeEncodedWords(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  WalkEncodedWords(line, [&out](std::string_view octets, std::string_view, bool) { out.append(octets); });
  return out;
}

std::vector<HeaderRun> EncodedWordRuns(std::string_view line) {
  std::vector<HeaderRun> runs;
  WalkEncodedWords(line, [&runs](std::string_view octets, std::string_view charset, bool encoded) {
    if (!octets.empty()) runs.push_back({std::string(octets), std::string(charset), encoded});
  });
  return runs;
}

}  // namespace qnf
