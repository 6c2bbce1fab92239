#include "mail/ProtocolConnection.h"

#include <limits>
#include <string>

#include "mail/CaughtFailure.h"
#include "platform/net/NetError.h"

namespace qnf {

bool ProtocolConnection::Connect() {
  std::lock_guard<std::mutex> lock(operation_);
  opened_.store(false);
  CloseSession();
  const bool connected = CatchFailure(LastError, false, [&] {
    try {
      OpenSession();
    } catch (...) {
      CloseSession();
      throw;
    }
    return SessionOpen();
  });
  opened_.store(connected);
  return connected;
}

void ProtocolConnection::Disconnect() {
  std::unique_lock<std::mutex> lock(operation_, std::try_to_lock);
  if (!lock.owns_lock()) {
    // An operation is blocked on the checking thread: make it fail now.
    stopped_.store(true);
    StopSession();
    return;
  }
  opened_.store(false);
  CloseSession();
}

void ProtocolConnection::BreakOperation() {
  std::unique_lock<std::mutex> lock(operation_, std::try_to_lock);
  if (lock.owns_lock()) return;
  stopped_.store(true);
  StopSession();
}

bool ProtocolConnection::CommitDeletions() {
  std::lock_guard<std::mutex> lock(operation_);
  return CommitSession();
}

bool ProtocolConnection::ConnectionLost() const {
  return opened_.load() && !stopped_.load() && !SessionOpen();
}

void ProtocolConnection::Next() {
  if (MessageNumber < std::numeric_limits<std::int32_t>::max()) ++MessageNumber;
}

std::int32_t ProtocolConnection::CountOf(std::int64_t count) {
  if (count > std::numeric_limits<std::int32_t>::max())
    throw NetError("The server reports " + std::to_string(count) +
                   " messages, more than can be checked.");
  return static_cast<std::int32_t>(count);
}

}  // namespace qnf
