#include "ui/common/CharsetDecode.h"

#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/text/AsciiText.h"
#include "ui/common/EncodingLabels.h"

namespace qnf {

namespace {

// Windows-1252 at 0x80..0x9F; the unassigned five map to the C1 control of
// the same value, as Latin-1 would.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Longer than any charset name iconv knows.
constexpr std::size_t kMaxNameLength = 48;

enum class Reader { None, Utf8, Utf16Be, Utf16Le, Windows1252, SingleByte, Iconv, Replacement, UserDefined };

struct Choice {
  Reader reader = Reader::None;
  std::string iconvName;
  std::string_view encoding;  // the Encoding Standard's name; empty for a name only iconv knows
};

// How each encoding of the label table is read: the standard's single-byte
// encodings through a table made from iconv's (see SingleByteTable), the
// others by the converter that reads what the standard's decoder reads.
struct EncodingReader {
  const char *encoding;
  Reader reader;
  const char *iconvName;
};

constexpr EncodingReader kEncodingReaders[] = {
    {"utf-8", Reader::Utf8, ""},
    {"ibm866", Reader::SingleByte, "IBM866"},
    {"iso-8859-2", Reader::SingleByte, "ISO-8859-2"},
    {"iso-8859-3", Reader::SingleByte, "ISO-8859-3"},
    {"iso-8859-4", Reader::SingleByte, "ISO-8859-4"},
    {"iso-8859-5", Reader::SingleByte, "ISO-8859-5"},
    {"iso-8859-6", Reader::SingleByte, "ISO-8859-6"},
    {"iso-8859-7", Reader::SingleByte, "ISO-8859-7"},
    {"iso-8859-8", Reader::SingleByte, "ISO-8859-8"},
    {"iso-8859-8-i", Reader::SingleByte, "ISO-8859-8"},  // the same characters, in logical order
    {"iso-8859-10", Reader::SingleByte, "ISO-8859-10"},
    {"iso-8859-13", Reader::SingleByte, "ISO-8859-13"},
    {"iso-8859-14", Reader::SingleByte, "ISO-8859-14"},
    {"iso-8859-15", Reader::SingleByte, "ISO-8859-15"},
    {"iso-8859-16", Reader::SingleByte, "ISO-8859-16"},
    {"koi8-r", Reader::SingleByte, "KOI8-R"},
    {"koi8-u", Reader::SingleByte, "KOI8-U"},
    {"macintosh", Reader::SingleByte, "MACINTOSH"},
    {"windows-874", Reader::SingleByte, "CP874"},
    {"windows-1250", Reader::SingleByte, "CP1250"},
    {"windows-1251", Reader::SingleByte, "CP1251"},
    {"windows-1252", Reader::Windows1252, ""},
    {"windows-1253", Reader::SingleByte, "CP1253"},
    {"windows-1254", Reader::SingleByte, "CP1254"},
    {"windows-1255", Reader::SingleByte, "CP1255"},
    {"windows-1256", Reader::SingleByte, "CP1256"},
    {"windows-1257", Reader::SingleByte, "CP1257"},
    {"windows-1258", Reader::SingleByte, "CP1258"},
    {"x-mac-cyrillic", Reader::SingleByte, "MAC-CYRILLIC"},
    // The standard's gbk decoder is its gb18030 decoder; its big5 is Big5
    // with the Hong Kong extensions; its shift_jis and euc-kr are the
    // Windows code pages 932 and 949.
    {"gbk", Reader::Iconv, "GB18030"},
    {"gb18030", Reader::Iconv, "GB18030"},
    {"big5", Reader::Iconv, "BIG5-HKSCS"},
    {"euc-jp", Reader::Iconv, "EUC-JP"},
    {"iso-2022-jp", Reader::Iconv, "ISO-2022-JP"},
    {"shift_jis", Reader::Iconv, "WINDOWS-31J"},
    {"euc-kr", Reader::Iconv, "CP949"},
    {"replacement", Reader::Replacement, ""},
    {"utf-16be", Reader::Utf16Be, ""},
    {"utf-16le", Reader::Utf16Le, ""},
    {"x-user-defined", Reader::UserDefined, ""},
    {"johab", Reader::Iconv, "JOHAB"},
};

// Where the standard's index of a single-byte encoding differs from
// iconv's table. Besides these, a Windows code page's bytes 0x80-0x9F that
// iconv leaves unassigned are the C1 controls of the same value there.
struct ByteOverride {
  const char *encoding;
  unsigned char byte;
  char16_t character;
};

constexpr ByteOverride kByteOverrides[] = {
    {"koi8-u", 0xAE, 0x045E}, {"koi8-u", 0xBE, 0x040E},  // KOI8-RU's Belarusian letters
    {"macintosh", 0xC6, 0x2206}, {"macintosh", 0xF0, 0xF8FF},
    {"x-mac-cyrillic", 0xFF, 0x20AC},
    {"windows-1255", 0xCA, 0x05BA},
};

// The name without an RFC 2231 language suffix ("*lang").
std::string_view WithoutLanguage(std::string_view charset) {
  const std::size_t star = charset.find('*');
  return star == std::string_view::npos ? charset : charset.substr(0, star);
}

// The lower-case name without its language suffix, or "" when it holds
// anything but the characters of charset names: iconv reads "/" in a name
// as the start of conversion options, and nothing else belongs there.
std::string CleanName(std::string_view charset) {
  charset = WithoutLanguage(charset);
  while (!charset.empty() && (charset.front() == ' ' || charset.front() == '\t')) charset.remove_prefix(1);
  while (!charset.empty() && (charset.back() == ' ' || charset.back() == '\t')) charset.remove_suffix(1);
  if (charset.empty() || charset.size() > kMaxNameLength) return std::string();
  std::string name;
  for (char c : charset) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                         c == '.' || c == ':' || c == '+' || (c >= 'A' && c <= 'Z');
    if (!allowed) return std::string();
    name.push_back(ascii::ToLower(c));
  }
  return name;
}

Choice Choose(std::string_view charset) {
  const std::string_view label = WithoutLanguage(charset);
  // US-ASCII says nothing of 8-bit bytes, which mail puts under it in any
  // charset: such text reads as text with no charset declared (UTF-8 when
  // valid, else Windows-1252, the standard's reading of this label).
  const std::string normalized = NormalizedLabel(label);
  if (normalized == "us-ascii" || normalized == "ascii" || normalized == "us" || normalized == "ansi_x3.4-1968")
    return {};
  if (const std::string_view encoding = EncodingOfLabel(label); !encoding.empty()) {
    for (const EncodingReader &known : kEncodingReaders)
      if (encoding == known.encoding) return {known.reader, known.iconvName, encoding};
    return {};
  }
  // A name the standard does not know is still read when iconv knows it.
  std::string name = CleanName(charset);
  if (name.empty()) return {};
  return {Reader::Iconv, std::move(name), {}};
}

// Closes the conversion however the reading ends.
struct IconvHandle {
  iconv_t cd;
  ~IconvHandle() { iconv_close(cd); }
};

// `bytes` through iconv into UTF-8. Empty when iconv knows no such charset.
std::optional<QString> DecodeWithIconv(std::string_view bytes, const std::string &name) {
  const iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  IconvHandle handle{cd};
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
  constexpr std::size_t kReplacementSize = sizeof kReplacement - 1;
  constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
  std::string out(bytes.size() * 3 + 16, '\0');
  std::size_t used = 0;
  char *in = const_cast<char *>(bytes.data());  // iconv does not write through it
  std::size_t inLeft = bytes.size();
  // Converts until the text is used up, then flushes what a stateful
  // charset still holds.
  for (;;) {
    char *outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const bool flushing = inLeft == 0;
    const std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                        : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    used = out.size() - outLeft;
    if (result != kFailed) {
      if (flushing) break;
      continue;
    }
    if (error == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (flushing) break;
    // An invalid sequence (EILSEQ) is replaced and read past by one byte;
    // one cut off by the end of the text (EINVAL) ends it.
    if (out.size() - used < kReplacementSize) out.resize(out.size() * 2 + kReplacementSize);
    out.replace(used, kReplacementSize, kReplacement);
    used += kReplacementSize;
    if (error == EILSEQ) {
      ++in;
      --inLeft;
    } else {
      inLeft = 0;
    }
  }
  return QString::fromUtf8(out.data(), static_cast<qsizetype>(used));
}

using ByteTable = std::array<char16_t, 128>;

bool IsWindowsCodePage(std::string_view encoding) { return encoding.substr(0, 8) == "windows-"; }

// The characters of bytes 0x80-0xFF in a single-byte encoding of the
// standard: iconv's table, each byte read on its own (so no code page
// combines a letter with the accent after it, as the standard's decoder
// never does), with the standard's differences applied. A byte that is
// unassigned reads as U+FFFD. Null when iconv does not have the table.
const ByteTable *SingleByteTable(std::string_view encoding, const std::string &iconvName) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<ByteTable>, std::less<>> tables;
  const std::lock_guard<std::mutex> guard(lock);
  if (const auto found = tables.find(encoding); found != tables.end()) return found->second.get();
  std::unique_ptr<ByteTable> table;
  const iconv_t cd = iconv_open("UTF-16LE", iconvName.c_str());
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    IconvHandle handle{cd};
    table = std::make_unique<ByteTable>();
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      char in[1] = {static_cast<char>(byte)};
      unsigned char out[8] = {};
      char *inPtr = in;
      char *outPtr = reinterpret_cast<char *>(out);
      std::size_t inLeft = 1, outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      const bool read = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                        iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                        sizeof out - outLeft == 2;
      char16_t character = read ? char16_t(out[0] | (out[1] << 8)) : char16_t(0xFFFD);
      if (!read && byte < 0xA0 && IsWindowsCodePage(encoding)) character = char16_t(byte);
      (*table)[std::size_t(byte - 0x80)] = character;
    }
    for (const ByteOverride &override : kByteOverrides)
      if (encoding == override.encoding) (*table)[override.byte - 0x80u] = override.character;
  }
  return tables.emplace(std::string(encoding), std::move(table)).first->second.get();
}

