#include "platform/message/MailMessage.h"

#include "platform/message/AddressList.h"
#include "platform/text/AsciiText.h"
#include "platform/message/ContentField.h"
#include "platform/message/HeaderLines.h"
#include "platform/message/MailDate.h"
#include "platform/message/MimeDecode.h"
#include "platform/message/MimeParts.h"
#include "platform/os/FileText.h"
#include "platform/os/FileWriter.h"

namespace qnf {
namespace {

constexpr char kLineEnd[] = "\r\n";

// Reads the header block of `raw` into m.Headers; returns where the body starts.
std::size_t ReadHeaderBlock(MailMessage &m, const std::string &raw) {
  std::vector<std::string_view> lines;
  const std::size_t bodyStart = headers::SplitBlock(raw, MailMessage::kMaxHeaderLines, lines);
  m.Headers.reserve(lines.size());
  for (std::string_view line : lines) m.Headers.emplace_back(line);
  return bodyStart;
}

void FillFromHeaders(MailMessage &m) {
  m.From = SenderOf(m.HeaderValue("From"));
  m.Recipients = ParseAddressList(m.HeaderValue("To"));
  m.CcList = ParseAddressList(m.HeaderValue("Cc"));
  m.BccList = ParseAddressList(m.HeaderValue("Bcc"));
  m.Subject = DecodeEncodedWords(m.HeaderValue("Subject"));
  m.Date = ParseMailDate(m.HeaderValue("Date"));
  m.MsgId = m.HeaderValue("Message-Id");
  m.ContentType = m.HeaderValue("Content-Type");
  m.CharSet = ContentField::Parse(m.ContentType).Param("charset");
}

bool ValidFieldName(const std::string &name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c <= ' ' || c >= 127 || c == ':') return false;
  return true;
}

// A text made fit for one header line: line ends become blanks.
std::string OneLine(std::string text) {
  for (char &c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string FormatAddress(const MailAddress &a) {
  if (a.Name.empty()) return OneLine(a.Address);
  std::string out = "\"";
  for (char c : OneLine(a.Name)) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out += "\" <";
  out += OneLine(a.Address);
  out += '>';
  return out;
}

std::string FormatAddresses(const std::vector<MailAddress> &list) {
  std::string out;
  for (const MailAddress &a : list) {
    if (!out.empty()) out += ", ";
    out += FormatAddress(a);
  }
  return out;
}

}  // namespace

void MailMessage::Clear() { *this = MailMessage(); }

void MailMessage::LoadHeader(const std::string &raw) {
  Clear();
  ReadHeaderBlock(*this, raw);
  FillFromHeaders(*this);
}

void MailMessage::LoadMessage(const std::string &raw) {
  Clear();
  const std::size_t bodyStart = ReadHeaderBlock(*this, raw);
  RawBody_.assign(raw, bodyStart, std::string::npos);
  FillFromHeaders(*this);
  ReadMimeBody(Headers, RawBody_, Body, MessageParts);
}

std::string MailMessage::HeaderValue(const std::string &name) const { return headers::FieldValue(Headers, name); }

void MailMessage::SetHeader(const std::string &name, const std::string &value) {
  if (!ValidFieldName(name)) return;
  const std::string text = OneLine(value);
  for (std::size_t i = 0; i < Headers.size(); ++i) {
    const std::size_t offset = headers::ValueOffset(Headers[i], name);
    if (offset == std::string::npos) continue;
    Headers[i].resize(offset);
    if (!text.empty()) Headers[i] += ' ' + text;
    std::size_t end = i + 1;
    while (end < Headers.size() && headers::IsContinuation(Headers[end])) ++end;
    Headers.erase(Headers.begin() + std::ptrdiff_t(i + 1), Headers.begin() + std::ptrdiff_t(end));
    return;
  }
  Headers.push_back(text.empty() ? name + ":" : name + ": " + text);
}

void MailMessage::RemoveHeader(const std::string &name) {
  if (!ValidFieldName(name)) return;
  std::vector<std::string> kept;
  kept.reserve(Headers.size());
  bool dropping = false;
  for (std::string &line : Headers) {
    if (dropping && headers::IsContinuation(line)) continue;
    dropping = headers::ValueOffset(line, name) != std::string::npos;
    if (!dropping) kept.push_back(std::move(line));
  }
  Headers = std::move(kept);
}

std::string MailMessage::SaveToString() const {
  std::size_t size = RawBody_.size() + 2;
  for (const std::string &h : Headers) size += h.size() + 2;
  std::string out;
  out.reserve(size);
  for (const std::string &h : Headers) {
    out += h;
    out += kLineEnd;
  }
  // A message filled field by field (as from the local MAPI store) has no
  // header lines for what it holds; write them so that nothing is lost.
  auto absent = [this](const char *name) {
    for (const std::string &h : Headers)
      if (headers::ValueOffset(h, name) != std::string::npos) return false;
    return true;
  };
  auto add = [&out](const char *name, const std::string &value) {
    out += name;
    out += ": ";
    out += value;
    out += kLineEnd;
  };
  if (!From.Address.empty() || !From.Name.empty())
    if (absent("From")) add("From", FormatAddress(From));
  if (!Recipients.empty() && absent("To")) add("To", FormatAddresses(Recipients));
  if (!CcList.empty() && absent("Cc")) add("Cc", FormatAddresses(CcList));
  if (!Subject.empty() && absent("Subject")) add("Subject", OneLine(Subject));
  if (!ContentType.empty() && absent("Content-Type")) add("Content-Type", OneLine(ContentType));
  out += kLineEnd;
  if (!RawBody_.empty() || !MessageParts.empty()) {
    out += RawBody_;
  } else {
    for (const std::string &line : Body) {
      out += line;
      out += kLineEnd;
    }
  }
  return out;
}

bool MailMessage::SaveToFile(const std::string &path) const {
  return WriteFileInPlace(path, SaveToString());
}

bool MailMessage::LoadFromFile(const std::string &path) {
  Clear();
  std::string raw;
  if (!ReadFileText(path, raw)) return false;
  LoadMessage(raw);
  return true;
}

}  // namespace qnf
