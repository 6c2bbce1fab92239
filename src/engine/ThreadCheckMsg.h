#pragma once
// The account check: one worker thread per account that logs in to the
// mailbox its SERVER_TYPE selects, walks the messages, skips those examined
// before, classifies the others (sender lists, language rules, score) and
// deletes spam on the server, keeping a local copy in the message store.
//
// How the check dialog drives it, all on the user-interface thread:
//   ThreadCheckMsg thread(context);          // lists read, created suspended
//   thread.AccountElement = account;         // before Start, never after
//   thread.SetOnTerminate([&](WorkerThread &) {
//     mark the row by thread.Succeeded(); thread.FinishCheck();
//     post the release of the thread; });   // never destroy it in here
//   thread.Start();
//   ... Stop button: thread.StopCheck();
//   ... released later: thread.WaitFor(); destroy it.
//
// The thread shows everything through CheckHost calls made on the
// interface thread: what is only shown (status, step, progress, log lines)
// is posted there, the message store is used there synchronously
// (Dispatcher::Synchronize) and only there; the network and the
// classification run in the worker. No exception leaves the thread: one
// that ends Execute ends the account as failed, and FinishCheck still
// writes "Completed".
//
// Spam is deleted, and its copy kept, through SpamDeletions: the copies
// are put on the disk together before the deletions they stand for can
// take effect (a POP3 session's at its QUIT, IMAP4 ones at their STORE,
// sent for many messages at once).
//
// A Message-Id counts as examined (MS160) only once its message has been
// dealt with: kept, its deletion refused, or deleted with the deletion
// confirmed by the server (then together with the journal entry's end). A
// crash at any moment thus leaves every message not dealt with to be
// examined again. A stop by the user is no failure: the check writes one
// plain line saying where it stopped, and counts nothing as failed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/EmailAccount.h"
#include "engine/CheckHost.h"
#include "engine/MessageStore.h"
#include "platform/thread/WorkerThread.h"
#include "xml/TalqXML.h"

namespace qnf {

class LeaveProcess;
class MailConnection;
class MailMessage;
class SpamDeletions;

// What a check needs of its surroundings. Everything pointed to outlives
// the thread object; the configuration is not changed while it runs.
struct CheckContext {
  Dispatcher *UiDispatcher = nullptr;  // the interface thread's dispatcher
  CheckHost *Host = nullptr;           // status, step, progress, log, new messages
  MessageStore *Store = nullptr;       // used on the interface thread only
  TalqElement *ConfigRoot = nullptr;   // QNF_CONFIGURATION, read for OPTIONS
  std::string DataFolder;              // holds the three list files
  std::string InstallFolder;           // holds the gateway and the MAPI provider
};

class ThreadCheckMsg : public WorkerThread {
 public:
  // On the interface thread. Reads "qnfFriends.dat", "qnfRejecting.dat" and
  // "qnfFilters.dat" of the data folder (a missing file is an empty list).
  // The thread is created suspended: Start runs it.
  explicit ThreadCheckMsg(const CheckContext &context);
  // Waits for the thread's end; see WorkerThread.
  ~ThreadCheckMsg() override;

  // The EMAIL_ACCOUNT element to check; not owned. Set before Start.
  TalqElement *AccountElement = nullptr;

  // True exactly when the summary line was written. Read after the end.
  bool Succeeded() const { return Succeeded_.load(); }
  // True when the user's stop ended the check (its plain line was
  // written), with or without a summary. Read after the end.
  bool Stopped() const { return Stopped_.load(); }

  // Interface thread, after the user confirmed Stop: sets the terminate
  // flag, then disconnects the connection so that a call blocked in the
  // worker fails at once.
  void StopCheck();
  // Interface thread, once, after Execute has ended (in the terminate
  // notification): writes "Completed" (a heading) and releases the message,
  // the lists, the gateway and the connection. Throws std::logic_error when
  // the body is still running.
  void FinishCheck();

  // Appends a log line ("" is an empty line without a time); either thread.
  void Log(const std::string &text, LogKind kind);

  // The plain line of a check stopped by the user at message `number` (0:
  // before the messages were walked).
  static std::string StoppedLine(std::int64_t number);

  // "[" + local time as HH:MM:SS + "] " + text; "" stays "".
  static std::string TimedLine(const std::string &text);

 protected:
  void Execute() override;
  // Builds the connection of the account's server type (for Hotmail it
  // also starts the gateway into Gateway). Runs on the worker; throws
  // std::invalid_argument for account settings no connection can be made
  // from (see MailServerSettings).
  virtual std::unique_ptr<MailConnection> CreateConnection(MailServerType type);

