#pragma once
// The mailbox connection to an IMAP4 server, on the mailbox "INBOX".
//
// Exchanges: Connect = greeting, LOGIN (none after a PREAUTH greeting);
// MessageCount = SELECT "INBOX" (its EXISTS count); RetrieveHeader = FETCH
// n (FLAGS RFC822.HEADER), the flags telling MarkedDeleted whether a
// deletion of the message already waits for an expunge; Retrieve = FETCH
// n (RFC822), which marks the message
// seen; MessageSize = FETCH n (RFC822.SIZE); Delete = STORE n
// +FLAGS.SILENT (\Deleted), never an EXPUNGE or CLOSE; Disconnect = LOGOUT,
// its reply awaited at most kLogoutReplyLimit, and close.
//
// Threads: the checking thread runs every operation. Disconnect may also
// come from the user-interface thread: while an operation is blocked it
// writes LOGOUT without reading and shuts the connection down, so the
// blocked call fails at once; otherwise the bounded wait for the LOGOUT
// reply keeps an unanswering server from freezing the interface.

#include <chrono>
#include <cstdint>
#include <memory>

#include "mail/ProtocolConnection.h"
#include "platform/net/Imap4Client.h"

namespace qnf {

class IMAPConnection : public ProtocolConnection {
 public:
  static constexpr std::chrono::milliseconds kLogoutReplyLimit{500};

  // Reads INCOMING_SERVER, SERVER_PORT, ACCOUNT_NAME and PASSWORD once.
  // Throws std::invalid_argument when SERVER_PORT is not a port number in
  // plain decimal digits.
  explicit IMAPConnection(TalqElement *accountElement);
  // Disconnects when still connected.
  ~IMAPConnection() override;

  std::int32_t MessageCount() override;
  bool RetrieveHeader(MailMessage &message) override;
  bool Retrieve(MailMessage &message) override;
  std::int64_t MessageSize() override;
  bool Delete() override;
  bool MarkedDeleted() const override { return markedDeleted_; }

  Imap4Client &Client() { return *client_; }

 private:
  void OpenSession() override { client_->Connect(); }
  bool SessionOpen() const override { return client_->Connected(); }
  void CloseSession() override { client_->Logout(kLogoutReplyLimit); }
  void StopSession() override { client_->Stop(); }

  std::unique_ptr<Imap4Client> client_;
  bool markedDeleted_ = false;  // of the header read last
};

}  // namespace qnf
