#pragma once
// Reading an address-list header value (From, To, Cc, Bcc) into names and
// addresses.

#include <string_view>
#include <vector>

#include "platform/message/MailMessage.h"

namespace qnf {

// Parses an unfolded address list: "Name <addr>", quoted names, bare
// addresses (a comment after one serves as its name), comments, route
// prefixes inside angle brackets, and groups ("name: members;"), which give
// no recipients at all, neither their name nor their members. Encoded words in names are
// decoded without charset conversion; 8-bit bytes are kept as they are.
// Entries without an address are dropped. Never fails.
std::vector<MailAddress> ParseAddressList(std::string_view value);

}  // namespace qnf