  // Owned by the thread; set by the worker, released by FinishCheck.
  std::unique_ptr<LeaveProcess> Gateway;

 private:
  // What the check reads of the configuration, once, as it starts.
  struct CheckSettings;
  // Where the walk through the mailbox is and what it has met.
  struct MailboxWalk;
  // What one message came to; the walk counts it, goes on or ends.
  enum class MessageOutcome {
    Kept,          // not spam
    Spam,          // spam: its copy and its deletion are under way, or refused
    Skipped,       // deleted already, examined before, or over the size limit
    HeaderFailed,  // its header could not be fetched (a failure line says so)
    Failed,        // its size or its content could not be fetched (likewise)
    Stopped,       // the user's stop came at this message
  };

  // The account's check; Execute runs it and then drains the posts.
  void CheckAccount();
  // Makes the connection of that type and the deletions that go with it.
  // False when the account ends here (a setting no connection can be made
  // from: a failure line; a stop before: the stop's line).
  bool OpenConnection(MailServerType type, const CheckSettings &settings);
  // Logs in and counts the messages, writing the count line. The count, or
  // -1 when the account ends here (a failure line, or the stop's line).
  std::int32_t CountMessages();
  // Walks the messages 1 to `total`, then settles and ends the deletions
  // (Deletions->End), whatever ended the walk. Returns whether the
  // deletions were confirmed; an error that ended the walk or the end of
  // the deletions is thrown on after that.
  bool WalkMessages(std::int32_t total, const CheckSettings &settings, MailboxWalk &walk);
  // The step of message walk.Number: fetch, classify, and hand spam to the
  // deletions. Writes the message's failure line; throws when the account
  // is to end (the message store or the deletions failed).
  MessageOutcome CheckMessage(const CheckSettings &settings, MailboxWalk &walk);
  // CheckMessage's part after the content came: classify and act.
  MessageOutcome ExamineMessage(const CheckSettings &settings, MailboxWalk &walk,
                                const std::string &number, const std::string &msgId);
  // Whether a message with that Message-Id was examined before, in an
  // earlier check or in this one.
  bool SeenBefore(const std::string &number, const std::string &msgId, const MailboxWalk &walk);
  // A failed fetch of the current message: its failure line, and the end of
  // the walk when the connection is gone. Returns `outcome`, or Stopped when
  // the user's stop broke the fetch (no failure then).
  MessageOutcome FetchFailed(MailboxWalk &walk, const std::string &line, MessageOutcome outcome);
  // After the walk: the stop's line, then, when the account was checked
  // whole, forgetting what left the mailbox and the summary line.
  void FinishWalk(std::int32_t total, const CheckSettings &settings, MailboxWalk &walk,
                  bool confirmed);
  // The plain line of a stop before the messages were walked.
  void StoppedEarly();
  void SetProgressMax(std::int32_t max);
  void StepProgress();
  void ShowStatus(const std::string &text);
  void ShowStep(const std::string &text);
  // What is only shown goes to the host without the worker waiting for it:
  // posted from the worker (each call carries its own copies), run at once
  // on the interface thread. Posts and synchronized calls share one queue,
  // so the host sees everything in the order it was sent.
  void ToHost(std::function<void()> show);
  // Waits until every post so far has run on the interface thread. The
  // worker's last call there is this one (or the terminate notification
  // after it), so no post outlives the thread's run and reaches a host
  // already destroyed.
  void DrainPosts() noexcept;
  // Finishes what an interrupted check left in the store; false (with a
  // failure line) when the store cannot be put in order.
  bool ReconcileStore();
  // Runs `work` on the interface thread; a failure writes `failure` and the
  // reason as a failure line and is thrown on.
  void InStore(const std::string &failure, const std::function<void()> &work);
  // After a walk that met every message of the mailbox: forgets the
  // released journal entries of this account whose messages are gone.
  // False (with a failure line) when the store fails.
  bool Prune(const std::string &description, const std::string &address,
             const MessageStore::MailboxContents &met);

  CheckContext Context;
  bool AlreadySeen = false;
  std::vector<std::string> Friends;
  std::vector<std::string> Rejecting;
  std::vector<std::string> Filters;
  std::string AccountAddress;
  std::mutex ConnectionLock;  // the worker sets Connection while Stop may read it
  std::unique_ptr<MailConnection> Connection;
  std::unique_ptr<MailMessage> Message;
  // The deletions of the session's spam and their copies' way into the
  // store; made with the connection, released before it.
  std::unique_ptr<SpamDeletions> Deletions;
  std::atomic<bool> Succeeded_{false};
  std::atomic<bool> Stopped_{false};
  bool Finished_ = false;
};

}  // namespace qnf
