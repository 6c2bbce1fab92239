#include "ui/common/DisplayText.h"

#include <string_view>

#include "platform/message/HtmlCharset.h"
#include "ui/common/CharsetDecode.h"
#include "ui/common/EncodingLabels.h"

namespace qnf {

QString ToDisplay(const std::string &bytes) {
  if (std::optional<QString> text = DecodeValidUtf8(bytes)) return *std::move(text);
  return DecodeWindows1252(bytes);
}

QString ToDisplay(const std::string &bytes, const std::string &charset) {
  if (std::optional<QString> text = DecodeCharset(bytes, charset)) return *std::move(text);
  return ToDisplay(bytes);
}

QString HtmlToDisplay(const std::string &html, const std::string &charset) {
  if (KnownCharset(charset)) return ToDisplay(html, charset);
  std::string declared = HtmlMetaCharset(html, [](std::string_view label) { return KnownCharset(label); });
  // Text that could be read for its meta element is no UTF-16.
  const std::string_view encoding = EncodingOfLabel(declared);
  if (encoding == "utf-16be" || encoding == "utf-16le") declared = "utf-8";
  else if (encoding == "x-user-defined") declared = "windows-1252";
  return ToDisplay(html, declared);
}

// The result is UTF-8 whatever the text was read from: a lone byte 0xE9 shown through Windows-1252
// comes back as 0xC3 0xA9.
std::string FromDisplay(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace qnf
