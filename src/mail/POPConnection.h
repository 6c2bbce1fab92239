#pragma once
// The mailbox connection to a POP3 server (also to the local Hotmail/MSN
// gateway, which speaks POP3).
//
// Exchanges: Connect = greeting, USER, PASS; MessageCount = STAT;
// RetrieveHeader = TOP n 0; Retrieve = RETR n; MessageSize = LIST n;
// Delete = DELE n; Disconnect = QUIT (its reply not read) and close. The
// deletions take effect at a QUIT: CommitDeletions sends it and waits for
// the server's +OK, without which none of them is known to have been made.
// Once a DELE was sent, Disconnect writes no QUIT until AllowCommit says
// that the copies of the deleted messages are on the disk: the session
// then ends without a commit, and the server keeps every message.
//
// Threads: the checking thread runs every operation. Disconnect may also
// come from the user-interface thread while an operation is blocked: it
// then writes QUIT without reading and shuts the connection down, so the
// blocked call fails at once; while a DELE is unanswered it writes no QUIT,
// so the server commits no deletion the checker has not seen succeed.

#include <cstdint>
#include <memory>

#include "mail/MailServerSettings.h"
#include "mail/ProtocolConnection.h"
#include "platform/net/Pop3Client.h"

namespace qnf {

class POPConnection : public ProtocolConnection {
 public:
  // Reads INCOMING_SERVER, SERVER_PORT, ACCOUNT_NAME and PASSWORD once.
  // Throws std::invalid_argument when SERVER_PORT is not a port number in
  // plain decimal digits.
  explicit POPConnection(TalqElement *accountElement);
  // To the server and with the login of `settings` (the gateway's).
  explicit POPConnection(const MailServerSettings &settings);
  // Disconnects when still connected.
  ~POPConnection() override;

  std::int32_t MessageCount() override;
  bool RetrieveHeader(MailMessage &message) override;
  bool Retrieve(MailMessage &message) override;
  std::int64_t MessageSize() override;
  bool Delete() override;
  DeletionTiming DeletionsTakeEffect() const override { return DeletionTiming::AtCommit; }
  void AllowCommit() override { client_->AllowCommit(); }
  bool CommitAsked() const override { return client_->QuitSent(); }
  bool LastDeletionSent() const override { return client_->LastDeletionSent(); }

  // The POP3 client, which the checking thread tells to try a refused
  // connection again while the gateway starts.
  Pop3Client &Client() { return *client_; }

 private:
  void OpenSession() override { client_->Connect(); }
  bool SessionOpen() const override { return client_->Connected(); }
  void CloseSession() override { client_->Quit(); }
  void StopSession() override { client_->Stop(); }
  bool CommitSession() override;

  std::unique_ptr<Pop3Client> client_;
};

}  // namespace qnf
