#include "mail/POPConnection.h"

#include "mail/CaughtFailure.h"
#include "platform/message/MailMessage.h"

namespace qnf {

POPConnection::POPConnection(TalqElement *accountElement)
    : POPConnection(MailServerSettings::Read(accountElement)) {}

POPConnection::POPConnection(const MailServerSettings &settings) : client_(std::make_unique<Pop3Client>()) {
  client_->Host = settings.Host;
  client_->Port = settings.Port;
  client_->Username = settings.Username;
  client_->Password = settings.Password;
}

POPConnection::~POPConnection() { Disconnect(); }

std::int32_t POPConnection::MessageCount() {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, std::int32_t{-1},
                      [&] { return CountOf(client_->MessageCount()); });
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

bool POPConnection::CommitSession() {
  SessionEnded();
  std::string why;
  if (client_->QuitAndConfirm(&why)) return true;
  LastError = why;
  return false;
}

bool POPConnection::Delete() {
  std::lock_guard<std::mutex> lock(operation_);
  client_->Delete(MessageNumber);
  return true;
}

}  // namespace qnf
