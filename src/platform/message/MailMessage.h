#pragma once
// The message object: one e-mail as the checker, the store and the viewer
// read it. Every text is 8-bit bytes exactly as received; nothing is
// converted between character sets and header lines are never refolded.
//
// A message is filled from a header block (LoadHeader), a whole message
// (LoadMessage) or a message file (LoadFromFile), and written back with
// SaveToString/SaveToFile: the current header lines (as edited through
// SetHeader) followed by the body octets as they were received, so a loaded
// message saves and loads back equal in every field. Line ends may be CR LF
// or LF on input; saving writes CR LF after each header line.
//
// A message filled field by field instead (as from the local MAPI store:
// From, Subject, ContentType, Body, no header lines) would lose those fields
// on saving; for such fields the saved text gets header lines of their own
// (From, To, Cc, Subject, Content-Type, each only when its header is absent)
// and, when there is no raw body, the Body lines each followed by CR LF.
//
// Input from servers and files is untrusted: nesting depth, part count and
// sizes are bounded (see the limits below), and a malformed message still
// loads as far as it can be read; it never throws for bad content.
//
// Not thread-safe; one object belongs to one thread at a time.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qnf {

struct MailAddress {
  std::string Name;     // display name, encoded words decoded; may be empty
  std::string Address;  // addr-spec only, without angle brackets
};

struct MessagePart {
  enum class Kind { Text, Attachment };
  // Text: a text/* part that is not an attachment, or raw text past a limit
  Kind PartKind = Kind::Attachment;
  std::string ContentType;            // the whole Content-Type value, unfolded and trimmed
  std::string CharSet;                // its charset parameter, without quotes
  std::string FileName;               // filename/name parameter, when given
  std::vector<std::string> Body;      // Text parts: decoded (or raw) lines, no line ends
};

class MailMessage {
 public:
  // Limits that keep a hostile message from exhausting memory or the stack.
  // Nothing past the nesting or part limit is lost to the classifier: it
  // stays in MessageParts as raw text (see there), so MessageParts holds at
  // most kMaxParts + kMaxNestingDepth entries.
  static constexpr int kMaxNestingDepth = 32;
  static constexpr std::size_t kMaxParts = 1000;
  static constexpr std::size_t kMaxHeaderLines = 10000;

  // Received header lines in order, continuation lines kept as lines of
  // their own (beginning with a blank or a tab), without line ends.
  std::vector<std::string> Headers;

  // Address lists: the sender (SenderOf the From value: its first mailbox
  // with an address, a group's members included), and the To, Cc and Bcc
  // lists in order, where a group ("name: members;") gives no recipients.
  MailAddress From;
  std::vector<MailAddress> Recipients;  // To
  std::vector<MailAddress> CcList;
  std::vector<MailAddress> BccList;
  std::string Subject;      // encoded words decoded, no charset conversion
  double Date = 0;          // local time, days since 1899-12-30; 0 when unreadable
  std::string MsgId;        // Message-Id value as received, trimmed
  std::string CharSet;      // charset parameter of the top-level Content-Type
  std::string ContentType;  // top-level Content-Type value, unfolded and trimmed
  // The main body text: the decoded lines of a single-part message; of a
  // multipart message its preamble as received (the lines before the first
  // delimiter line), or its whole body when no delimiter line occurs.
  std::vector<std::string> Body;
  // The flattened leaf parts of a multipart message, in message order. A
  // multipart nested deeper than kMaxNestingDepth, a nested multipart whose
  // boundary never appears, and whatever follows the kMaxParts-th part at
  // each open level are each kept as one Text part of raw, undecoded lines
  // with an empty ContentType.
  std::vector<MessagePart> MessageParts;

  // Empties every field.
  void Clear();

  // Parses a header block (up to the first empty line, or all of it).
  // Fills Headers and the fields taken from headers; body fields stay empty.
  void LoadHeader(const std::string &raw);
  // Parses a whole message: header block, empty line, body.
  void LoadMessage(const std::string &raw);

  // The value of the first header named `name` (case-insensitive), its
  // continuation lines joined each by one blank, trimmed; "" when absent.
  std::string HeaderValue(const std::string &name) const;
  // Replaces the value of the first header named `name` (and drops its
  // continuation lines), or appends "name: value" when there is none.
  // CR and LF in `value` become blanks, so a value cannot start a header
  // line of its own; a name that is empty or holds a blank, a colon or a
  // control byte changes nothing. The decoded fields stay as they were.
  void SetHeader(const std::string &name, const std::string &value);
  // Drops every header named `name` (case-insensitive) with its
  // continuation lines; the decoded fields are left as they are.
  void RemoveHeader(const std::string &name);

  // The message as it is written to a message file.
  std::string SaveToString() const;
  // False when the file cannot be written (errno is kept).
  bool SaveToFile(const std::string &path) const;
  // False when the file cannot be read; the message is then empty.
  bool LoadFromFile(const std::string &path);

  // The body octets as received (after the header block), for saving.
  const std::string &RawBody() const { return RawBody_; }
  void SetRawBody(std::string body) { RawBody_ = std::move(body); }

 private:
  std::string RawBody_;
};

}  // namespace qnf
