#include "mapi/MaildirMessage.h"

#include <utility>
#include <vector>

#include "platform/message/AddressList.h"
#include "platform/text/AsciiText.h"

namespace qnf::mapi {
namespace {

// Multipart nesting beyond this is not followed.
constexpr int kMaxDepth = 8;

using ascii::IsBlank;
using ascii::IsSpace;
using ascii::Lower;

std::string Trim(const std::string &text) { return std::string(ascii::TrimSpace(text)); }

struct Entity {
  std::vector<std::pair<std::string, std::string>> Headers;  // lower-case name, unfolded value
  std::string Body;

  std::string Header(const char *name) const {
    for (const auto &header : Headers)
      if (header.first == name) return header.second;
    return "";
  }
};

// Splits header block and body at the first empty line (LF or CR LF). Text
// that does not start with a header line has no header block at all.
Entity SplitEntity(const std::string &text) {
  Entity entity;
  std::size_t pos = 0;
  std::string *last = nullptr;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      pos = next;
      break;
    }
    if (IsBlank(line[0]) && last != nullptr) {
      *last += " " + Trim(line);
    } else {
      const std::size_t colon = line.find(':');
      bool isHeader = colon != std::string::npos && colon > 0;
      for (std::size_t i = 0; isHeader && i < colon; ++i)
        isHeader = line[i] > ' ' && line[i] < 127;
      if (!isHeader) {
        if (entity.Headers.empty()) return Entity{{}, text};
        last = nullptr;  // a stray line inside the header block is dropped
      } else {
        entity.Headers.emplace_back(Lower(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        last = &entity.Headers.back().second;
      }
    }
    pos = next;
  }
  entity.Body = pos < text.size() ? text.substr(pos) : "";
  return entity;
}

// A parameter of a structured header value such as Content-Type, quotes
// removed; "" when absent.
std::string Parameter(const std::string &value, const std::string &name) {
  const std::string lower = Lower(value);
  std::size_t pos = 0;
  while ((pos = lower.find(name, pos)) != std::string::npos) {
    const bool starts = pos > 0 && (lower[pos - 1] == ';' || IsSpace(lower[pos - 1]));
    std::size_t after = pos + name.size();
    while (after < lower.size() && IsBlank(lower[after])) ++after;
    if (!starts || after >= lower.size() || lower[after] != '=') {
      pos += name.size();
      continue;
    }
    ++after;
    while (after < value.size() && IsBlank(value[after])) ++after;
    if (after < value.size() && value[after] == '"') {
      const std::size_t close = value.find('"', after + 1);
      return value.substr(after + 1, close == std::string::npos ? std::string::npos
                                                                : close - after - 1);
    }
    std::size_t end = after;
    while (end < value.size() && value[end] != ';' && !IsSpace(value[end])) ++end;
    return value.substr(after, end - after);
  }
  return "";
}

std::string MediaType(const Entity &entity) {
  const std::string value = entity.Header("content-type");
  return Lower(Trim(value.substr(0, value.find(';'))));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ascii::ToLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\n') {  // soft line break
      i += 1;
    } else if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
      i += 2;
    } else if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += '=';  // not an escape: kept as it stands
    }
  }
  return out;
}

std::string DecodeBase64(const std::string &text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else if (c == '=') break;
    else continue;  // line ends and stray characters
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::string DecodedBody(const Entity &entity) {
  const std::string encoding = Lower(entity.Header("content-transfer-encoding"));
  if (encoding == "quoted-printable") return DecodeQuotedPrintable(entity.Body);
  if (encoding == "base64") return DecodeBase64(entity.Body);
  return entity.Body;
}

// The parts of a multipart body, each as the text between two boundary
// lines.
std::vector<std::string> SplitParts(const std::string &body, const std::string &boundary) {
  std::vector<std::string> parts;
  const std::string delimiter = "--" + boundary;
  std::size_t partStart = std::string::npos;
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t end = body.find('\n', pos);
    const std::size_t next = end == std::string::npos ? body.size() : end + 1;
    if (body.compare(pos, delimiter.size(), delimiter) == 0) {
      if (partStart != std::string::npos) {
        std::size_t partEnd = pos;  // the line end before the boundary belongs to it
        if (partEnd > partStart && body[partEnd - 1] == '\n') --partEnd;
        if (partEnd > partStart && body[partEnd - 1] == '\r') --partEnd;
        parts.push_back(body.substr(partStart, partEnd - partStart));
      }
      if (body.compare(pos + delimiter.size(), 2, "--") == 0) return parts;
      partStart = next;
    }
    pos = next;
  }
  if (partStart != std::string::npos && partStart < body.size())
    parts.push_back(body.substr(partStart));  // unterminated last part
  return parts;
}

// The note text of one entity; `found` tells whether it held text at all.
std::string NoteText(const Entity &entity, int depth, bool &found) {
  const std::string type = MediaType(entity);
  if (type.empty() || type == "text/plain" || (type.compare(0, 5, "text/") == 0 && depth == 0)) {
    found = true;
    return DecodedBody(entity);
  }
  if (type.compare(0, 10, "multipart/") != 0 || depth >= kMaxDepth) return "";
  const std::string boundary = Parameter(entity.Header("content-type"), "boundary");
  if (boundary.empty()) return "";
  for (const std::string &part : SplitParts(entity.Body, boundary)) {
    // A part without headers is text/plain by default.
    const std::string text = NoteText(SplitEntity(part), depth + 1, found);
    if (found) return text;
  }
  return "";
}

}  // namespace

MaildirMessage ParseMaildirMessage(const std::string &text) {
  MaildirMessage message;
  const Entity entity = SplitEntity(text);
  for (const auto &header : entity.Headers) {
    if (header.first == "from" && !message.HasFrom) {
      message.HasFrom = true;
      // The sender as the checker reads it from a message it fetches;
      // encoded words stay for the reader to decode.
      qnf::MailAddress sender = qnf::SenderOf(header.second, false);
      message.FromName = std::move(sender.Name);
      message.FromAddress = std::move(sender.Address);
    }
  }
  message.Subject = entity.Header("subject");
  bool found = false;
  message.NoteText = NoteText(entity, 0, found);
  return message;
}

}  // namespace qnf::mapi
