#include "engine/ThreadCheckMsg.h"

#include <time.h>

#include <exception>
#include <stdexcept>

#include "engine/LanguageVerdict.h"
#include "engine/ListFile.h"
#include "engine/ListVerdict.h"
#include "engine/MessageStore.h"
#include "engine/ScoreVerdict.h"
#include "engine/Verdict.h"
#include "mail/IMAPConnection.h"
#include "mail/LeaveProcess.h"
#include "mail/MAPIConnection.h"
#include "mail/MailConnection.h"
#include "mail/POPConnection.h"
#include "platform/message/MailMessage.h"
#include "xml/TalqXML.h"


namespace qnf {

namespace {

constexpr qnf::LogColour kBlue = kLogBlue;
constexpr qnf::LogColour kRed = kLogRed;
constexpr qnf::LogColour kMaroon = kLogMaroon;
constexpr qnf::LogColour kBlack = kLogBlack;

// A decimal integer in 32 bits: an optional sign and digits, nothing else
// (no blanks, no "5x", no hexadecimal).
bool ParseDecimal(const std::string &text, std::int32_t &value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  std::int64_t result = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
    if (result > std::int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) result = -result;
  if (result < INT32_MIN || result > INT32_MAX) return false;
  value = static_cast<std::int32_t>(result);
  return true;
}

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

void ThreadCheckMsg::Log(const std::string &text, qnf::LogColour colour) {
  ToHost([host = Context.Host, line = TimedLine(text), colour] { host->AppendLog(line, colour); });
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
      return std::make_unique<POPConnection>(nullptr, AccountElement);
    case 1:
      return std::make_unique<IMAPConnection>(nullptr, AccountElement);
    case 2: {
      // The gateway account's own INCOMING_SERVER and SERVER_PORT are not
      // used (and may be empty, which the POP3 connection would refuse):
      // the connection is made from a copy that names the gateway.
      GatewayAccount.reset(TalqNewRoot());
      TalqElement *gateway = TalqAppendElement(GatewayAccount.get(), "EMAIL_ACCOUNT", 0, nGrowBy);
      for (const char *name : {"DESCRIPTION", "ADDRESS", "ACCOUNT_NAME", "PASSWORD"})
        TalqAppendAttribute(gateway, name, TalqQuote(GetAttributeText(AccountElement, name)).c_str(),
                            nGrowBy);
      TalqAppendAttribute(gateway, "INCOMING_SERVER", "\"127.0.0.1\"", nGrowBy);
      TalqAppendAttribute(gateway, "SERVER_PORT", "\"52150\"", nGrowBy);
      auto connection = std::make_unique<POPConnection>(nullptr, gateway);
      connection->Client().Host = "127.0.0.1";
      connection->Client().Port = 52150;
      // The gateway is not waited for: within the connect's own deadline a
      // refused connection is tried again while the gateway starts up.
      connection->Client().RetryRefused = true;
      Gateway = std::make_unique<LeaveProcess>();
      Gateway->StartProcess(LeaveProcess::GatewayCommandLine(Context.InstallFolder));
      return connection;
    }
    case 3:
      return std::make_unique<MAPIConnection>(nullptr, AccountElement, Context.InstallFolder);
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
  std::int32_t serverType = 0;
  if (!ParseDecimal(typeText, serverType))
    throw std::invalid_argument("'" + typeText + "' is not a valid integer value");
  std::int32_t sizeLimit = 0;
  if (TalqElement *options = TalqFindPath(Context.ConfigRoot, "OPTIONS"))
    if (!ParseDecimal(GetAttributeText(options, "SIZE_LIMIT"), sizeLimit)) sizeLimit = 0;
  const std::string address = GetAttributeText(AccountElement, "ADDRESS");
  const LanguageRules languageRules = LanguageRules::FromConfiguration(Context.ConfigRoot);
  std::int32_t spam = 0, skipped = 0, failed = 0;

  ShowStatus("Checking " + description);
  Log("", kBlack);
  Log("Check account " + description, kBlue);
  if (!ReconcileStore()) return;

  {
    std::unique_ptr<MailConnection> connection;
    try {
      connection = CreateConnection(serverType);
    } catch (const std::invalid_argument &e) {
      // A setting of the account that no connection can be made from (a
      // port that is not a number or out of range).
      Log(e.what(), kRed);
      return;
    }
    if (!connection) return;
    std::lock_guard<std::mutex> lock(ConnectionLock);
    Connection = std::move(connection);
    // A stop that came before there was a connection to break: nothing
    // more is started.
    if (Terminated()) return;
  }

  ShowStep("Create connection to server");
  if (!Connection->Connect()) {
    Log(Connection->LastError, kRed);
    return;
  }
  ShowStep("Get message count");
  const std::int32_t total = Connection->MessageCount();
  if (total < 0) {
    Log(Connection->LastError, kRed);
    return;
  }
  const std::string countLine = std::to_string(total) + " Message(s)";
  ShowStatus(countLine);
  Log(countLine, kMaroon);
  if (total == 0) return;

  Log("Analyzing messages...", kBlack);
  SetProgressMax(total);

  const std::atomic<bool> &terminated = TerminateFlag();
  bool lost = false;
  // A failed message step: one red line. On a connection that is gone no
  // later message can be fetched either, so the account ends there.
  auto stepFailed = [&](const std::string &line) {
    if (!Terminated() && Connection->ConnectionLost()) {
      Log(line + " The connection to the server is lost; the other messages were not checked.",
          kRed);
      lost = true;
    } else {
      Log(line, kRed);
    }
  };
  // Whatever ends the loop (also an error), the deletions made so far are
  // committed or reported as unconfirmed before the account ends.
  std::exception_ptr ended;
  try {
    // 64 bits, so that the count's largest value cannot wrap the counter.
    for (std::int64_t k = 1; k <= total && !Terminated() && !lost; ++k) {
      const std::string number = std::to_string(k);
      StepProgress();
      Verdict verdict = vdUndecided;
      Message->Clear();
      Connection->Next();
      if (Terminated()) break;

      ShowStep("Get headers of message " + number);
      if (!Connection->RetrieveHeader(*Message)) {
        ++failed;
        stepFailed("Message (" + number + ") getting header failed.[" + Connection->LastError + "]");
        continue;
      }
      if (Terminated()) break;
      if (!Message->MsgId.empty()) {
        const std::string msgId = Message->MsgId;
        InStore("Message (" + number + ") looking up its Message-Id failed.",
                [this, &msgId] { AlreadySeen = Context.Store->LookupSeen(msgId); });
        if (AlreadySeen) {
          ++skipped;
          continue;
        }
      }
      Message->Clear();
      if (Terminated()) break;

      ShowStep("Get size info of message " + number);
      const std::int64_t size = Connection->MessageSize();
      if (size < 0) {
        stepFailed("Message (" + number + ") getting size failed.[" + Connection->LastError + "]");
        ++failed;
        continue;
      }
      if (sizeLimit > 0 && size > std::int64_t(sizeLimit) * 1024) {
        ++skipped;
        continue;
      }
      if (Terminated()) break;

      ShowStep("Get content of message " + number);
      if (!Connection->Retrieve(*Message)) {
        ++failed;
        stepFailed("Message (" + number + ") getting mail failed.[" + Connection->LastError + "]");
        continue;
      }
      // The rules read the raw header lines; the subject shown and stored
      // stays empty.
      if (Message->Subject.empty()) Message->SetHeader("Subject", "no subject");
      if (Terminated()) break;
      if (!Message->MsgId.empty()) {
        const std::string msgId = Message->MsgId;
        InStore("Message (" + number + ") recording its Message-Id failed.",
                [this, &msgId] { Context.Store->RecordSeen(msgId); });
      }
      if (Terminated()) break;

      ShowStep("Analyze message " + number);
      verdict = ListVerdict(*Message, Friends, Rejecting);
      if (verdict == vdKeep) continue;
      if (verdict != vdSpam) {
        if (Terminated()) break;
        verdict = LanguageVerdict(*Message, languageRules);
        if (verdict != vdSpam) {
          if (Terminated()) break;
          verdict = ScoreVerdict(*Message, Filters, address, terminated);
        }
      }
      if (verdict == vdSpam) DeleteAndStore(k, address, spam);
    }
  } catch (...) {
    ended = std::current_exception();
  }

  const bool confirmed = EndSession();
  if (ended) std::rethrow_exception(ended);
  if (lost || !confirmed) return;
  Log(std::to_string(spam) + " spam, " + std::to_string(skipped) + " skipped, " +
          std::to_string(failed) + " failed.",
      kMaroon);
  Succeeded_.store(true);
}

// A failure of the message store ends the account; the log says why.
void ThreadCheckMsg::InStore(const std::string &failure, const std::function<void()> &work) {
  try {
    Synchronize(work);
  } catch (const std::exception &e) {
    Log(failure + "[" + e.what() + "]", kRed);
    throw;
  }
}

bool ThreadCheckMsg::ReconcileStore() {
  MessageStore::Reconciliation found;
  try {
    Synchronize([this, &found] { found = Context.Store->Reconcile(Context.Host); });
  } catch (const std::exception &e) {
    // Nothing is deleted while the store cannot keep what it holds.
    Log(MessageStore::FailedReconcileLine(e.what()), kRed);
    return false;
  }
  const std::string recovered = MessageStore::RecoveredLine(found);
  if (!recovered.empty()) Log(recovered, kMaroon);
  return true;
}

bool ThreadCheckMsg::EndSession() {
  if (Unconfirmed.empty()) return true;
  const bool confirmed = Connection->CommitDeletions();
  if (confirmed) {
    try {
      Synchronize([this] { Context.Store->ConfirmDeletions(Unconfirmed); });
    } catch (const std::exception &) {
      // The entries stay: the messages are looked at once more, and a copy
      // already stored is used again for them.
    }
    Unconfirmed.clear();
    return true;
  }
  Log("The server did not confirm the deletion of " + std::to_string(Unconfirmed.size()) +
          " message(s); they stay listed and are examined again at the next check.",
      kRed);
  Unconfirmed.clear();
  return false;
}

// The copy is written and flushed before the deletion, so a failed store
// never follows a successful deletion: a message that cannot be kept is
// not deleted, and a refused deletion leaves no file behind. A deletion
// that breaks off with an error (a stop, a dropped connection) may have
// reached the server all the same, so its copy is kept and listed. Every
// deletion stays journaled until the server confirms it (EndSession).
void ThreadCheckMsg::DeleteAndStore(std::int64_t k, const std::string &address,
                                    std::int32_t &spam) {
  const std::string number = std::to_string(k);
  const std::string msgId = Message->MsgId;
  const std::string text = Message->SaveToString();
  AccountAddress = address;
  MessageStore::PendingMessage pending;
  auto storingFailed = [&](const std::exception &e) {
    Log("Message (" + number + ") storing failed.[" + e.what() + "]", kRed);
  };
  // Nothing is deleted then; the message is examined again next time.
  auto abandon = [&] {
    try {
      Synchronize([this, &pending, &msgId] { Context.Store->AbandonSpam(pending, msgId); });
    } catch (const std::exception &) {
      // A journal entry left behind is reconciled before the next check.
    }
  };
  try {
    Synchronize([this, &pending, &msgId, &text] {
      pending = Context.Store->BeginSpam(msgId, AccountAddress, text);
    });
    Context.Store->WritePending(pending, text);
  } catch (const std::exception &e) {
    storingFailed(e);
    abandon();
    throw;
  }
  auto commit = [&] {
    Synchronize([this, &pending] {
      Context.Store->CommitSpam(pending, *Message, AccountAddress, Context.Host);
    });
  };
  bool deleted = false;
  try {
    deleted = Connection->Delete();
  } catch (const std::exception &e) {
    // Its journal entry stays whatever the session's end confirms.
    Log("Message (" + number + ") deleting failed.[" + e.what() + "]", kRed);
    try {
      commit();
    } catch (const std::exception &failure) {
      storingFailed(failure);
    }
    throw;
  }
  if (!deleted) {
    try {
      Synchronize([this, &pending] { Context.Store->DiscardSpam(pending); });
    } catch (const std::exception &) {
      // The journal entry is reconciled before the next check.
    }
    Log("1 Message deleting failed", kRed);
    return;
  }
  ++spam;
  try {
    commit();
  } catch (const std::exception &e) {
    // The copy is not listed yet: its journal entry must stay until the
    // store has finished it, whatever the server confirms.
    storingFailed(e);
    throw;
  }
  Unconfirmed.push_back(pending.Id);
}

void ThreadCheckMsg::StopCheck() {
  Terminate();
  std::lock_guard<std::mutex> lock(ConnectionLock);
  if (Connection) Connection->Disconnect();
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
      if (thread.Connection) {
        thread.Connection->Disconnect();
        thread.Connection.reset();
      }
    }
  } release{*this};
  Log("Completed", kBlue);
}

}  // namespace qnf
