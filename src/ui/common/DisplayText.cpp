/*
 * Picks the conversion for stored bytes by falling through: the declared charset, then valid
 * UTF-8, then Windows-1252, which takes every byte.
 */
#include "ui/common/DisplayText.h"

#include "ui/common/CharsetDecode.h"

namespace qnf {

QString ToDisplay(const std::string &bytes) {
  if (std::optional<QString> text = DecodeValidUtf8(bytes)) return *std::move(text);
  return DecodeWindows1252(bytes);
}

QString ToDisplay(const std::string &bytes, const std::string &charset) {
  if (std::optional<QString> text = DecodeCharset(bytes, charset)) return *std::move(text);
  return ToDisplay(bytes);
}

// The result is UTF-8 whatever the text was read from: a lone byte 0xE9 shown through Windows-1252
// comes back as 0xC3 0xA9.
std::string FromDisplay(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace qnf
