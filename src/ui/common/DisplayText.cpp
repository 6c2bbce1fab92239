#include "ui/common/DisplayText.h"

#include <QStringDecoder>

#include "ui/common/CharsetDecode.h"

namespace qnf {

QString ToDisplay(const std::string &bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return DecodeWindows1252(bytes);
}

QString ToDisplay(const std::string &bytes, const std::string &charset) {
  if (std::optional<QString> text = DecodeCharset(bytes, charset)) return *std::move(text);
  return ToDisplay(bytes);
}

std::string FromDisplay(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace qnf
