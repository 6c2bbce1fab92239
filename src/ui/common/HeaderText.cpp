#include "ui/common/HeaderText.h"

#include <QStringList>
#include <string_view>
#include <vector>

#include "engine/Mimeb64.h"
#include "platform/text/AsciiText.h"
#include "platform/message/MimeDecode.h"
#include "ui/common/CharsetDecode.h"
#include "ui/common/DisplayText.h"

namespace qnf {

namespace {

// The mark the message store puts after a text it had to cut.
constexpr std::string_view kCutMark = "...";

// Header lines are ASCII but for their 8-bit bytes, so a charset that
// reads ASCII otherwise (UTF-16, UTF-7, ...) was never meant for them.
bool ReadsAsciiAsAscii(const std::string &charset) {
  static const std::string probe = "Re: +a_b-c@d.example <x>";
  return ToDisplay(probe, charset) == QLatin1String(probe.data(), static_cast<qsizetype>(probe.size()));
}

bool SameReading(const HeaderRun &a, const HeaderRun &b) {
  return a.Encoded == b.Encoded && (!a.Encoded || ascii::IEquals(a.CharSet, b.CharSet));
}

QString RunsToDisplay(const std::vector<HeaderRun> &runs, const std::string &messageCharset) {
  QString text;
  for (std::size_t i = 0; i < runs.size();) {
    const HeaderRun &first = runs[i];
    std::string octets = first.Octets;
    std::size_t next = i + 1;
    for (; next < runs.size() && SameReading(first, runs[next]); ++next) octets += runs[next].Octets;
    text += first.Encoded ? ToDisplay(octets, first.CharSet) : RawHeaderToDisplay(octets, messageCharset);
    i = next;
  }
  return text;
}

// The runs of the first `size` octets.
std::vector<HeaderRun> FirstOctets(const std::vector<HeaderRun> &runs, std::size_t size) {
  std::vector<HeaderRun> cut;
  for (const HeaderRun &run : runs) {
    if (size == 0) break;
    cut.push_back(run);
    if (run.Octets.size() > size) cut.back().Octets.resize(size);
    size -= cut.back().Octets.size();
  }
  return cut;
}

// DecodeHeader's trimming and joining of lines, done on shown text: the
// pieces between line feeds without the characters up to the blank at
// either end, joined directly.
QString JoinTrimmedLines(const QString &text) {
  QString joined;
  for (const QString &piece : text.split(QLatin1Char('\n'))) {
    qsizetype begin = 0, end = piece.size();
    while (begin < end && piece[begin].unicode() <= u' ') ++begin;
    while (end > begin && piece[end - 1].unicode() <= u' ') --end;
    joined += piece.mid(begin, end - begin);
  }
  return joined;
}

QString CommonPrefix(const QString &a, const QString &b) {
  qsizetype n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return a.left(n);
}

}  // namespace

QString RawHeaderToDisplay(const std::string &bytes, const std::string &messageCharset) {
  // Valid UTF-8 first: it is the common case, and the probe of the
  // message's charset costs a conversion of its own.
  if (std::optional<QString> text = DecodeValidUtf8(bytes)) return *std::move(text);
  if (!ReadsAsciiAsAscii(messageCharset)) return DecodeWindows1252(bytes);
  return ToDisplay(bytes, messageCharset);
}

QString HeaderToDisplay(const std::string &shown, const std::string &rawValue, const std::string &messageCharset) {
  const std::vector<HeaderRun> runs = EncodedWordRuns(rawValue);
  std::string decoded;
  for (const HeaderRun &run : runs) decoded += run.Octets;
  if (decoded == shown) return RunsToDisplay(runs, messageCharset);

  // What DecodeHeader changes in a decoded value without encoded words is
  // trimming and the joining of lines; the same is done to the text shown.
  // (Trimming the octets instead would break a stateful charset such as
  // ISO-2022-JP, whose text begins with an escape byte.)
  if (decoded.find("=?") == std::string::npos && DecodeHeader(decoded) == shown)
    return JoinTrimmedLines(RunsToDisplay(runs, messageCharset));

  // A text the store cut. The cut may fall inside a character: of the cut
  // octets, only the characters that also begin the whole text show.
  const std::size_t kept = shown.size() >= kCutMark.size() ? shown.size() - kCutMark.size() : 0;
  if (shown.size() >= kCutMark.size() && shown.compare(kept, kCutMark.size(), kCutMark) == 0) {
    if (decoded.size() > shown.size() && decoded.compare(0, kept, shown, 0, kept) == 0)
      return CommonPrefix(RunsToDisplay(FirstOctets(runs, kept), messageCharset),
                          RunsToDisplay(runs, messageCharset)) +
             QLatin1String(kCutMark.data(), static_cast<qsizetype>(kCutMark.size()));
  }
  return RawHeaderToDisplay(shown, messageCharset);
}

}  // namespace qnf
