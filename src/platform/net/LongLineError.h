#pragma once
// A line from the peer longer than the socket's line limit. The socket has
// read and dropped the whole line, its line end included, and stays open and
// in step: the protocol decides what the rest of the reply means. The first
// and last octets of the line are kept, enough for a protocol to see what
// kind of line it was (a status word, a tag, a literal announced at its end).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/NetError.h"

namespace qnf {

class LongLineError : public NetError {
 public:
  // Most octets kept of each end of the line.
  static constexpr std::size_t kKeptOctets = 64;

  LongLineError(std::string head, std::string tail, std::uint64_t length);

  // "a line longer than <the socket's limit> octets", for the texts of the
  // failures a dropped line causes.
  static std::string LineOverLimit();

  // The first octets of the line (at most kKeptOctets).
  const std::string &Head() const { return head_; }
  // The last octets of the line before its CR LF or LF (at most
  // kKeptOctets).
  const std::string &Tail() const { return tail_; }
  // The length of the line without its line end.
  std::uint64_t Length() const { return length_; }

 private:
  std::string head_;
  std::string tail_;
  std::uint64_t length_;
};

}  // namespace qnf
