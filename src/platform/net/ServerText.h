#pragma once
// Server reply text on its way into an error message.

#include <string>
#include <string_view>

namespace qnf {

// `text` with every occurrence of `secret` replaced by "***", so that a
// server echoing the password cannot bring it into a log. Secrets shorter
// than four octets are left alone: they would match inside ordinary words.
std::string WithoutSecret(std::string_view text, const std::string &secret);

}  // namespace qnf
