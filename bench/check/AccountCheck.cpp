#include "AccountCheck.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "config/EmailAccount.h"
#include "engine/MessageStore.h"
#include "engine/ThreadCheckMsg.h"
#include "platform/os/AppFolders.h"
#include "platform/os/DataFolderLock.h"
#include "platform/thread/LoopDispatcher.h"

namespace qnf::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The text of a log line without its "[HH:MM:SS] " prefix.
std::string Untimed(const std::string &line) {
  const std::size_t end = line.find("] ");
  return !line.empty() && line[0] == '[' && end != std::string::npos ? line.substr(end + 2) : line;
}

// Prints the log pane's lines and keeps what the outcome needs of them:
// the count line, the summary line and the last failure line.
class ConsoleHost : public CheckHost {
 public:
  void ShowStatus(const std::string &) override {}
  void ShowStep(const std::string &) override {}
  void SetProgressMax(std::int32_t) override {}
  void StepProgress() override {}
  void AppendLog(const std::string &line, LogKind kind) override {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    const std::string text = Untimed(line);
    int a = 0, b = 0, c = 0, end = 0;
    if (std::sscanf(text.c_str(), "%d Message(s)%n", &a, &end) == 1 && text[end] == '\0') {
      Count = a;
    } else if (std::sscanf(text.c_str(), "%d spam, %d skipped, %d failed.%n", &a, &b, &c, &end) ==
                   3 &&
               text[end] == '\0') {
      Spam = a;
      Skipped = b;
      Failed = c;
    }
    if (kind == LogKind::Failure) LastFailure = text;
  }
  void MessageStored(const StoredMessage &) override {}

  std::int32_t Count = -1;  // -1 until the count line came
  std::int32_t Spam = 0, Skipped = 0, Failed = 0;
  std::string LastFailure;
};

std::string Describe(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

std::string FailureOf(const ThreadCheckMsg &thread, const ConsoleHost &host) {
  if (thread.FatalException()) return "the check broke off: " + Describe(thread.FatalException());
  if (!host.LastFailure.empty()) return host.LastFailure;
  if (host.Count == 0) return "the mailbox holds no messages, so there is no summary";
  return "the check ended before its summary line";
}

}  // namespace

bool LoadConfigurationLoudly(Configuration &config, bool firstRunExpected, std::string *why) {
  const ConfigLoadStatus status = LoadConfiguration(config);
  const std::string path = config.FilePath();
  const std::string message = status.Message();
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
  switch (status.State) {
    case ConfigLoadState::Loaded:
    case ConfigLoadState::Recovered:
      return true;
    case ConfigLoadState::FirstRun:
      if (firstRunExpected) return true;
      *why = "there was no configuration file; a first-run one without accounts was made";
      break;
    case ConfigLoadState::SetAside:
    case ConfigLoadState::Unusable:
      *why = "the configuration file could not be used";
      break;
    case ConfigLoadState::InUse:
      *why = status.Reason;
      break;
  }
  return false;
}

CheckOutcome CheckAccount(const std::string &dataFolder, const std::string &description) {
  CheckOutcome outcome;
  try {
    // Held for the whole check, so the program cannot start on the folder
    // between the configuration's load and the store's last write.
    const DataFolderLock lock = DataFolderLock::Take(dataFolder);
    if (lock.InUse()) {
      outcome.Failure = lock.Reason();
      return outcome;
    }
    std::string error;
    const std::string settings = AppFolders::SettingsFolder(&error);
    if (settings.empty()) {
      outcome.Failure = "no settings folder: " + error;
      return outcome;
    }
    Configuration config(dataFolder, settings);
    std::error_code ignored;
    if (!std::filesystem::exists(config.FilePath(), ignored)) {
      outcome.Failure = "there is no " + config.FilePath();
      return outcome;
    }
    if (!LoadConfigurationLoudly(config, false, &outcome.Failure)) return outcome;
    TalqElement *account = FindEmailAccount(config, description);
    if (!account) {
      outcome.Failure = "there is no account \"" + description + "\" in " + config.FilePath();
      return outcome;
    }
    MessageStore store(dataFolder);
    std::filesystem::create_directory(store.MessageFolder(), ignored);
    store.CreateTables();

    LoopDispatcher loop;
    ConsoleHost host;
    CheckContext context{
        &loop, &host, &store, config.ConfigRoot, dataFolder, AppFolders::InstallFolder()};
    ThreadCheckMsg thread(context);
    thread.AccountElement = account;
    bool ended = false;
    thread.SetOnTerminate([&](WorkerThread &) {
      thread.FinishCheck();
      ended = true;
    });
    const auto start = Clock::now();
    thread.Start();
    loop.RunUntil([&] { return ended; }, std::chrono::hours(24));
    outcome.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    thread.WaitFor();
    outcome.Succeeded = thread.Succeeded();
    outcome.Messages = host.Count > 0 ? host.Count : 0;
    outcome.Spam = host.Spam;
    outcome.Skipped = host.Skipped;
    outcome.Failed = host.Failed;
    if (!outcome.Succeeded) outcome.Failure = FailureOf(thread, host);
    outcome.Empty = host.Count == 0 && host.LastFailure.empty() && !thread.FatalException();
  } catch (const std::exception &e) {
    outcome.Succeeded = false;
    outcome.Failure = e.what();
  }
  return outcome;
}

}  // namespace qnf::bench
