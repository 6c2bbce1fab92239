#include "ui/common/CharsetDecode.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>
#include <string>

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

enum class Reader { None, Utf8, Windows1252, Iconv };

struct Choice {
  Reader reader = Reader::None;
  std::string iconvName;
};

// The lower-case name without its language suffix, or "" when it holds
// anything but the characters of charset names: iconv reads "/" in a name
// as the start of conversion options, and nothing else belongs there.
std::string CleanName(std::string_view charset) {
  const std::size_t star = charset.find('*');
  if (star != std::string_view::npos) charset = charset.substr(0, star);
  while (!charset.empty() && (charset.front() == ' ' || charset.front() == '\t')) charset.remove_prefix(1);
  while (!charset.empty() && (charset.back() == ' ' || charset.back() == '\t')) charset.remove_suffix(1);
  if (charset.empty() || charset.size() > kMaxNameLength) return std::string();
  std::string name;
  for (char c : charset) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                         c == '.' || c == ':' || c == '+' || (c >= 'A' && c <= 'Z');
    if (!allowed) return std::string();
    name.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
  }
  return name;
}

Choice Choose(std::string_view charset) {
  const std::string name = CleanName(charset);
  if (name.empty() || name == "us-ascii" || name == "ascii" || name == "us" || name == "ansi_x3.4-1968")
    return {};
  if (name == "utf-8" || name == "utf8") return {Reader::Utf8, {}};
  struct Superset {
    const char *label;
    const char *reader;  // "" for the Windows-1252 table
  };
  static constexpr Superset kSupersets[] = {
      {"windows-1252", ""}, {"cp1252", ""},         {"iso-8859-1", ""},       {"iso8859-1", ""},
      {"iso_8859-1", ""},   {"latin1", ""},         {"l1", ""},               {"cp819", ""},
      {"gb2312", "GB18030"}, {"gbk", "GB18030"},    {"x-gbk", "GB18030"},     {"cp936", "GB18030"},
      {"euc-cn", "GB18030"}, {"csgb2312", "GB18030"}, {"gb_2312-80", "GB18030"},
      {"big5", "BIG5-HKSCS"}, {"x-big5", "BIG5-HKSCS"}, {"cn-big5", "BIG5-HKSCS"}, {"csbig5", "BIG5-HKSCS"},
      {"shift_jis", "WINDOWS-31J"}, {"shift-jis", "WINDOWS-31J"}, {"sjis", "WINDOWS-31J"},
      {"x-sjis", "WINDOWS-31J"}, {"ms_kanji", "WINDOWS-31J"}, {"csshiftjis", "WINDOWS-31J"},
      {"euc-kr", "CP949"},  {"ks_c_5601-1987", "CP949"}, {"ks_c_5601", "CP949"}, {"korean", "CP949"},
      {"iso-8859-9", "WINDOWS-1254"}, {"latin5", "WINDOWS-1254"}, {"tis-620", "CP874"},
      {"iso-8859-11", "CP874"},
  };
  for (const Superset &superset : kSupersets) {
    if (name != superset.label) continue;
    if (*superset.reader == '\0') return {Reader::Windows1252, {}};
    return {Reader::Iconv, superset.reader};
  }
  return {Reader::Iconv, name};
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

}  // namespace

std::optional<QString> DecodeValidUtf8(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoding happens when the result becomes a QString.
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (utf8.hasError()) return std::nullopt;
  return text;
}

QString DecodeWindows1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char byte : bytes) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (c >= 0x80 && c < 0xA0)
      text.append(QChar(kCp1252High[c - 0x80]));
    else
      text.append(QChar(static_cast<char16_t>(c)));
  }
  return text;
}

std::optional<QString> DecodeCharset(std::string_view bytes, std::string_view charset) {
  const Choice choice = Choose(charset);
  switch (choice.reader) {
    case Reader::None:
      return std::nullopt;
    case Reader::Utf8: {
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      return QString(utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    }
    case Reader::Windows1252:
      return DecodeWindows1252(bytes);
    case Reader::Iconv:
      return DecodeWithIconv(bytes, choice.iconvName);
  }
  return std::nullopt;
}

}  // namespace qnf
