#include "engine/SpamDeletions.h"

#include <stdexcept>

#include "engine/CheckPoint.h"
#include "platform/message/MailMessage.h"
#include "platform/thread/Dispatcher.h"

namespace qnf {

namespace {

std::atomic<std::int64_t> batchTimeMs{SpamDeletions::kBatchTime.count()};

std::string Numbered(std::int64_t number) { return "Message (" + std::to_string(number) + ")"; }

// Why a store call failed, for its line.
std::string Why(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace

SpamDeletions::SpamDeletions(Dispatcher &ui, MessageStore &store, CheckHost *host,
                             MailConnection &connection, const std::atomic<bool> &terminated,
                             Logger log, std::string account, std::string address)
    : ui_(ui),
      store_(store),
      host_(host),
      connection_(connection),
      terminated_(terminated),
      log_(std::move(log)),
      account_(std::move(account)),
      address_(std::move(address)),
      atCommit_(connection.DeletionsTakeEffect() == MailConnection::DeletionTiming::AtCommit),
      batchLimit_(connection.DeletionBatchLimit() > 0 ? connection.DeletionBatchLimit() : 1),
      writer_(store) {}

void SpamDeletions::SetBatchTime(std::chrono::milliseconds time) {
  batchTimeMs.store(time.count() > 0 ? time.count() : 1);
}

std::chrono::milliseconds SpamDeletions::BatchTime() {
  return std::chrono::milliseconds(batchTimeMs.load());
}

void SpamDeletions::InStore(const std::function<void()> &work) { ui_.Synchronize(work); }

void SpamDeletions::WaitForCopies() noexcept {
  std::vector<CopyWriter::Failure> failures = writer_.Drain();
  if (failures.empty()) return;
  std::lock_guard<std::mutex> lock(markedLock_);
  unwritten_.insert(unwritten_.end(), failures.begin(), failures.end());
}

void SpamDeletions::RequireCopies() {
  WaitForCopies();
  CopyWriter::Failure first;
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(markedLock_);
    if (unwritten_.empty()) return;
    first = unwritten_.front();
    tell = !unwrittenTold_;
    unwrittenTold_ = true;
  }
  if (tell) log_(Numbered(first.Number) + " storing failed.[" + first.Reason + "]", LogKind::Failure);
  throw StoreError(first.Reason);
}

SpamDeletions::Outcome SpamDeletions::Add(std::int64_t number, const MailMessage &message,
                                          const std::string &text, const CopyRecord &copy,
                                          const std::string &msgId) {
  Spam spam;
  spam.Number = number;
  spam.Row = MessageStore::ListRow(message, address_);
  spam.Pending = store_.NewPending(msgId, copy);
  // The copy first, not waited for: no deletion of a message whose copy
  // could not be written takes effect, as the barrier waits for it.
  writer_.Write(number, spam.Pending, text);

  if (!atCommit_) {
    connection_.QueueDeletion();
    if (queue_.empty()) queuedAt_ = std::chrono::steady_clock::now();
    queue_.push_back(std::move(spam));
    if (queue_.size() < batchLimit_) return Outcome::Queued;
    return Settle() ? Outcome::Stopped : Outcome::Queued;
  }

  {
    std::lock_guard<std::mutex> lock(markedLock_);
    marked_.push_back(spam);
  }
  // The stop may have secured it meanwhile.
  auto unmark = [&] {
    std::lock_guard<std::mutex> lock(markedLock_);
    spam = marked_.back();
    marked_.pop_back();
  };
  bool deleted = false;
  try {
    deleted = connection_.Delete();
  } catch (const std::exception &e) {
    // A DELE that the stop broke off, but that went out before the stop's
    // goodbye, which the stop allowed once it had secured this copy too: the
    // server commits it with the others, so it stays marked and is listed.
    if (terminated_.load() && connection_.LastDeletionSent() && connection_.CommitAsked()) {
      std::lock_guard<std::mutex> lock(markedLock_);
      if (!marked_.empty() && marked_.back().Secured) return Outcome::Stopped;
    }
    // Any other DELE that broke off is never committed: no QUIT follows it
    // (the connection is gone, or the stop held its QUIT back), so the
    // message stays on the server and its copy goes.
    unmark();
    Drop({spam});
    if (terminated_.load()) return Outcome::Stopped;
    log_(Numbered(number) + " deleting failed.[" + e.what() + "]", LogKind::Failure);
    throw;
  }
  if (!deleted) {
    unmark();
    Drop({spam});
    log_("1 Message deleting failed", LogKind::Failure);
    if (!spam.Pending.MsgId.empty()) SeenLater(number, spam.Pending.MsgId);
    return Outcome::Refused;
  }
  ReachCheckPoint(CheckPoint::DeletionSent);
  return Outcome::Deleted;
}

void SpamDeletions::SettleIfDue() {
  if (!queue_.empty() && std::chrono::steady_clock::now() - queuedAt_ >= BatchTime()) Settle();
}

void SpamDeletions::LineAfterQueue(const std::string &text, LogKind kind) {
  RequireCopies();
  Settle();
  log_(text, kind);
}

bool SpamDeletions::Settle() {
  if (queue_.empty()) return false;
  std::vector<Spam> batch;
  batch.swap(queue_);
  // Nothing was sent for them, and nothing can be now.
  if (terminated_.load() || connection_.ConnectionLost()) {
    Drop(batch);
    return false;
  }
  try {
    RequireCopies();
  } catch (...) {
    Drop(batch);
    throw;
  }
  if (!Secure(batch)) throw StoreError("The copies could not be put on the disk.");
  std::vector<MailConnection::Deletion> results;
  try {
    results = connection_.DeleteQueued();
    if (results.size() != batch.size())
      throw std::logic_error("The connection answered for another number of deletions.");
  } catch (const NothingSent &e) {
    // No message of the batch was flagged (a stop or the connection's loss
    // came before the command): they stay on the server, their copies go.
    Drop(batch);
    if (terminated_.load()) return true;
    for (const Spam &message : batch)
      log_(Numbered(message.Number) + " deleting failed.[" + e.what() + "]", LogKind::Failure);
    throw;
  } catch (const std::exception &e) {
    // As when one deletion breaks off: each may have reached the server,
    // so each copy is kept and listed, and its entry stays unconfirmed.
    // The deletion's failure is what ends the account, not the listing's.
    List(batch, nullptr, terminated_.load() ? "" : e.what());
    if (terminated_.load()) return true;
    throw;
  }
  const Listing listing = List(batch, &results, "");
  if (listing.Failure) std::rethrow_exception(listing.Failure);
  return false;
}

void SpamDeletions::Abandon() noexcept {
  std::vector<Spam> batch;
  batch.swap(queue_);
  Drop(batch);
}

void SpamDeletions::SecureHere(std::vector<Spam> &spam) {
  std::vector<MessageStore::PendingMessage> written;
  std::vector<std::size_t> fresh;
  for (std::size_t i = 0; i < spam.size(); ++i) {
    if (spam[i].Secured) continue;
    written.push_back(spam[i].Pending);
    fresh.push_back(i);
  }
  if (!written.empty()) {
    const std::vector<MessageStore::PendingMessage> admitted =
        store_.AdmitSpams(written, account_, address_);
    for (std::size_t k = 0; k < fresh.size(); ++k) {
      Spam &message = spam[fresh[k]];
      // The same message is kept already: its copy serves, the new one goes.
      if (admitted[k].Reused) {
        try {
          store_.DropPending(message.Pending);
        } catch (const std::exception &) {
          // No entry names it: the next reconciliation removes it.
        }
      }
      message.Pending = admitted[k];
    }
  }
  std::vector<MessageStore::PendingMessage> copies;
  for (const Spam &message : spam) copies.push_back(message.Pending);
  store_.FlushCopies(copies);
  store_.FlushJournal();
  for (Spam &message : spam) message.Secured = true;
}

bool SpamDeletions::Secure(std::vector<Spam> &spam) {
  try {
    InStore([&] { SecureHere(spam); });
    ReachCheckPoint(CheckPoint::DeletionsFlushed);
    return true;
  } catch (const std::exception &e) {
    log_("The copies of " + std::to_string(spam.size()) +
             " message(s) could not be put on the disk; they stay on the server.[" + e.what() +
             "]",
         LogKind::Failure);
  }
  Drop(spam);
  return false;
}

void SpamDeletions::Drop(const std::vector<Spam> &spam) noexcept {
  if (spam.empty()) return;
  // A copy still on its way would be made after its removal.
  WaitForCopies();
  std::vector<std::exception_ptr> failures(spam.size());
  try {
    InStore([&] {
      for (std::size_t i = 0; i < spam.size(); ++i) {
        try {
          // Its entry too, if the barrier journaled it before it failed.
          store_.DiscardSpam(spam[i].Pending);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      }
    });
  } catch (...) {
    // The interface is gone: the next reconciliation finds the copies.
    return;
  }
  for (std::size_t i = 0; i < spam.size(); ++i)
    if (failures[i])
      log_(Numbered(spam[i].Number) + ": its unused copy could not be removed; the next check " +
               "lists it.[" + Why(failures[i]) + "]",
           LogKind::Failure);
}

SpamDeletions::Listing SpamDeletions::List(const std::vector<Spam> &spam,
                                           const std::vector<MailConnection::Deletion> *results,
                                           const std::string &brokenOff) {
  using Deletion = MailConnection::Deletion;
  if (spam.empty()) return Listing();
  auto resultOf = [&](std::size_t i) { return results ? (*results)[i] : Deletion::Unconfirmed; };
  std::vector<std::exception_ptr> failures(spam.size());
  std::vector<bool> listed(spam.size(), false);
  std::vector<std::size_t> kept;
  std::vector<MessageStore::PendingMessage> copies;
  std::vector<StoredMessage> rows;
  for (std::size_t i = 0; i < spam.size(); ++i) {
    if (resultOf(i) == Deletion::Refused) continue;
    kept.push_back(i);
    copies.push_back(spam[i].Pending);
    rows.push_back(spam[i].Row);
  }
  InStore([&] {
    for (std::size_t i = 0; i < spam.size(); ++i) {
      if (resultOf(i) != Deletion::Refused) continue;
      try {
        store_.DiscardSpam(spam[i].Pending);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
    const std::vector<std::exception_ptr> committed =
        store_.CommitSpams(copies, rows, host_, [&](std::size_t k) {
          if (resultOf(kept[k]) == Deletion::Done) ReachCheckPoint(CheckPoint::DeletionSent);
        });
    for (std::size_t k = 0; k < kept.size(); ++k) {
      failures[kept[k]] = committed[k];
      listed[kept[k]] = !committed[k];
    }
  });
  Listing listing;
  listing.Listed = listed;
  for (std::size_t i = 0; i < spam.size(); ++i) {
    const Deletion result = resultOf(i);
    const std::string number = Numbered(spam[i].Number);
    if (!brokenOff.empty()) log_(number + " deleting failed.[" + brokenOff + "]", LogKind::Failure);
    if (result == Deletion::Refused) {
      if (failures[i])
        log_(number + ": its unused copy could not be removed; the next check lists it.[" +
                 Why(failures[i]) + "]",
             LogKind::Failure);
      log_("1 Message deleting failed", LogKind::Failure);
      if (!spam[i].Pending.MsgId.empty()) SeenLater(spam[i].Number, spam[i].Pending.MsgId);
      continue;
    }
    if (failures[i]) {
      // Not listed yet; its journal entry stays until the store has
      // finished it, whatever the server confirms.
      log_(number + " storing failed.[" + Why(failures[i]) + "]", LogKind::Failure);
      if (!listing.Failure) listing.Failure = failures[i];
      continue;
    }
    ++stored_;
    if (result == Deletion::Done) deleted_.push_back(spam[i].Pending);
  }
  return listing;
}

void SpamDeletions::SeenLater(std::int64_t number, const std::string &msgId) {
  seen_.push_back({number, msgId});
  if (seen_.size() >= kSeenGroup) WriteSeen();
}

void SpamDeletions::WriteSeen() {
  if (seen_.empty()) return;
  std::vector<Seen> seen;
  seen.swap(seen_);
  std::vector<std::string> ids;
  ids.reserve(seen.size());
  for (const Seen &message : seen) ids.push_back(message.MsgId);
  try {
    InStore([&] { store_.RecordSeen(ids); });
  } catch (const std::exception &e) {
    LineAfterQueue(Numbered(seen.front().Number) + " recording its Message-Id failed.[" +
                       e.what() + "]",
                   LogKind::Failure);
    throw;
  }
}

bool SpamDeletions::End() {
  Settle();
  // Taken under the lock: a stop from now on finds nothing to secure, and
  // its goodbye commits what this secures (AllowCommit) and no more.
  std::vector<Spam> marked;
  {
    std::lock_guard<std::mutex> lock(markedLock_);
    marked.swap(marked_);
    ending_ = true;
  }
  if (!marked.empty()) {
    try {
      RequireCopies();
    } catch (...) {
      // No QUIT follows: the server commits nothing of the session.
      Drop(marked);
      throw;
    }
    // Without a QUIT the server commits nothing: the messages are there.
    if (connection_.ConnectionLost()) {
      Drop(marked);
      WriteSeen();
      return false;
    }
    if (!Secure(marked)) {
      WriteSeen();
      return false;
    }
    connection_.AllowCommit();
  }
  const std::size_t count = deleted_.size() + marked.size();
  if (count == 0) {
    WriteSeen();
    return true;
  }
  connection_.LastError.clear();
  const bool committed = connection_.CommitDeletions();
  if (committed) ReachCheckPoint(CheckPoint::SessionCommitted);
  // No goodbye went out (a stop that had to hold it back, a close without
  // a word): the server commits nothing, so the messages are there and the
  // copies go.
  if (!committed && !marked.empty() && !connection_.CommitAsked()) {
    Drop(marked);
    WriteSeen();
    if (terminated_.load()) return true;
    const std::string why = connection_.LastError;
    log_("The session ended before its deletions could be committed; the " +
             std::to_string(marked.size()) +
             " message(s) stay on the server and are examined again at the next check." +
             (why.empty() ? std::string() : "[" + why + "]"),
         LogKind::Failure);
    return false;
  }
  // Otherwise the marked copies are listed whatever the reply: their
  // deletions may have taken effect, and a listed copy serves the next
  // check again.
  const Listing listing = List(marked, nullptr, "");
  for (std::size_t i = 0; i < marked.size(); ++i)
    if (listing.Listed[i]) deleted_.push_back(marked[i].Pending);
  if (!committed) {
    WriteSeen();
    // After a stop the server may well have committed them (the stop's
    // QUIT asks it to); the next check finds out, with nothing to report.
    if (terminated_.load()) {
      if (listing.Failure) std::rethrow_exception(listing.Failure);
      return true;
    }
    const std::string why = connection_.LastError;
    log_("The server did not confirm the deletion of " + std::to_string(count) +
             " message(s); they stay listed and are examined again at the next check." +
             (why.empty() ? std::string() : "[" + why + "]"),
         LogKind::Failure);
    if (listing.Failure) std::rethrow_exception(listing.Failure);
    return false;
  }
  std::vector<MessageStore::PendingMessage> confirmed;
  confirmed.swap(deleted_);
  std::vector<std::string> seen;
  for (const Seen &message : seen_) seen.push_back(message.MsgId);
  seen_.clear();
  try {
    InStore([&] {
      store_.RecordSeen(seen);
      store_.ConfirmDeletions(confirmed);
    });
  } catch (const std::exception &e) {
    // The messages are gone from the server; their entries are released at
    // the next check and forgotten once a check no longer meets them.
    log_("The message store could not record the deletions the server confirmed.[" +
             std::string(e.what()) + "]",
         LogKind::Failure);
    return false;
  }
  if (listing.Failure) std::rethrow_exception(listing.Failure);
  return true;
}

void SpamDeletions::Stop(const std::function<void()> &disconnect,
                         const std::function<void()> &breakOff) {
  // Held through the goodbye: no message is marked between the barrier and
  // it, so the goodbye commits only deletions whose copies are secured.
  WaitForCopies();
  std::lock_guard<std::mutex> lock(markedLock_);
  if (ending_) {
    breakOff();
    return;
  }
  if (atCommit_ && !marked_.empty() && unwritten_.empty()) {
    try {
      SecureHere(marked_);
      connection_.AllowCommit();
    } catch (...) {
      // The goodbye then commits nothing; the check's end secures them
      // again and says so when that fails too.
    }
  }
  disconnect();
}

}  // namespace qnf
