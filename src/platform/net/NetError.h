#pragma once
// The failure of a network exchange: a transport error (with the system's
// text), a negative or unreadable server reply (with the server's reply
// line), or a reply that breaks a limit. The text is always one line of
// bounded length, fit for a log. The clients mask the password in every
// NetError that leaves them (see ServerText.h).

#include <stdexcept>
#include <string>
#include <string_view>

namespace qnf {

class NetError : public std::runtime_error {
 public:
  // Longest text kept; a longer one (a hostile reply line can be a
  // megabyte) is cut and ends in "...".
  static constexpr std::size_t kMaxTextLength = 1000;

  explicit NetError(std::string_view text);

  // `text` as one line: every CR LF pair and every lone CR or LF becomes
  // one blank; cut to `limit` octets and "..." when longer. A trailing
  // "..." counts as the mark of an earlier cut, not against the limit, so
  // a text cut once (and masked since) is never cut again.
  static std::string OneLine(std::string_view text, std::size_t limit = kMaxTextLength);
};

}  // namespace qnf
