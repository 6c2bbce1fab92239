#include "mail/IMAPConnection.h"

#include "mail/CaughtFailure.h"
#include "mail/MailServerSettings.h"
#include "platform/message/MailMessage.h"

namespace qnf {

IMAPConnection::IMAPConnection(TalqElement *accountElement)
    : client_(std::make_unique<Imap4Client>()) {
  const MailServerSettings settings = MailServerSettings::Read(accountElement);
  client_->Host = settings.Host;
  client_->Port = settings.Port;
  client_->Username = settings.Username;
  client_->Password = settings.Password;
}

IMAPConnection::~IMAPConnection() { Disconnect(); }

std::int32_t IMAPConnection::MessageCount() {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, std::int32_t{-1},
                      [&] { return CountOf(client_->Select("INBOX")); });
}

bool IMAPConnection::RetrieveHeader(MailMessage &message) {
  std::lock_guard<std::mutex> lock(operation_);
  markedDeleted_ = false;
  return CatchFailure(LastError, false, [&] {
    message.LoadHeader(client_->FetchHeader(MessageNumber, &markedDeleted_));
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

bool IMAPConnection::Delete() {
  std::lock_guard<std::mutex> lock(operation_);
  client_->StoreDeleted(MessageNumber);
  return true;
}

}  // namespace qnf
