#pragma once
// The one interface through which the checking engine reaches the mail
// store of an account. Connections are made and used by the checking thread;
// the only call from another thread is Disconnect, during a stop, which must
// make a blocked operation fail at once.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct TalqElement;

namespace qnf {

class MailMessage;

// DeleteQueued's failure before its command went out.
class NothingSent : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  // Any thread: when an operation is blocked on the checking thread, makes
  // it fail at once, as a Disconnect then does; otherwise nothing, so the
  // checking thread may still end the session its own way.
  virtual void BreakOperation() {}
  virtual void Next() = 0;
  virtual bool Delete() = 0;                               // throws on failure

  // Whether the connection to the mailbox broke after it was made (closed
  // by the server, reset, ...) otherwise than by a Disconnect: every later
  // operation would fail the same way. False for a store that is not
  // reached over a network.
  virtual bool ConnectionLost() const { return false; }
  // When a deletion takes effect on the server, and so by when the copy of
  // the message must be on the disk.
  enum class DeletionTiming {
    // As the deletion is sent, or at any moment after it (another client
    // may expunge a flagged message): the copy is on the disk before it.
    AtOnce,
    // Only at CommitDeletions: Delete merely marks the message, and a
    // session that ends any other way deletes nothing. The copies are on
    // the disk before CommitDeletions; neither Disconnect nor a stop ends
    // the session so that it commits them, unless AllowCommit came first.
    AtCommit,
  };
  virtual DeletionTiming DeletionsTakeEffect() const { return DeletionTiming::AtOnce; }
  // Checking thread, after the last Delete of a session, once the copies of
  // its deleted messages are on the disk: makes the server commit the
  // deletions of the session when they are not committed one by one, and
  // tells whether they are known to have taken effect. The session may be
  // closed afterwards. True where each Delete that returned true took
  // effect by itself. A false result leaves why in LastError when the
  // connection knows.
  virtual bool CommitDeletions() { return true; }
  // Any thread: the copies of every message deleted so far are on the disk,
  // so the goodbye of a Disconnect (also a stop's) may commit their
  // deletions. Nothing where deletions take effect at once.
  virtual void AllowCommit() {}
  // Where deletions take effect at the commit: whether the session's commit
  // was asked for (a goodbye went out, from CommitDeletions, a Disconnect
  // or a stop), so that the server commits the deletions sent before it,
  // whatever became of its answer. When not, a session that is over has
  // committed nothing. True where deletions take effect at once.
  virtual bool CommitAsked() const { return true; }
  // Where deletions take effect at the commit: whether the last Delete's
  // command went out, even when its answer was not read (a stop came), so
  // that a commit asked for after it commits that deletion too.
  virtual bool LastDeletionSent() const { return false; }

  // Deleting several messages in one exchange, where deletions take effect
  // at once: QueueDeletion remembers the current message, DeleteQueued
  // deletes every message queued since the last DeleteQueued. At most
  // DeletionBatchLimit messages are queued; where that is 1, the queued
  // message is still the current one when it is deleted, and DeleteQueued
  // is Delete.
  virtual std::size_t DeletionBatchLimit() const { return 1; }
  virtual void QueueDeletion() {}
  // What became of one queued message.
  enum class Deletion {
    Done,         // the server confirmed it
    Refused,      // the server said no (as Delete returning false)
    // The exchange succeeded without a word on this message: it may be
    // gone already (another client expunged it) or not be flagged.
    Unconfirmed,
  };
  // One result per queued message, in the order queued. Throws, as Delete
  // does, when the exchange failed; what became of each message is then
  // unknown, but for NothingSent: the exchange's command never went out
  // (a stop or the connection's loss came first), so no message of it is
  // flagged.
  virtual std::vector<Deletion> DeleteQueued() {
    return {Delete() ? Deletion::Done : Deletion::Refused};
  }
  // Whether the current message, as its last RetrieveHeader read it, is
  // already flagged for deletion and only waits for another client's
  // expunge (an IMAP4 \Deleted): it is not to be examined again. False
  // where a deletion is never left pending across sessions.
  virtual bool MarkedDeleted() const { return false; }

  // Text of the last failure, one line; a later success does not clear it.
  std::string LastError;
};

}  // namespace qnf
