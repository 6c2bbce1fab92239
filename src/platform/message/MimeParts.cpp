#include "platform/message/MimeParts.h"

#include "platform/text/AsciiText.h"
#include "platform/message/ContentField.h"
#include "platform/message/HeaderLines.h"
#include "platform/message/MimeDecode.h"

namespace qnf {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The first token of a Content-Transfer-Encoding value, lower case.
std::string EncodingName(std::string_view value) {
  value = ascii::TrimSpace(value);
  std::size_t end = 0;
  while (end < value.size() && !ascii::IsSpace(value[end]) && value[end] != '(' && value[end] != ';') ++end;
  return ascii::Lower(value.substr(0, end));
}

// True for a line of the form "name:" (the name printable, without blanks).
bool LooksLikeField(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] > ' ' && line[i] < 127 && line[i] != ':') ++i;
  return i > 0 && i < line.size() && line[i] == ':';
}

// The boundary of a multipart type, "" when it has none or one far longer
// than any mailer writes (the limit keeps the delimiter search linear).
std::string BoundaryOf(const ContentField &type) {
  std::string boundary = type.Param("boundary");
  if (boundary.size() > 256) boundary.clear();
  return boundary;
}

// One delimiter line of a multipart body.
struct Delimiter {
  std::size_t start = 0;  // offset of its "--"
  std::size_t next = 0;   // offset just past its line end
  bool close = false;     // "--boundary--"
};

// Finds the first delimiter line of `dash` ("--" + boundary) at or after
// `pos`: the line begins with it and holds nothing else but "--" or white
// space after it. False when there is none.
bool FindDelimiter(std::string_view body, std::string_view dash, std::size_t pos, Delimiter &found) {
  while (pos <= body.size()) {
    const std::size_t hit = body.find(dash, pos);
    if (hit == std::string_view::npos) return false;
    pos = hit + dash.size();
    if (hit != 0 && body[hit - 1] != '\n') continue;
    std::size_t lineEnd = body.find('\n', pos);
    if (lineEnd == std::string_view::npos) lineEnd = body.size();
    const std::string_view rest = body.substr(pos, lineEnd - pos);
    const bool close = StartsWith(rest, "--");
    if (!close && !ascii::TrimSpace(rest).empty()) continue;
    found.start = hit;
    found.next = lineEnd < body.size() ? lineEnd + 1 : body.size();
    found.close = close;
    return true;
  }
  return false;
}

// Reads the parts of a multipart body into a flat list. Nothing is
// dropped: a multipart nested deeper than the nesting limit, a nested
// multipart whose boundary never appears, and everything after the last
// part the part limit allows each become one text part holding the raw,
// undecoded text, so the rules still see it. The raw pieces never overlap,
// so together they are no larger than the message; recursion never goes
// deeper than the nesting limit, and at most one raw remainder is added
// per open nesting level once the list is full.
class PartReader {
 public:
  explicit PartReader(std::vector<MessagePart> &parts) : parts_(parts) {}

  // Splits a multipart body at its boundary and reads each part; `depth`
  // is the nesting level of this multipart (1 for the outermost). Returns
  // the offset of the first delimiter line, npos when there is none (and
  // then reads nothing).
  std::size_t ReadMultipart(std::string_view body, const std::string &boundary, int depth, bool digest) {
    const std::string dash = "--" + boundary;
    Delimiter delimiter;
    if (!FindDelimiter(body, dash, 0, delimiter)) return std::string_view::npos;
    const std::size_t first = delimiter.start;
    while (!delimiter.close) {
      const std::size_t partStart = delimiter.next;
      if (Full()) {
        AddRawText(body.substr(partStart));
        break;
      }
      Delimiter end;
      if (!FindDelimiter(body, dash, partStart, end)) {
        ReadPart(body.substr(partStart), depth, digest);  // unclosed: the last part runs to the end
        break;
      }
      // The line end before the delimiter belongs to the delimiter.
      std::size_t partEnd = end.start;
      if (partEnd > partStart && body[partEnd - 1] == '\n') --partEnd;
      if (partEnd > partStart && body[partEnd - 1] == '\r') --partEnd;
      ReadPart(body.substr(partStart, partEnd - partStart), depth, digest);
      delimiter = end;
    }
    return first;
  }

 private:
  bool Full() const { return parts_.size() >= MailMessage::kMaxParts; }

  void AddRawText(std::string_view text) {
    if (text.empty()) return;
    MessagePart part;
    part.PartKind = MessagePart::Kind::Text;
    part.Body = headers::SplitLines(text);
    parts_.push_back(std::move(part));
  }

  void ReadPart(std::string_view content, int depth, bool digest) {
    std::vector<std::string_view> header;
    std::string_view body = content;
    if (!content.empty() && (content[0] == '\n' || content[0] == '\r' || LooksLikeField(content.substr(0, content.find('\n'))))) {
      const std::size_t offset = headers::SplitBlock(content, MailMessage::kMaxHeaderLines, header);
      body = content.substr(offset);
    }
    const std::string typeValue = headers::FieldValue(header, "Content-Type");
    const ContentField type = ContentField::Parse(typeValue);
    std::string media = type.Type;
    if (typeValue.empty() || media.empty()) media = digest ? "message/rfc822" : "text/plain";

    if (StartsWith(media, "multipart/")) {
      const std::string boundary = BoundaryOf(type);
      if (!boundary.empty()) {
        if (depth >= MailMessage::kMaxNestingDepth ||
            ReadMultipart(body, boundary, depth + 1, media == "multipart/digest") == std::string_view::npos)
          AddRawText(body);
        return;
      }
    }

    MessagePart part;
    part.ContentType = typeValue;
    part.CharSet = type.Param("charset");
    const ContentField disposition = ContentField::Parse(headers::FieldValue(header, "Content-Disposition"));
    part.FileName = disposition.Param("filename");
    if (part.FileName.empty()) part.FileName = type.Param("name");
    part.FileName = DecodeEncodedWords(part.FileName);
    if (StartsWith(media, "text/") && disposition.Type != "attachment") {
      part.PartKind = MessagePart::Kind::Text;
      part.Body = headers::SplitLines(DecodeTransfer(body, headers::FieldValue(header, "Content-Transfer-Encoding")));
    }
    parts_.push_back(std::move(part));
  }

  std::vector<MessagePart> &parts_;
};

}  // namespace

std::string DecodeTransfer(std::string_view content, std::string_view encoding) {
  const std::string name = EncodingName(encoding);
  if (name == "quoted-printable") return DecodeQuotedPrintableBody(content);
  if (name == "base64") return DecodeBase64Body(content);
  return std::string(content);
}

void ReadMimeBody(const std::vector<std::string> &header, std::string_view body,
                  std::vector<std::string> &bodyLines, std::vector<MessagePart> &parts) {
  const ContentField type = ContentField::Parse(headers::FieldValue(header, "Content-Type"));
  if (StartsWith(type.Type, "multipart/")) {
    const std::string boundary = BoundaryOf(type);
    if (!boundary.empty()) {
      // The body text of a multipart is its preamble, undecoded: the lines
      // before the first delimiter line, or all of them when there is none.
      const std::size_t first = PartReader(parts).ReadMultipart(body, boundary, 1, type.Type == "multipart/digest");
      bodyLines = headers::SplitLines(body.substr(0, first));
      return;
    }
  }
  bodyLines = headers::SplitLines(DecodeTransfer(body, headers::FieldValue(header, "Content-Transfer-Encoding")));
}

}  // namespace qnf
