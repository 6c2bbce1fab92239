#pragma once
// The deletions of one account check's spam and the way of their copies
// into the message store, timed by when the connection's deletions take
// effect on the server (MailConnection::DeletionsTakeEffect), so that no
// deletion takes effect before its copy is on the disk, while the disk is
// waited for once for many copies rather than once for each.
//
// A spam's copy is written as the spam comes (on a thread of its own,
// CopyWriter), without waiting for the disk. A copy that cannot be written
// ends the account at the next point where that matters (a line of a later
// message, a batch, the end), with nothing of the messages after its last
// barrier deleted. Before deletions can take effect comes the barrier
// (Secure): in
// one store call the copies are journaled (one transaction, each entry with
// the copy's length and digest), then the copies, the message folder and
// the journal are flushed to the disk, each once for all.
//
// - At once (IMAP4, the local store): the message is queued. Up to the
//   connection's batch limit, or for at most kBatchTime, messages wait in
//   the queue; then the barrier, one exchange deletes them all, and each
//   is listed (or, refused, discarded) as the reply says.
// - At the session's commit (POP3): the message is deleted (marked) as it
//   comes. The barrier comes before the commit (End), then the commit,
//   then the copies are listed. A session that ends without the commit
//   deletes nothing, so its copies go when it is known to have ended so
//   (the connection lost). A stop (Stop) passes the barrier for what was
//   deleted so far, so that its goodbye may commit it.
//
// A crash before the barrier leaves copies that no entry names (the
// reconciliation removes them) and messages still on the server; after it,
// journaled copies known to be whole, which the reconciliation lists.
//
// The seen records of messages dealt with otherwise (kept, or refused)
// are written in groups too (SeenLater); those of deleted spam once the
// server confirmed their deletions, as ever.
//
// Log lines keep their order: a line about a later message is written
// only after the queue ahead of it is settled (LineAfterQueue).
//
// Threads: the checking thread runs everything but Stop, which the
// user-interface thread calls while the check may run. The store is
// reached only through synchronized calls of the dispatcher (and
// WritePending, DropPending, FlushCopies, which touch only files).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/CheckHost.h"
#include "engine/CopyRecord.h"
#include "engine/CopyWriter.h"
#include "engine/MessageStore.h"
#include "mail/MailConnection.h"

namespace qnf {

class Dispatcher;
class MailMessage;

class SpamDeletions {
 public:
  // How long the first message of the queue may wait for others.
  static constexpr std::chrono::milliseconds kBatchTime{1000};
  // That time for every check of the process: kBatchTime unless set. For
  // tests only, whose batches must not hang on how fast the machine is;
  // set it before a check starts.
  static void SetBatchTime(std::chrono::milliseconds time);
  static std::chrono::milliseconds BatchTime();
  // Seen records gathered before they are written.
  static constexpr std::size_t kSeenGroup = 50;

  using Logger = std::function<void(const std::string &text, LogKind kind)>;

  // Everything referred to outlives the object. `account` and `address`
  // are the account's DESCRIPTION and ADDRESS.
  SpamDeletions(Dispatcher &ui, MessageStore &store, CheckHost *host, MailConnection &connection,
                const std::atomic<bool> &terminated, Logger log, std::string account,
                std::string address);

  enum class Outcome { Deleted, Queued, Refused, Stopped };
  // The message `number` of the walk, the current one of the connection,
  // is spam: `text` is its saved form and `copy` that text's record;
  // `msgId` its Message-Id (may be empty). Writes its copy, then deletes or
  // queues it. Deleted: marked for the commit. Refused: the server said no
  // (the line said so, the Message-Id counts as examined). Stopped: the
  // user's stop broke the deletion off. Throws when the account is to end
  // (its failure line written): the copy could not be kept (nothing is
  // deleted then), or the deletion failed.
  Outcome Add(std::int64_t number, const MailMessage &message, const std::string &text,
              const CopyRecord &copy, const std::string &msgId);

