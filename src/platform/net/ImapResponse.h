#pragma once
// One IMAP4 server response as the client reads it.

#include <cstdint>
#include <string>
#include <vector>

namespace qnf {

// A value inside a response: an atom (also numbers and flags), a string
// (quoted or literal, its octets exact), a parenthesised list, NIL, or a
// literal that was too large to keep (read and dropped; Size tells how
// large it was).
struct ImapValue {
  enum class Kind { Atom, String, List, Nil, Oversize };
  Kind ValueKind = Kind::Atom;
  std::string Text;                // Atom, String
  std::vector<ImapValue> Items;    // List
  std::uint64_t Size = 0;          // Oversize
};

struct ImapResponse {
  enum class Type { Untagged, Tagged, Continuation };
  Type ResponseType = Type::Untagged;
  std::string Tag;                 // Tagged: the command's tag
  // Status responses (tagged, and untagged OK/NO/BAD/BYE/PREAUTH): the
  // status word in capitals and the text after it, unparsed.
  std::string Status;
  std::string Text;                // also the text of a continuation
  // Untagged data: "* <Number> <Keyword> ..." or "* <Keyword> ...";
  // Number is -1 when there is none; Keyword in capitals.
  std::int64_t Number = -1;
  std::string Keyword;
  std::vector<ImapValue> Values;   // what follows the keyword
  std::string FirstLine;           // the response's first line as received
  // A line of the response was longer than the socket's line limit: the
  // rest of the response was skipped (literals announced at the end of a
  // dropped line included). Only ResponseType, and Tag for a tagged
  // response, are known; when the first line was the long one, FirstLine
  // holds its start and "...".
  bool TooLong = false;
};

}  // namespace qnf
