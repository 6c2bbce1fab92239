#include "mail/POPConnection.h"

#include <limits>

#include "mail/CaughtFailure.h"
#include "mail/MailServerSettings.h"
#include "platform/message/MailMessage.h"
#include "platform/net/NetError.h"

namespace qnf {

POPConnection::POPConnection(void *clientOwner, TalqElement *accountElement)
    : MailConnection(clientOwner, accountElement), client_(std::make_unique<Pop3Client>()) {
  const MailServerSettings settings = MailServerSettings::Read(accountElement);
  client_->Host = settings.Host;
  client_->Port = settings.Port;
  client_->Username = settings.Username;
  client_->Password = settings.Password;
}

POPConnection::~POPConnection() { Disconnect(); }

void POPConnection::CloseSession() { client_->Quit(); }

bool POPConnection::Connect() {
  std::lock_guard<std::mutex> lock(operation_);
  CloseSession();
  return CatchFailure(LastError, false, [&] {
    try {
      client_->Connect();
    } catch (...) {
      CloseSession();
      throw;
    }
    return client_->Connected();
  });
}

std::int32_t POPConnection::MessageCount() {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, std::int32_t{-1}, [&] {
    const std::int64_t count = client_->MessageCount();
    if (count > std::numeric_limits<std::int32_t>::max())
      throw NetError("The server reports " + std::to_string(count) +
                     " messages, more than can be checked.");
    return static_cast<std::int32_t>(count);
  });
}

bool POPConnection::RetrieveHeader(MailMessage &message) {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, false, [&] {
    message.LoadHeader(client_->RetrieveHeader(MessageNumber));
    return true;
  });
}

bool POPConnection::Retrieve(MailMessage &message) {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, false, [&] {
    std::string raw;
    // A negative reply to RETR is reported by the result alone.
    if (!client_->Retrieve(MessageNumber, raw)) return false;
    message.LoadMessage(raw);
    return true;
  });
}

std::int64_t POPConnection::MessageSize() {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, std::int64_t{-1},
                      [&] { return client_->MessageSize(MessageNumber); });
}

void POPConnection::Disconnect() {
  std::unique_lock<std::mutex> lock(operation_, std::try_to_lock);
  if (!lock.owns_lock()) {
    // An operation is blocked on the checking thread: make it fail now.
    client_->Stop();
    return;
  }
  CloseSession();
}

void POPConnection::Next() {
  if (MessageNumber < std::numeric_limits<std::int32_t>::max()) ++MessageNumber;
}

bool POPConnection::Delete() {
  std::lock_guard<std::mutex> lock(operation_);
  client_->Delete(MessageNumber);
  return true;
}

}  // namespace qnf