// Text of one character per byte, `character` giving it.
template <class Character>
QString PerByte(std::string_view bytes, Character character) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char byte : bytes) text.append(QChar(character(static_cast<unsigned char>(byte))));
  return text;
}

QString DecodeWithTable(std::string_view bytes, const ByteTable &table) {
  return PerByte(bytes, [&table](unsigned char c) { return c < 0x80 ? char16_t(c) : table[c - 0x80u]; });
}

QString DecodeWithQt(std::string_view bytes, QStringConverter::Encoding encoding) {
  QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// UTF-16 as the standard decodes it: a lone surrogate, or a last byte
// without its pair, is U+FFFD.
QString DecodeUtf16(std::string_view bytes, bool bigEndian) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size() / 2 + 1));
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return char16_t(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (QChar::isHighSurrogate(u) && i + 3 < bytes.size() && QChar::isLowSurrogate(unit(i + 2))) {
      text.append(QChar(u));
      text.append(QChar(unit(i + 2)));
      i += 2;
    } else {
      text.append(QChar::isSurrogate(u) ? QChar(0xFFFD) : QChar(u));
    }
  }
  if (i < bytes.size()) text.append(QChar(0xFFFD));
  return text;
}

// The standard's x-user-defined: ASCII, and bytes 0x80-0xFF as the private
// use characters U+F780-U+F7FF.
QString DecodeUserDefined(std::string_view bytes) {
  return PerByte(bytes, [](unsigned char c) { return c < 0x80 ? char16_t(c) : char16_t(0xF780 + (c - 0x80)); });
}

