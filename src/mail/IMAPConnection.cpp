#include "mail/IMAPConnection.h"

#include <limits>

#include "mail/CaughtFailure.h"
#include "mail/MailServerSettings.h"
#include "platform/message/MailMessage.h"
#include "platform/net/NetError.h"

namespace qnf {

IMAPConnection::IMAPConnection(void *clientOwner, TalqElement *accountElement)
    : MailConnection(clientOwner, accountElement), client_(std::make_unique<Imap4Client>()) {
  const MailServerSettings settings = MailServerSettings::Read(accountElement);
  client_->Host = settings.Host;
  client_->Port = settings.Port;
  client_->Username = settings.Username;
  client_->Password = settings.Password;
}

IMAPConnection::~IMAPConnection() { Disconnect(); }

void IMAPConnection::CloseSession() { client_->Logout(kLogoutReplyLimit); }

bool IMAPConnection::Connect() {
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

std::int32_t IMAPConnection::MessageCount() {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, std::int32_t{-1}, [&] {
    const std::int64_t count = client_->Select("INBOX");
    if (count > std::numeric_limits<std::int32_t>::max())
      throw NetError("The server reports " + std::to_string(count) +
                     " messages, more than can be checked.");
    return static_cast<std::int32_t>(count);
  });
}

bool IMAPConnection::RetrieveHeader(MailMessage &message) {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, false, [&] {
    message.LoadHeader(client_->FetchHeader(MessageNumber));
    return true;
  });
}

bool IMAPConnection::Retrieve(MailMessage &message) {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, false, [&] {
    message.LoadMessage(client_->FetchMessage(MessageNumber));
    return true;
  });
}

std::int64_t IMAPConnection::MessageSize() {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, std::int64_t{-1},
                      [&] { return client_->FetchSize(MessageNumber); });
}

void IMAPConnection::Disconnect() {
  std::unique_lock<std::mutex> lock(operation_, std::try_to_lock);
  if (!lock.owns_lock()) {
    // An operation is blocked on the checking thread: make it fail now.
    client_->Stop();
    return;
  }
  CloseSession();
}

void IMAPConnection::Next() {
  if (MessageNumber < std::numeric_limits<std::int32_t>::max()) ++MessageNumber;
}

bool IMAPConnection::Delete() {
  std::lock_guard<std::mutex> lock(operation_);
  client_->StoreDeleted(MessageNumber);
  return true;
}

}  // namespace qnf
