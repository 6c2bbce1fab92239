#include "engine/ThreadCheckMsg.h"

#include <time.h>

#include <exception>
#include <set>
#include <stdexcept>

#include "config/OptionsValues.h"
#include "engine/CheckPoint.h"
#include "engine/Classify.h"
#include "engine/CopyRecord.h"
#include "engine/LanguageVerdict.h"
#include "engine/ListFile.h"
#include "engine/MessageStore.h"
#include "engine/SpamDeletions.h"
#include "engine/TruncateText.h"
#include "engine/Verdict.h"
#include "mail/IMAPConnection.h"
#include "mail/LeaveProcess.h"
#include "mail/MAPIConnection.h"
#include "mail/MailConnection.h"
#include "mail/MailServerSettings.h"
#include "mail/POPConnection.h"
#include "platform/message/MailMessage.h"
#include "xml/TalqXML.h"

namespace qnf {

namespace {

constexpr LogKind kHeading = LogKind::Heading;
constexpr LogKind kFailure = LogKind::Failure;
constexpr LogKind kCount = LogKind::Count;
constexpr LogKind kPlain = LogKind::Plain;

Dispatcher &RequireDispatcher(const CheckContext &context) {
  if (!context.UiDispatcher || !context.Host || !context.Store)
    throw std::invalid_argument("An account check needs a dispatcher, a host and a message store");
  return *context.UiDispatcher;
}

std::string Path(const std::string &folder, const char *name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

ThreadCheckMsg::ThreadCheckMsg(const CheckContext &context)
    : WorkerThread(RequireDispatcher(context)), Context(context), Message(new MailMessage) {
  Friends = ReadListFile(Path(Context.DataFolder, "qnfFriends.dat"));
  Rejecting = ReadListFile(Path(Context.DataFolder, "qnfRejecting.dat"));
  Filters = ReadListFile(Path(Context.DataFolder, "qnfFilters.dat"));
}

ThreadCheckMsg::~ThreadCheckMsg() { WaitFor(); }

std::string ThreadCheckMsg::TimedLine(const std::string &text) {
  if (text.empty()) return text;
  const time_t now = ::time(nullptr);
  struct tm local;
  char stamp[16] = "00:00:00";
  if (::localtime_r(&now, &local)) ::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  return "[" + std::string(stamp) + "] " + text;
}

std::string ThreadCheckMsg::StoppedLine(std::int64_t number) {
  if (number <= 0) return "The check was stopped.";
  return "The check was stopped at message (" + std::to_string(number) + ").";
}

void ThreadCheckMsg::Log(const std::string &text, LogKind kind) {
  ToHost([host = Context.Host, line = TimedLine(text), kind] { host->AppendLog(line, kind); });
}

void ThreadCheckMsg::ShowStatus(const std::string &text) {
  ToHost([host = Context.Host, text] { host->ShowStatus(text); });
}

void ThreadCheckMsg::ShowStep(const std::string &text) {
  ToHost([host = Context.Host, text] { host->ShowStep(text); });
}

void ThreadCheckMsg::SetProgressMax(std::int32_t max) {
  ToHost([host = Context.Host, max] { host->SetProgressMax(max); });
}

void ThreadCheckMsg::StepProgress() {
  ToHost([host = Context.Host] { host->StepProgress(); });
}

void ThreadCheckMsg::ToHost(std::function<void()> show) {
  Dispatcher &ui = UiDispatcher();
  if (ui.OnUiThread())
    show();
  else
    ui.Post(std::move(show));
}

void ThreadCheckMsg::DrainPosts() noexcept {
  try {
    Synchronize([] {});
  } catch (...) {
    // A dispatcher that can no longer be reached has dropped what was
    // queued on it, so nothing posted runs later either.
  }
}

std::unique_ptr<MailConnection> ThreadCheckMsg::CreateConnection(MailServerType type) {
  switch (type) {
    case MailServerType::Pop3:
      return std::make_unique<POPConnection>(AccountElement);
    case MailServerType::Imap:
      return std::make_unique<IMAPConnection>(AccountElement);
    case MailServerType::Hotmail: {
      // Aimed at the gateway: the account's own INCOMING_SERVER and
      // SERVER_PORT are not used (and may be empty).
      auto connection = std::make_unique<POPConnection>(MailServerSettings::ReadGateway(AccountElement));
      // The gateway is not waited for: within the connect's own deadline a
      // refused connection is tried again while the gateway starts up.
      connection->Client().RetryRefused = true;
      Gateway = std::make_unique<LeaveProcess>();
      Gateway->StartProcess(LeaveProcess::GatewayCommandLine(Context.InstallFolder));
      return connection;
    }
    case MailServerType::Mapi:
      return std::make_unique<MAPIConnection>(AccountElement, Context.InstallFolder);
  }
  return nullptr;
}

void ThreadCheckMsg::Execute() {
  try {
    CheckAccount();
  } catch (...) {
    DrainPosts();
    throw;
  }
  DrainPosts();
}

struct ThreadCheckMsg::CheckSettings {
  std::string Description;  // the account's, the key of its journal entries
  std::string Address;      // the account's, the To of its stored copies
  int SizeLimit = 0;        // kilobytes; 0 or less: no limit
  LanguageRules Languages;
};

struct ThreadCheckMsg::MailboxWalk {
  // The message at hand, 1 to the count. 64 bits, so that the count's
  // largest value cannot wrap it.
  std::int64_t Number = 1;
  // The message the user's stop came at; 0 when none did.
  std::int64_t StoppedAt = 0;
  std::int32_t Skipped = 0, Failed = 0;
  // The connection is gone: no later message can be fetched either.
  bool Lost = false;
  // Every message header was read: what the walk met is the mailbox.
  bool WalkedWhole = true;
  MessageStore::MailboxContents Met;
  // Messages without a Message-Id met, and those of them whose octets came.
  std::int64_t WithoutId = 0, WithoutIdKnown = 0;
  // The Message-Ids dealt with in this check, whose records may wait for
  // the server's confirmation: a second message with one of them is
  // skipped, as the first counts as examined.
  std::set<std::string> Examined;
};

void ThreadCheckMsg::CheckAccount() {
  const EmailAccount account = ReadEmailAccount(AccountElement);
  if (!account.ServerTypeError.empty()) throw std::invalid_argument(account.ServerTypeError);
  const OptionsValues options = ReadOptions(Context.ConfigRoot).Values;
  const CheckSettings settings{account.Description, account.Address, options.SizeLimit,
                               LanguageRules::FromOptions(options)};

  ShowStatus("Checking " + settings.Description);
  Log("", kPlain);
  Log("Check account " + settings.Description, kHeading);
  if (!ReconcileStore()) return;
  // A type no connection is made for ends the account after its heading.
  const std::optional<MailServerType> type = account.Type();
  if (!type || !OpenConnection(*type, settings)) return;
  const std::int32_t total = CountMessages();
  if (total <= 0) return;

  Log("Analyzing messages...", kPlain);
  SetProgressMax(total);
  MailboxWalk walk;
  const bool confirmed = WalkMessages(total, settings, walk);
  FinishWalk(total, settings, walk, confirmed);
}

// A stop before the messages are walked: one plain line, and the account
// ends without a summary (and without failing).
void ThreadCheckMsg::StoppedEarly() {
  Log(StoppedLine(0), kPlain);
  Stopped_.store(true);
}

bool ThreadCheckMsg::OpenConnection(MailServerType type, const CheckSettings &settings) {
  std::unique_ptr<MailConnection> connection;
  try {
    connection = CreateConnection(type);
  } catch (const std::invalid_argument &e) {
    // A setting of the account that no connection can be made from (a
    // port that is not a number or out of range).
    Log(e.what(), kFailure);
    return false;
  }
  if (!connection) return false;
  std::lock_guard<std::mutex> lock(ConnectionLock);
  Connection = std::move(connection);
  Deletions = std::make_unique<SpamDeletions>(
      UiDispatcher(), *Context.Store, Context.Host, *Connection, TerminateFlag(),
      [this](const std::string &text, LogKind kind) { Log(text, kind); }, settings.Description,
      settings.Address);
  // A stop that came before there was a connection to break: nothing more
  // is started.
  if (Terminated()) {
    StoppedEarly();
    return false;
  }
  return true;
}

std::int32_t ThreadCheckMsg::CountMessages() {
  ShowStep("Create connection to server");
  std::int32_t total = -1;
  if (Connection->Connect()) {
    ShowStep("Get message count");
    total = Connection->MessageCount();
  }
  if (total < 0) {
    if (Terminated())
      StoppedEarly();
    else
      Log(Connection->LastError, kFailure);
    return -1;
  }
  const std::string countLine = std::to_string(total) + " Message(s)";
  ShowStatus(countLine);
  Log(countLine, kCount);
  return total;
}

bool ThreadCheckMsg::WalkMessages(std::int32_t total, const CheckSettings &settings,
                                  MailboxWalk &walk) {
  // Whatever ends the loop (also an error), the deletions made so far are
  // committed or reported as unconfirmed before the account ends.
  std::exception_ptr ended;
  try {
    for (; walk.Number <= total && !walk.Lost; ++walk.Number) {
      const MessageOutcome outcome = CheckMessage(settings, walk);
      if (outcome == MessageOutcome::Stopped) {
        walk.StoppedAt = walk.Number;
        break;
      }
      if (outcome == MessageOutcome::HeaderFailed) walk.WalkedWhole = false;
      if (outcome == MessageOutcome::HeaderFailed || outcome == MessageOutcome::Failed) ++walk.Failed;
      if (outcome == MessageOutcome::Skipped) ++walk.Skipped;
    }
    // A stop that came as the walk ended early ends it at that message.
    if (walk.Number <= total && Terminated()) walk.StoppedAt = walk.Number;
    // The last spam's deletions go now (or, after a stop, their copies).
    if (Deletions->Settle() && !walk.StoppedAt) walk.StoppedAt = total;
  } catch (...) {
    ended = std::current_exception();
    Deletions->Abandon();
  }

  ReachCheckPoint(CheckPoint::BeforeCommit);
  bool confirmed = false;
  try {
    confirmed = Deletions->End();
  } catch (...) {
    if (!ended) ended = std::current_exception();
  }
  if (ended) std::rethrow_exception(ended);
  return confirmed;
}

// Every wait on the server or the store may end in the user's stop: after
// each, a stop ends the walk at this message, which is then examined again
// next time.
ThreadCheckMsg::MessageOutcome ThreadCheckMsg::CheckMessage(const CheckSettings &settings,
                                                            MailboxWalk &walk) {
  Deletions->SettleIfDue();
  if (Terminated()) return MessageOutcome::Stopped;
  const std::string number = std::to_string(walk.Number);
  StepProgress();
  Message->Clear();
  Connection->Next();
  if (Terminated()) return MessageOutcome::Stopped;

  ShowStep("Get headers of message " + number);
  if (!Connection->RetrieveHeader(*Message))
    return FetchFailed(walk, "Message (" + number + ") getting header failed.[" + Connection->LastError + "]",
                       MessageOutcome::HeaderFailed);
  const std::string msgId = TruncateText(Message->MsgId, MessageStore::kTextFieldSize);
  if (!msgId.empty())
    walk.Met.MsgIds.insert(msgId);
  else
    ++walk.WithoutId;
  // Deleted already, it only waits for an expunge: nothing to examine.
  if (Connection->MarkedDeleted()) return MessageOutcome::Skipped;
  if (Terminated()) return MessageOutcome::Stopped;
  if (!msgId.empty() && SeenBefore(number, msgId, walk)) return MessageOutcome::Skipped;
  Message->Clear();
  if (Terminated()) return MessageOutcome::Stopped;

  ShowStep("Get size info of message " + number);
  const std::int64_t size = Connection->MessageSize();
  if (size < 0)
    return FetchFailed(walk, "Message (" + number + ") getting size failed.[" + Connection->LastError + "]",
                       MessageOutcome::Failed);
  if (settings.SizeLimit > 0 && size > std::int64_t(settings.SizeLimit) * 1024) return MessageOutcome::Skipped;
  if (Terminated()) return MessageOutcome::Stopped;

  ShowStep("Get content of message " + number);
  if (!Connection->Retrieve(*Message))
    return FetchFailed(walk, "Message (" + number + ") getting mail failed.[" + Connection->LastError + "]",
                       MessageOutcome::Failed);
  return ExamineMessage(settings, walk, number, msgId);
}

ThreadCheckMsg::MessageOutcome ThreadCheckMsg::ExamineMessage(const CheckSettings &settings,
                                                              MailboxWalk &walk, const std::string &number,
                                                              const std::string &msgId) {
  // The rules read the raw header lines; the subject shown and stored
  // stays empty.
  if (Message->Subject.empty()) Message->SetHeader("Subject", "no subject");
  ReachCheckPoint(CheckPoint::ContentFetched);
  // The saved form, as a copy would hold it: a message without a
  // Message-Id is known by it.
  std::string text;
  CopyRecord copy;
  if (msgId.empty()) {
    text = Message->SaveToString();
    copy = CopyRecord::Of(text);
    walk.Met.Digests.insert(copy.Digest);
    ++walk.WithoutIdKnown;
  }
  if (Terminated()) return MessageOutcome::Stopped;

  ShowStep("Analyze message " + number);
  const Verdict verdict = Classify(*Message, Friends, Rejecting, Filters, settings.Languages,
                                   settings.Address, TerminateFlag());
  // A verdict cut short by the stop is not acted on: the message is
  // examined again next time.
  if (Terminated()) return MessageOutcome::Stopped;
  ReachCheckPoint(CheckPoint::VerdictReached);
  MessageOutcome outcome = MessageOutcome::Kept;
  if (verdict == vdSpam) {
    if (!msgId.empty()) {
      text = Message->SaveToString();
      copy = CopyRecord::Of(text);
    }
    AccountAddress = settings.Address;
    // A refused deletion counts as examined at once: the server said no.
    if (Deletions->Add(walk.Number, *Message, text, copy, Message->MsgId) == SpamDeletions::Outcome::Stopped)
      return MessageOutcome::Stopped;
    outcome = MessageOutcome::Spam;
  } else if (!msgId.empty()) {
    Deletions->SeenLater(walk.Number, msgId);
  }
  if (!msgId.empty()) walk.Examined.insert(msgId);
  return outcome;
}

bool ThreadCheckMsg::SeenBefore(const std::string &number, const std::string &msgId,
                                const MailboxWalk &walk) {
  InStore("Message (" + number + ") looking up its Message-Id failed.",
          [this, &msgId] { AlreadySeen = Context.Store->LookupSeen(msgId); });
  return AlreadySeen || walk.Examined.count(msgId) != 0;
}

ThreadCheckMsg::MessageOutcome ThreadCheckMsg::FetchFailed(MailboxWalk &walk, const std::string &line,
                                                           MessageOutcome outcome) {
  // A step the stop broke is no failure.
  if (Terminated()) return MessageOutcome::Stopped;
  if (Connection->ConnectionLost()) {
    Deletions->LineAfterQueue(
        line + " The connection to the server is lost; the other messages were not checked.", kFailure);
    walk.Lost = true;
  } else {
    Deletions->LineAfterQueue(line, kFailure);
  }
  return outcome;
}

void ThreadCheckMsg::FinishWalk(std::int32_t total, const CheckSettings &settings, MailboxWalk &walk,
                                bool confirmed) {
  if (walk.StoppedAt || Terminated()) {
    Log(StoppedLine(walk.StoppedAt), kPlain);
    Stopped_.store(true);
  }
  if (walk.Lost || !confirmed) return;
  walk.Met.AllWithoutIdKnown = walk.WithoutId == walk.WithoutIdKnown;
  if (!Terminated() && walk.WalkedWhole && walk.Number > total &&
      !Prune(settings.Description, settings.Address, walk.Met))
    return;
  Log(std::to_string(Deletions->Stored()) + " spam, " + std::to_string(walk.Skipped) + " skipped, " +
          std::to_string(walk.Failed) + " failed.",
      kCount);
  Succeeded_.store(true);
}

// A failure of the message store ends the account; the log says why,
// after whatever the queued deletions ahead of it have to say.
void ThreadCheckMsg::InStore(const std::string &failure, const std::function<void()> &work) {
  try {
    Synchronize(work);
  } catch (const std::exception &e) {
    Deletions->LineAfterQueue(failure + "[" + e.what() + "]", kFailure);
    throw;
  }
}

bool ThreadCheckMsg::ReconcileStore() {
  MessageStore::Reconciliation found;
  try {
    Synchronize([this, &found] { found = Context.Store->Reconcile(Context.Host); });
  } catch (const std::exception &e) {
    // Nothing is deleted while the store cannot keep what it holds.
    Log(MessageStore::FailedReconcileLine(e.what()), kFailure);
    return false;
  }
  const std::string recovered = MessageStore::RecoveredLine(found);
  if (!recovered.empty()) Log(recovered, kCount);
  return true;
}

bool ThreadCheckMsg::Prune(const std::string &description, const std::string &address,
                           const MessageStore::MailboxContents &met) {
  try {
    Synchronize([&] { Context.Store->PruneReleased(description, address, met); });
  } catch (const std::exception &e) {
    Log(MessageStore::FailedReconcileLine(e.what()), kFailure);
    return false;
  }
  return true;
}

void ThreadCheckMsg::StopCheck() {
  Terminate();
  std::lock_guard<std::mutex> lock(ConnectionLock);
  // Deletions that take effect only at the session's goodbye are committed
  // by the stop's goodbye once their copies are on the disk.
  if (Deletions)
    Deletions->Stop([this] { Connection->Disconnect(); }, [this] { Connection->BreakOperation(); });
  else if (Connection)
    Connection->Disconnect();
}

void ThreadCheckMsg::FinishCheck() {
  if (!BodyEnded()) throw std::logic_error("FinishCheck runs after the check has ended");
  if (Finished_) return;
  Finished_ = true;
  struct Release {
    ThreadCheckMsg &thread;
    ~Release() {
      thread.Message.reset();
      thread.Friends.clear();
      thread.Rejecting.clear();
      thread.Filters.clear();
      if (thread.Gateway) {
        thread.Gateway->StopProcess();
        thread.Gateway.reset();
      }
      std::lock_guard<std::mutex> lock(thread.ConnectionLock);
      thread.Deletions.reset();
      if (thread.Connection) {
        thread.Connection->Disconnect();
        thread.Connection.reset();
      }
    }
  } release{*this};
  Log("Completed", kHeading);
}

}  // namespace qnf
