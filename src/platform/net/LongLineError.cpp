/*
 * Builds the exception for an over-long line: its message names only the limit, while the line's
 * two ends and length are held separately.
 */
#include "platform/net/LongLineError.h"

#include <utility>

#include "platform/net/TcpSocket.h"

namespace qnf {

LongLineError::LongLineError(std::string head, std::string tail, std::uint64_t length)
    : NetError("The server sent " + LineOverLimit() + "."),
      head_(std::move(head)),
      tail_(std::move(tail)),
      length_(length) {}

std::string LongLineError::LineOverLimit() {
  return "a line longer than " + std::to_string(TcpSocket::kMaxLineLength) + " octets";
}

}  // namespace qnf
