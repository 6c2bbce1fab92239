#pragma once
// Reading the body of a message by its MIME structure: the decoded lines
// of a single-part body, or the flattened leaf parts of a multipart body.

#include <string>
#include <string_view>
#include <vector>

#include "platform/message/MailMessage.h"

namespace qnf {

// Reads `body` as the body of an entity whose header lines are `header`.
// A multipart entity (with a boundary) fills `bodyLines` with its preamble,
// undecoded (the whole body when no delimiter line of its boundary occurs),
// and `parts` with its leaf parts in message order, nested multiparts
// flattened. Up to MailMessage::kMaxNestingDepth levels and
// MailMessage::kMaxParts parts are read by their headers; what lies beyond
// either limit becomes raw text parts (see MailMessage::MessageParts). Any
// other entity fills `bodyLines` with its content decoded by its transfer
// encoding. Never fails; the depth of recursion is bounded by the nesting
// limit.
void ReadMimeBody(const std::vector<std::string> &header, std::string_view body,
                  std::vector<std::string> &bodyLines, std::vector<MessagePart> &parts);

// The content of an entity decoded by the Content-Transfer-Encoding value
// `encoding` (quoted-printable, base64; anything else is taken as it is).
std::string DecodeTransfer(std::string_view content, std::string_view encoding);

}  // namespace qnf
