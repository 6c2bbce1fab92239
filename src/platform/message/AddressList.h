#pragma once
// Reading an address-list header value (From, To, Cc, Bcc) into names and
// addresses.

#include <string_view>
#include <vector>

#include "platform/message/MailMessage.h"

namespace qnf {

struct AddressListOptions {
  // A group ("name: members;") gives its members in place; its name is
  // never an entry. Off, a group gives nothing at all, members included.
  bool GroupMembers = false;
  // Encoded words in names decoded without charset conversion; off, names
  // keep them as written.
  bool DecodeNames = true;
};

// Parses an unfolded address list: "Name <addr>", quoted names, bare
// addresses (a comment after one serves as its name), comments, route
// prefixes inside angle brackets, and groups. 8-bit bytes are kept as
// they are. Never fails.
//
// A colon outside quotes, comments and angle brackets opens a group, except
// where it stands before the angle address of its own entry (the text up
// to the next "," or ";") and no ";" closes a group after it: "Weekly:
// News <news@example.org>" is the mailbox "Weekly: News", while "Team:
// Ann <a@example.org>;" and "Team: a@example.org" are groups. An encoded
// word is one word, whatever it holds. Within a group a colon before an
// angle address is part of a name, any other opens a group nested in it.
//
// An entry without an address is dropped, unless it is written with a
// display name and angle brackets ("Brokers <>"): that one is kept with
// its name and an empty address.
std::vector<MailAddress> ParseAddressList(std::string_view value, AddressListOptions options = {});

// The sender of a From value: its first mailbox that has an address, the
// members of a group counted in their place; when no mailbox has one, the
// first mailbox kept with a name only; else an empty address.
MailAddress SenderOf(std::string_view fromValue, bool decodeNames = true);

}  // namespace qnf