std::optional<QString> Decode(std::string_view bytes, const Choice &choice) {
  switch (choice.reader) {
    case Reader::None:
      return std::nullopt;
    case Reader::Utf8:
      return DecodeWithQt(bytes, QStringConverter::Utf8);
    case Reader::Utf16Be:
      return DecodeUtf16(bytes, true);
    case Reader::Utf16Le:
      return DecodeUtf16(bytes, false);
    case Reader::Windows1252:
      return DecodeWindows1252(bytes);
    case Reader::SingleByte:
      if (const ByteTable *table = SingleByteTable(choice.encoding, choice.iconvName))
        return DecodeWithTable(bytes, *table);
      return std::nullopt;
    case Reader::Iconv:
      return DecodeWithIconv(bytes, choice.iconvName);
    case Reader::Replacement:
      // The standard's guard against charsets that can hide markup in
      // ASCII bytes: any text at all reads as one U+FFFD.
      return bytes.empty() ? QString() : QString(QChar(0xFFFD));
    case Reader::UserDefined:
      return DecodeUserDefined(bytes);
  }
  return std::nullopt;
}

}  // namespace

std::optional<QString> DecodeValidUtf8(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoding happens when the result becomes a QString.
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (utf8.hasError()) return std::nullopt;
  return text;
}

QString DecodeWindows1252(std::string_view bytes) {
  return PerByte(bytes, [](unsigned char c) { return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c); });
}

std::optional<QString> DecodeCharset(std::string_view bytes, std::string_view charset) {
  const Choice choice = Choose(charset);
  if (choice.reader != Reader::None && !choice.encoding.empty()) {
    // A byte order mark overrides the label, as the standard decodes.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return DecodeWithQt(bytes.substr(3), QStringConverter::Utf8);
    if (bytes.substr(0, 2) == "\xFE\xFF") return DecodeUtf16(bytes.substr(2), true);
    if (bytes.substr(0, 2) == "\xFF\xFE") return DecodeUtf16(bytes.substr(2), false);
  }
  return Decode(bytes, choice);
}

bool KnownCharset(std::string_view charset) {
  const Choice choice = Choose(charset);
  if (choice.reader != Reader::Iconv || !choice.encoding.empty()) return choice.reader != Reader::None;
  const iconv_t cd = iconv_open("UTF-8", choice.iconvName.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

}  // namespace qnf