  // Settles the queue when its first message has waited kBatchTime.
  void SettleIfDue();
  // Secures, deletes and lists the queued messages; when the session is
  // gone or stopped, drops their copies instead (the messages stay on the
  // server, to be examined again). True when the user's stop broke the
  // deletion off. Throws as Add does.
  bool Settle();
  // Drops the queued messages' copies without sending anything: the check
  // ends by an error.
  void Abandon() noexcept;
  // Writes the line `text` of `kind` once the queue ahead of it is settled.
  void LineAfterQueue(const std::string &text, LogKind kind);

  // The message `number` with this Message-Id (cut) was dealt with: its
  // seen record is written with others.
  void SeenLater(std::int64_t number, const std::string &msgId);

  // After the walk: settles the queue, secures every marked copy, has the
  // server commit the session's deletions, lists the copies and records
  // the confirmed deletions and the seen records. False (with a failure line)
  // when the deletions are not known to have taken effect, unless the
  // user's stop is why. Throws when a copy could not be listed (its line
  // written; the next reconciliation lists it).
  bool End();

  // User-interface thread, in the stop: secures the copies of the messages
  // marked so far and, once they are, lets the goodbye commit their
  // deletions; then runs `disconnect`, the connection's Disconnect (which
  // writes that goodbye). When they cannot be secured, the goodbye commits
  // nothing. Once End has taken the marked messages, End secures and
  // commits them itself: the stop then only runs `breakOff`, which breaks
  // an exchange the end waits on (MailConnection::BreakOperation), so that
  // no quiet disconnect ends the session without its commit.
  void Stop(const std::function<void()> &disconnect, const std::function<void()> &breakOff);

  // The messages deleted and stored (listed) so far.
  std::int32_t Stored() const { return stored_; }

 private:
  struct Spam {
    std::int64_t Number = 0;
    MessageStore::PendingMessage Pending;  // written; journaled once Secured
    StoredMessage Row;                     // without identifier and size
    bool Secured = false;                  // journaled and on the disk
  };
  struct Seen {
    std::int64_t Number;
    std::string MsgId;
  };
  struct Listing {
    std::exception_ptr Failure;  // the first copy that could not be listed
    std::vector<bool> Listed;    // of each message
  };

  void InStore(const std::function<void()> &work);
  // Waits for the copies handed to the writer; notes those not written.
  void WaitForCopies() noexcept;
  // The same; when a copy was not written, its line (once) and a throw.
  void RequireCopies();
  // The barrier, on the interface thread: journals the copies not yet
  // journaled, then puts them, their folder and the journal on the disk.
  // Throws; what was journaled stays so (Drop removes it).
  void SecureHere(std::vector<Spam> &spam);
  // The barrier from the checking thread; false (with its failure line) when
  // it failed, the copies dropped then.
  bool Secure(std::vector<Spam> &spam);
  // Drops the copies of messages whose deletions never took effect, with
  // their entries where they were journaled.
  void Drop(const std::vector<Spam> &spam) noexcept;
  // In one store call, lists each message's copy in order, or drops it
  // where `results` (null: unknown) says the server refused the deletion;
  // confirmed deletions await End's record of them. Then writes each
  // message's lines, in order: that its deletion broke off with
  // `brokenOff` (when not empty), refused, or that it could not be stored.
  Listing List(const std::vector<Spam> &spam, const std::vector<MailConnection::Deletion> *results,
               const std::string &brokenOff);
  void WriteSeen();

  Dispatcher &ui_;
  MessageStore &store_;
  CheckHost *host_;
  MailConnection &connection_;
  const std::atomic<bool> &terminated_;
  Logger log_;
  const std::string account_, address_;
  const bool atCommit_;
  const std::size_t batchLimit_;

  CopyWriter writer_;
  // Copies the writer could not write (under markedLock_), and whether
  // their line was written.
  std::vector<CopyWriter::Failure> unwritten_;
  bool unwrittenTold_ = false;

  std::vector<Spam> queue_;
  std::chrono::steady_clock::time_point queuedAt_;
  // Marked for the commit; the stop works on it too.
  std::mutex markedLock_;
  std::vector<Spam> marked_;
  bool ending_ = false;  // End took marked_ (under markedLock_)
  // Listed, their deletions confirmed once the session ends.
  std::vector<MessageStore::PendingMessage> deleted_;
  std::vector<Seen> seen_;
  std::int32_t stored_ = 0;
};

}  // namespace qnf
