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
  client_->OnExpunge = [this](std::int64_t number) { Expunged(number); };
}

IMAPConnection::~IMAPConnection() { Disconnect(); }

void IMAPConnection::Expunged(std::int64_t number) {
  if (number <= Number()) ++expungedBefore_;
  if (exists_ > 0) --exists_;
  for (Queued &queued : queued_) {
    if (number < queued.Number)
      --queued.Number;
    else if (number == queued.Number)
      queued.Number = 0;
  }
}

std::int32_t IMAPConnection::MessageCount() {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, std::int32_t{-1}, [&] {
    const std::int32_t count = CountOf(client_->Select("INBOX"));
    exists_ = count;
    expungedBefore_ = 0;
    queued_.clear();
    return count;
  });
}

bool IMAPConnection::RetrieveHeader(MailMessage &message) {
  std::lock_guard<std::mutex> lock(operation_);
  markedDeleted_ = false;
  uid_ = -1;
  // Expunges moved the end of the mailbox before this position: what stood
  // here is gone.
  if (exists_ >= 0 && Number() > exists_ && SessionOpen()) {
    markedDeleted_ = true;
    return true;
  }
  return CatchFailure(LastError, false, [&] {
    message.LoadHeader(client_->FetchHeader(Number(), &markedDeleted_, &uid_));
    return true;
  });
}

bool IMAPConnection::Retrieve(MailMessage &message) {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, false, [&] {
    message.LoadMessage(client_->FetchMessage(Number()));
    return true;
  });
}

std::int64_t IMAPConnection::MessageSize() {
  std::lock_guard<std::mutex> lock(operation_);
  return CatchFailure(LastError, std::int64_t{-1},
                      [&] { return client_->FetchSize(Number()); });
}

bool IMAPConnection::Delete() {
  std::lock_guard<std::mutex> lock(operation_);
  client_->StoreDeleted(Number());
  return true;
}

void IMAPConnection::QueueDeletion() { queued_.push_back({uid_, Number()}); }

std::vector<MailConnection::Deletion> IMAPConnection::DeleteQueued() {
  std::lock_guard<std::mutex> lock(operation_);
  std::vector<Queued> queued;
  queued.swap(queued_);
  bool byUid = true;
  for (const Queued &message : queued) byUid = byUid && message.Uid > 0;
  // By number, an expunged message has none left to send.
  std::vector<std::int64_t> ids;
  std::vector<std::size_t> sent;
  for (std::size_t i = 0; i < queued.size(); ++i) {
    if (!byUid && queued[i].Number == 0) continue;
    ids.push_back(byUid ? queued[i].Uid : queued[i].Number);
    sent.push_back(i);
  }
  std::vector<bool> confirmed;
  try {
    confirmed = client_->StoreDeletedSet(ids, byUid);
  } catch (const std::exception &e) {
    if (!ids.empty() && !client_->CommandWritten()) throw NothingSent(e.what());
    throw;
  }
  std::vector<Deletion> results(queued.size(), Deletion::Unconfirmed);
  for (std::size_t k = 0; k < sent.size(); ++k)
    if (confirmed[k]) results[sent[k]] = Deletion::Done;
  return results;
}

}  // namespace qnf
