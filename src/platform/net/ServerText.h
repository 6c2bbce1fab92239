#pragma once
// Keeping a password out of error texts. A server can echo whatever it was
// sent (a LOGIN or PASS line, an AUTH answer) into a refusal, an unreadable
// reply or a BYE text, and the clients quote such text in their errors; the
// password must never reach a log or the user's screen that way.

#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NetError.h"

namespace qnf {

// `text` with every occurrence of every form in `forms` replaced by "***".
// The forms are the ways a secret goes on the wire (as typed, quoted and
// escaped, Base64, ...); each also counts as NetError::OneLine joins it
// (line breaks become blanks) and piece by piece between its line breaks,
// as a server quotes one line at a time. When `text` ends in "..." (a text
// cut to its length limit), the longest start of a form that stands right
// before it is dropped, so a form cut in two leaves no part visible.
// Forms of every length are masked, a single octet too: a short password
// would otherwise leak; the price is a text with more stars than needed.
// Empty forms are ignored.
std::string WithoutSecrets(std::string_view text, const std::vector<std::string> &forms);

// WithoutSecrets with the one form `secret`.
std::string WithoutSecret(std::string_view text, const std::string &secret);

// Runs `action` and returns what it returns; a NetError (of any derived
// type) that leaves it is thrown again as a NetError with `forms` masked in
// its text. The clients put this around each public operation, so no path
// inside them has to remember the masking.
template <typename Action>
decltype(auto) MaskingSecrets(const std::vector<std::string> &forms, Action &&action) {
  try {
    return action();
  } catch (const NetError &e) {
    throw NetError(WithoutSecrets(e.what(), forms));
  }
}

}  // namespace qnf
