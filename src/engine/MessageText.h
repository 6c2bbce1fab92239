#pragma once
// The texts of a message that the classification rules search.

#include <string>
#include <vector>

#include "platform/message/MailMessage.h"

namespace qnf {

// The lines, each followed by CR LF.
std::string LinesText(const std::vector<std::string> &lines);

// The message's Body as LinesText, followed, for each text part of
// MessageParts in order, by one LF and the LinesText of that part's body.
std::string BodyText(const MailMessage &message);

// The To recipients, each in its display form, joined by ", ": a recipient
// with a display name other than its own address in upper case is written
// "name <address>" (so also a name that repeats the address as it stands);
// any other as its address alone, in angle brackets when its local part
// would need quoting.
std::string ToText(const MailMessage &message);

}  // namespace qnf
