#pragma once
// What POPConnection and IMAPConnection share: the message numbering, the
// Connect that first ends an open session, the failure catching, and the
// Disconnect that may come from the user-interface thread.
//
// Every operation holds `operation_` while it talks to the server. A
// Disconnect that cannot take it knows an operation is blocked on the
// checking thread and stops the session (goodbye written, nothing read,
// connection shut down) instead of ending it in the normal way; the two
// threads thus never talk to the server at the same time.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "mail/MailConnection.h"

namespace qnf {

class ProtocolConnection : public MailConnection {
 public:
  bool Connect() override;
  void Disconnect() override;
  void BreakOperation() override;
  void Next() override;
  // The session was opened and its transport is gone since, not by a
  // Disconnect or a stop.
  bool ConnectionLost() const override;
  // Runs CommitSession under the operation lock.
  bool CommitDeletions() override;

  // Number of the current message on the server; 0 after construction,
  // raised by Next only (never reset, not even by Connect).
  std::int32_t MessageNumber = 0;

 protected:
  // Connects and logs in; throws on failure.
  virtual void OpenSession() = 0;
  virtual bool SessionOpen() const = 0;
  // Ends the session the normal way when open (owner side); never throws.
  virtual void CloseSession() = 0;
  // From another thread during a blocked operation; never throws.
  virtual void StopSession() = 0;
  // Makes the server commit the session's deletions when it only does so
  // at the session's end, closing the session then; true when they are
  // known to have taken effect. By default each deletion took effect by
  // itself. Never throws.
  virtual bool CommitSession() { return true; }
  // For CommitSession: the session is over on purpose.
  void SessionEnded() { opened_.store(false); }

  // A message count as MessageCount returns it; throws when it does not fit.
  static std::int32_t CountOf(std::int64_t count);

  std::mutex operation_;

 private:
  std::atomic<bool> opened_{false};   // a session was opened and not closed on purpose
  std::atomic<bool> stopped_{false};  // a Disconnect stopped the session
};

}  // namespace qnf
