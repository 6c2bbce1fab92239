#include "engine/ThreadCheckMsg.h"

#include <time.h>

#include <exception>
#include <set>
#include <stdexcept>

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
#include "platform/text/DecimalText.h"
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

std::unique_ptr<MailConnection> ThreadCheckMsg::CreateConnection(int serverType) {
  switch (serverType) {
    case 0:
      return std::make_unique<POPConnection>(AccountElement);
    case 1:
      return std::make_unique<IMAPConnection>(AccountElement);
    case 2: {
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
    case 3:
      return std::make_unique<MAPIConnection>(AccountElement, Context.InstallFolder);
    default:
      return nullptr;
  }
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

void ThreadCheckMsg::CheckAccount() {
  const std::string description = GetAttributeText(AccountElement, "DESCRIPTION");
  const std::string typeText = GetAttributeText(AccountElement, "SERVER_TYPE");
  std::int64_t serverType = 0;
  if (!ParseDecimal(typeText, kInteger32, serverType))
    throw std::invalid_argument("'" + typeText + "' is not a valid integer value");
  std::int64_t sizeLimit = 0;
  if (TalqElement *options = TalqFindPath(Context.ConfigRoot, "OPTIONS"))
    if (!ParseDecimal(GetAttributeText(options, "SIZE_LIMIT"), kInteger32, sizeLimit)) sizeLimit = 0;
  const std::string address = GetAttributeText(AccountElement, "ADDRESS");
  const LanguageRules languageRules = LanguageRules::FromConfiguration(Context.ConfigRoot);
  std::int32_t skipped = 0, failed = 0;

  ShowStatus("Checking " + description);
  Log("", kPlain);
  Log("Check account " + description, kHeading);
  if (!ReconcileStore()) return;

  // A stop before the messages are walked: one plain line, and the account
  // ends without a summary (and without failing).
  auto stoppedEarly = [&] {
    Log(StoppedLine(0), kPlain);
    Stopped_.store(true);
  };
  {
    std::unique_ptr<MailConnection> connection;
    try {
      connection = CreateConnection(serverType);
    } catch (const std::invalid_argument &e) {
      // A setting of the account that no connection can be made from (a
      // port that is not a number or out of range).
      Log(e.what(), kFailure);
      return;
    }
    if (!connection) return;
    std::lock_guard<std::mutex> lock(ConnectionLock);
    Connection = std::move(connection);
    Deletions = std::make_unique<SpamDeletions>(
        UiDispatcher(), *Context.Store, Context.Host, *Connection, TerminateFlag(),
        [this](const std::string &text, LogKind kind) { Log(text, kind); }, description,
        address);
    // A stop that came before there was a connection to break: nothing
    // more is started.
    if (Terminated()) return stoppedEarly();
  }

  ShowStep("Create connection to server");
  if (!Connection->Connect()) {
    if (Terminated()) return stoppedEarly();
    Log(Connection->LastError, kFailure);
    return;
  }
  ShowStep("Get message count");
  const std::int32_t total = Connection->MessageCount();
  if (total < 0) {
    if (Terminated()) return stoppedEarly();
    Log(Connection->LastError, kFailure);
    return;
  }
  const std::string countLine = std::to_string(total) + " Message(s)";
  ShowStatus(countLine);
  Log(countLine, kCount);
  if (total == 0) return;

  Log("Analyzing messages...", kPlain);
  SetProgressMax(total);

  const std::atomic<bool> &terminated = TerminateFlag();
  bool lost = false;
  // Every message header was read: what the walk met is the mailbox.
  bool walkedWhole = true;
  MessageStore::MailboxContents met;
  // Messages without a Message-Id met, and those of them whose octets came.
  std::int64_t withoutId = 0, withoutIdKnown = 0;
  // The Message-Ids dealt with in this check, whose records may wait for
  // the server's confirmation: a second message with one of them is
  // skipped, as the first counts as examined.
  std::set<std::string> examined;
  // A failed message step: one failure line. On a connection that is gone no
  // later message can be fetched either, so the account ends there.
  auto stepFailed = [&](const std::string &line) {
    if (Connection->ConnectionLost()) {
      Deletions->LineAfterQueue(
          line + " The connection to the server is lost; the other messages were not checked.",
          kFailure);
      lost = true;
    } else {
      Deletions->LineAfterQueue(line, kFailure);
    }
  };
  // Whatever ends the loop (also an error), the deletions made so far are
  // committed or reported as unconfirmed before the account ends.
  std::exception_ptr ended;
  // 64 bits, so that the count's largest value cannot wrap the counter.
  std::int64_t k = 1;
  // The message the user's stop came at; 0 when none did.
  std::int64_t stoppedAt = 0;
  // Whether the user's stop has come, which ends the loop at message k.
  auto stopsHere = [&] {
    if (!Terminated()) return false;
    stoppedAt = k;
    return true;
  };
  try {
    for (; k <= total && !lost; ++k) {
      Deletions->SettleIfDue();
      if (stopsHere()) break;
      const std::string number = std::to_string(k);
      StepProgress();
      Message->Clear();
      Connection->Next();
      if (stopsHere()) break;

      ShowStep("Get headers of message " + number);
      if (!Connection->RetrieveHeader(*Message)) {
        if (stopsHere()) break;  // a step the stop broke is no failure
        ++failed;
        walkedWhole = false;
        stepFailed("Message (" + number + ") getting header failed.[" + Connection->LastError + "]");
        continue;
      }
      const std::string msgId = TruncateText(Message->MsgId, MessageStore::kTextFieldSize);
      if (!msgId.empty())
        met.MsgIds.insert(msgId);
      else
        ++withoutId;
      // Deleted already, it only waits for an expunge: nothing to examine.
      if (Connection->MarkedDeleted()) {
        ++skipped;
        continue;
      }
      if (stopsHere()) break;
      if (!msgId.empty()) {
        InStore("Message (" + number + ") looking up its Message-Id failed.",
                [this, &msgId] { AlreadySeen = Context.Store->LookupSeen(msgId); });
        if (AlreadySeen || examined.count(msgId)) {
          ++skipped;
          continue;
        }
      }
      Message->Clear();
      if (stopsHere()) break;

      ShowStep("Get size info of message " + number);
      const std::int64_t size = Connection->MessageSize();
      if (size < 0) {
        if (stopsHere()) break;
        stepFailed("Message (" + number + ") getting size failed.[" + Connection->LastError + "]");
        ++failed;
        continue;
      }
      if (sizeLimit > 0 && size > std::int64_t(sizeLimit) * 1024) {
        ++skipped;
        continue;
      }
      if (stopsHere()) break;

      ShowStep("Get content of message " + number);
      if (!Connection->Retrieve(*Message)) {
        if (stopsHere()) break;
        ++failed;
        stepFailed("Message (" + number + ") getting mail failed.[" + Connection->LastError + "]");
        continue;
      }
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
        met.Digests.insert(copy.Digest);
        ++withoutIdKnown;
      }
      if (stopsHere()) break;

      ShowStep("Analyze message " + number);
      const Verdict verdict =
          Classify(*Message, Friends, Rejecting, Filters, languageRules, address, terminated);
      // A verdict cut short by the stop is not acted on: the message is
      // examined again next time.
      if (stopsHere()) break;
      ReachCheckPoint(CheckPoint::VerdictReached);
      if (verdict == vdSpam) {
        if (!msgId.empty()) {
          text = Message->SaveToString();
          copy = CopyRecord::Of(text);
        }
        AccountAddress = address;
        // A refused deletion counts as examined at once: the server said no.
        if (Deletions->Add(k, *Message, text, copy, Message->MsgId) ==
            SpamDeletions::Outcome::Stopped) {
          stoppedAt = k;
          break;
        }
      } else if (!msgId.empty()) {
        Deletions->SeenLater(k, msgId);
      }
      if (!msgId.empty()) examined.insert(msgId);
    }
    if (k <= total) stopsHere();
    // The last spam's deletions go now (or, after a stop, their copies).
    if (Deletions->Settle() && !stoppedAt) stoppedAt = total;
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
  if (stoppedAt || Terminated()) {
    Log(StoppedLine(stoppedAt), kPlain);
    Stopped_.store(true);
  }
  if (lost || !confirmed) return;
  met.AllWithoutIdKnown = withoutId == withoutIdKnown;
  if (!Terminated() && walkedWhole && k > total && !Prune(description, address, met)) return;
  Log(std::to_string(Deletions->Stored()) + " spam, " + std::to_string(skipped) + " skipped, " +
          std::to_string(failed) + " failed.",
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
    Deletions->Stop([this] { Connection->Disconnect(); });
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
