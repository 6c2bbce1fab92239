#pragma once
// Shortens the silence limit of every socket of the test process (a server
// that sends nothing for that long fails the read) for the life of the
// object, and puts the program's limit back afterwards.

#include <chrono>

#include "platform/net/TcpSocket.h"

namespace qnf::test {

class ShortSilenceLimit {
 public:
  explicit ShortSilenceLimit(std::chrono::milliseconds limit) {
    TcpSocket::SetSilenceLimit(limit);
  }
  ~ShortSilenceLimit() { TcpSocket::SetSilenceLimit(TcpSocket::kSilenceLimit); }
  ShortSilenceLimit(const ShortSilenceLimit &) = delete;
  ShortSilenceLimit &operator=(const ShortSilenceLimit &) = delete;
};

}  // namespace qnf::test
