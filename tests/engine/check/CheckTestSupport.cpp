/*
 * Runs one account check to its end while the calling thread turns the interface loop, and records
 * what the check shows so that a test can compare it line by line. A test builds a configuration
 * in memory, hands an account to the runner and gets back an outcome that the terminate handler
 * filled in on the loop. Meanwhile the recording host collects statuses, steps, progress, log
 * lines and stored messages, and notes badly prefixed lines as faults instead of throwing. The
 * folder helpers prepare and undo a failing store, and the mailbox helper yields a predictable mix
 * of spam and ham.
 */
#include "CheckTestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "engine/MessageStore.h"

namespace qnf::test {

// As root this deletes the folder with its content, so a later MakeWritable brings back an empty
// folder; otherwise the entries stay and can still be listed.
void MakeUnwritable(const std::string &folder) {
  if (::geteuid() == 0) {
    std::filesystem::remove_all(folder);
    WriteWholeFile(folder, "not a folder\n");
  } else {
    ::chmod(folder.c_str(), 0555);
  }
}

// The plain file that stands in for the folder under root has to go first, because a directory
// cannot be created over it. In the other case the folder still exists, creating it changes
// nothing, and the mode alone is restored.
void MakeWritable(const std::string &folder) {
  if (std::filesystem::is_regular_file(folder)) std::filesystem::remove(folder);
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
}

std::vector<std::string> FolderEntries(const std::string &folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // With the error code, a folder that is missing or cannot be opened gives an empty list instead
  // of an exception.
  for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  // The order of a directory walk is unspecified; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> MixedMailbox(int count) {
  std::vector<std::string> raws;
  for (int i = 0; i < count; ++i) {
    const bool spam = i % 2 == 0;
    const std::string n = std::to_string(i);
    std::string raw = std::string("From: ") +
                      (spam ? "Deals <deals@spam.example>" : "Bob <bob@work.example>") +
                      "\r\nTo: carol@example.org\r\nSubject: Message " + n +
                      "\r\nDate: Tue, 02 Jan 2024 10:30:00 +0000\r\n";
    // Counting from 0, index 4 is even and so spam, and 5 is ham: both verdicts occur without an
    // id. A count of 4 or less gives every message one.
    if (i != 4 && i != 5)
      raw += "Message-Id: <crash-" + n + (spam ? "@spam.example>" : "@work.example>") + "\r\n";
    raws.push_back(raw + "\r\nBody of message " + n + ", long enough to be cut in two.\r\n");
  }
  return raws;
}

void PrintTo(const LogLine &line, std::ostream *os) {
  // Indexed by the numeric value of the kind, so the order of the names matters; a value past the
  // end prints "?".
  static const char *const kNames[] = {"plain", "heading", "count", "failure"};
  const auto kind = static_cast<std::size_t>(line.Kind);
  *os << "\"" << line.Text << "\" (" << (kind < std::size(kNames) ? kNames[kind] : "?") << ")";
}

void RecordingHost::ShowStatus(const std::string &text) { Statuses.push_back(text); }
void RecordingHost::ShowStep(const std::string &text) { Steps.push_back(text); }
void RecordingHost::SetProgressMax(std::int32_t max) { ProgressMax = max; }
void RecordingHost::StepProgress() { ++ProgressPosition; }

void RecordingHost::AppendLog(const std::string &line, LogKind kind) {
  // An empty line is exempt from the prefix rule and is recorded as it is; the check's log opens
  // with one.
  if (line.empty()) {
    Log.push_back({line, kind});
    return;
  }
  // "[HH:MM:SS] text"
  const bool prefixed = line.size() >= 11 && line[0] == '[' && line[3] == ':' && line[6] == ':' &&
                        line[9] == ']' && line[10] == ' ' &&
                        std::all_of(line.begin() + 1, line.begin() + 9,
                                    [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
  // The line is kept whole as well as reported, so a log comparison fails visibly too.
  if (!prefixed) {
    Faults.push_back("no time prefix: " + line);
    Log.push_back({line, kind});
    return;
  }
  // Cuts the 11 characters of the prefix: "[10:30:00] Completed" is recorded as "Completed", which
  // keeps the clock out of the comparisons.
  Log.push_back({line.substr(11), kind});
}

void RecordingHost::MessageStored(const StoredMessage &message) { Stored.push_back(message); }

}  // namespace qnf::test

namespace qnf::test {

// The root element belongs to the document, so pointers to it and to the accounts under it must
// not outlive this object.
TestConfig::TestConfig() : document_(TalqNewRoot()) {
  root_ = TalqFindOrCreatePath(document_.get(), "QNF_CONFIGURATION");
}

TalqElement *TestConfig::AddAccount(const std::string &description, const std::string &serverType,
                                    const std::string &server, const std::string &port,
                                    const std::string &user, const std::string &password,
                                    const std::string &address) {
  TalqElement *account = TalqAppendElement(root_, "EMAIL_ACCOUNT", 0, nGrowBy);
  const std::pair<const char *, std::string> attributes[] = {
      {"DESCRIPTION", description}, {"ADDRESS", address},    {"SERVER_TYPE", serverType},
      {"INCOMING_SERVER", server},  {"ACCOUNT_NAME", user},  {"PASSWORD", password},
      {"SERVER_PORT", port}};
  for (const auto &[name, value] : attributes)
    TalqAppendAttribute(account, name, TalqQuote(value).c_str(), nGrowBy);
  return account;
}

// The path is counted from QNF_CONFIGURATION, not from the document's own root.
void TestConfig::SetOption(const std::string &path, const std::string &name,
                           const std::string &value) {
  TalqElement *element = TalqFindOrCreatePath(root_, path.c_str());
  TalqAppendAttribute(element, name.c_str(), TalqQuote(value).c_str(), nGrowBy);
}

// Expects a thread that has not been started, and must be called on the thread that may turn the
// loop.
CheckOutcome RunCheck(LoopDispatcher &loop, ThreadCheckMsg &thread, TalqElement *account,
                      const std::function<bool()> &whileRunning) {
  CheckOutcome outcome;
  thread.AccountElement = account;
  // Notified is set last, so the wait below ends with the other fields already filled in and
  // FinishCheck done.
  thread.SetOnTerminate([&](WorkerThread &) {
    outcome.Succeeded = thread.Succeeded();
    outcome.Fatal = thread.FatalException() != nullptr;
    outcome.Stopped = thread.Stopped();
    thread.FinishCheck();
    outcome.Notified = true;
  });
  thread.Start();
  // Applies to each of the two waits separately, so a check with a whileRunning may take up to 120
  // seconds.
  constexpr auto kDeadline = std::chrono::seconds(60);
  if (whileRunning) loop.RunUntil(whileRunning, kDeadline);
  if (!loop.RunUntil([&] { return outcome.Notified; }, kDeadline))
    loop.Close();  // a hung check: release the worker so the test can fail
  // The handler refers to the local outcome and to the thread, so the worker must have ended
  // before this function returns.
  thread.WaitFor();
  return outcome;
}

// The store, the loop and the context are declared before the thread, so they are destroyed after
// it.
CheckOutcome CheckFromFolder(const std::string &data, const TestConfig &config,
                             TalqElement *account, RecordingHost &host) {
  MessageStore store(data);
  // A message folder that cannot be made does not throw here; the check itself then has to show
  // the trouble.
  std::error_code ignored;
  std::filesystem::create_directory(store.MessageFolder(), ignored);
  store.CreateTables();
  LoopDispatcher loop;
  CheckContext context{&loop, &host, &store, config.Root(), data, ""};
  ThreadCheckMsg thread(context);
  return RunCheck(loop, thread, account);
}

}  // namespace qnf::test
