#pragma once
// The mailbox connection to an IMAP4 server, on the mailbox "INBOX".
//
// Exchanges: Connect = greeting, LOGIN (none after a PREAUTH greeting);
// MessageCount = SELECT "INBOX" (its EXISTS count); RetrieveHeader = FETCH
// n (UID FLAGS RFC822.HEADER), the flags telling MarkedDeleted whether a
// deletion of the message already waits for an expunge; Retrieve = FETCH
// n (RFC822), which marks the message seen; MessageSize = FETCH n
// (RFC822.SIZE); Delete = STORE n +FLAGS.SILENT (\Deleted); DeleteQueued
// = one UID STORE <set> +FLAGS (\Deleted) for up to kDeletionBatchLimit
// queued messages, each confirmed by the FETCH of its flags in the reply;
// never an EXPUNGE or CLOSE; Disconnect = LOGOUT, its reply awaited at most
// kLogoutReplyLimit, and close.
//
// Message numbers. A UID command may tell of messages another client
// expunged meanwhile, which renumbers the later ones. MessageNumber stays
// the position of the walk (1 to the count); the number sent for it is that
// position less the messages expunged at or before it, so the walk meets
// every message that is left, and a position the expunges moved past the
// end of the mailbox reads as a message already deleted (MarkedDeleted).
//
// Threads: the checking thread runs every operation. Disconnect may also
// come from the user-interface thread: while an operation is blocked it
// writes LOGOUT without reading and shuts the connection down, so the
// blocked call fails at once; otherwise the bounded wait for the LOGOUT
// reply keeps an unanswering server from freezing the interface.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "mail/ProtocolConnection.h"
#include "platform/net/Imap4Client.h"

namespace qnf {

class IMAPConnection : public ProtocolConnection {
 public:
  static constexpr std::chrono::milliseconds kLogoutReplyLimit{500};
  // Most messages flagged by one STORE.
  static constexpr std::size_t kDeletionBatchLimit = 50;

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
  std::size_t DeletionBatchLimit() const override { return kDeletionBatchLimit; }
  void QueueDeletion() override;
  // UID STORE of the queued UIDs; where the server gave no UID for one of
  // them, STORE of their message numbers instead. A queued message that an
  // expunge took away, or whose flag the reply did not show, is
  // Unconfirmed.
  std::vector<Deletion> DeleteQueued() override;

  Imap4Client &Client() { return *client_; }

 private:
  void OpenSession() override { client_->Connect(); }
  bool SessionOpen() const override { return client_->Connected(); }
  void CloseSession() override { client_->Logout(kLogoutReplyLimit); }
  void StopSession() override { client_->Stop(); }

  // The number the server knows the current message by now.
  std::int64_t Number() const { return MessageNumber - expungedBefore_; }
  // An EXPUNGE of the message numbered `number`.
  void Expunged(std::int64_t number);

  struct Queued {
    std::int64_t Uid;     // -1 when the server gave none
    std::int64_t Number;  // its number now; 0 once expunged
  };

  std::unique_ptr<Imap4Client> client_;
  bool markedDeleted_ = false;  // of the header read last
  std::int64_t uid_ = -1;       // of the header read last
  // Messages in the mailbox as the session knows it; -1 before a selection.
  std::int64_t exists_ = -1;
  std::int64_t expungedBefore_ = 0;  // expunged at or before the current position
  std::vector<Queued> queued_;
};

}  // namespace qnf
