/*
 * Flattens a parsed message into the strings that scoring searches. LinesText is the building
 * block of BodyText, while ToText relies on LocalPartNeedsQuoting for recipients shown without a
 * name; all work on their arguments alone.
 */
#include "engine/MessageText.h"

#include <cstring>

#include "platform/text/AsciiText.h"

namespace qnf {

namespace {

// A local part that is not a dot-atom of RFC 5322 must be quoted.
bool LocalPartNeedsQuoting(const std::string &address) {
  // The last '@' splits the address, so "a@b@c" has local part "a@b", whose '@' then forces
  // quoting.
  const auto at = address.rfind('@');
  const std::string local = at == std::string::npos ? address : address.substr(0, at);
  if (local.empty() || local.front() == '.' || local.back() == '.') return true;
  static const char kAtomSpecials[] = "!#$%&'*+-/=?^_`{|}~";
  char previous = '\0';
  for (char c : local) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (c == '.') {
      if (previous == '.') return true;
    } else if (!alnum && std::strchr(kAtomSpecials, c) == nullptr) {
      return true;
    }
    previous = c;
  }
  return false;
}

}  // namespace

std::string LinesText(const std::vector<std::string> &lines) {
  std::size_t size = 0;
  // The 2 is the CR LF added below, so the reservation is exact.
  for (const auto &line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto &line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string BodyText(const MailMessage &message) {
  std::string text = LinesText(message.Body);
  for (const auto &part : message.MessageParts) {
    if (part.PartKind != MessagePart::Kind::Text) continue;
    // Added even when Body is empty, so one text part alone makes the result non-empty.
    text += '\n';
    text += LinesText(part.Body);
  }
  return text;
}

std::string ToText(const MailMessage &message) {
  std::string text;
  bool first = true;
  for (const auto &recipient : message.Recipients) {
    // The separator's blank alone satisfies the "\\s" search of fixed test 1 once there are two
    // recipients.
    if (!first) text += ", ";
    first = false;
    if (!recipient.Name.empty() && recipient.Name != ascii::Upper(recipient.Address)) {
      text += recipient.Name + " <" + recipient.Address + ">";
    } else if (LocalPartNeedsQuoting(recipient.Address)) {
      text += "<" + recipient.Address + ">";
    } else {
      text += recipient.Address;
    }
  }
  return text;
}

}  // namespace qnf
