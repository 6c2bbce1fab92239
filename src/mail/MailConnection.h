#pragma once
// The one interface through which the checking engine reaches the mail
// store of an account. Connections are made and used by the checking thread;
// the only call from another thread is Disconnect, during a stop, which must
// make a blocked operation fail at once.

#include <cstdint>
#include <string>

struct TalqElement;

namespace qnf {

class MailMessage;

class MailConnection {
 public:
  // The concrete classes read what they need of the account when they are
  // made.
  MailConnection() = default;
  virtual ~MailConnection() = default;
  MailConnection(const MailConnection &) = delete;
  MailConnection &operator=(const MailConnection &) = delete;

  // In this order; see each implementation for its exchanges.
  virtual bool Connect() = 0;
  virtual std::int32_t MessageCount() = 0;                 // -1 on failure
  virtual bool RetrieveHeader(MailMessage &message) = 0;
  virtual bool Retrieve(MailMessage &message) = 0;
  // Octets of the current message, -1 on failure. 64 bits so that a
  // size of 2^31 or more never wraps negative.
  virtual std::int64_t MessageSize() = 0;
  virtual void Disconnect() = 0;
  virtual void Next() = 0;
  virtual bool Delete() = 0;                               // throws on failure

  // Whether the connection to the mailbox broke after it was made (closed
  // by the server, reset, ...) otherwise than by a Disconnect: every later
  // operation would fail the same way. False for a store that is not
  // reached over a network.
  virtual bool ConnectionLost() const { return false; }
  // Checking thread, after the last Delete of a session: makes the server
  // commit the deletions of the session when they are not committed one by
  // one, and tells whether they are known to have taken effect. The
  // session may be closed afterwards. True where each Delete that returned
  // true took effect by itself. A false result leaves why in LastError
  // when the connection knows.
  virtual bool CommitDeletions() { return true; }
  // Whether the current message, as its last RetrieveHeader read it, is
  // already flagged for deletion and only waits for another client's
  // expunge (an IMAP4 \Deleted): it is not to be examined again. False
  // where a deletion is never left pending across sessions.
  virtual bool MarkedDeleted() const { return false; }

  // Text of the last failure, one line; a later success does not clear it.
  std::string LastError;
};

}  // namespace qnf
