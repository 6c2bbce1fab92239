#include "CheckTestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace qnf::test {

void MakeUnwritable(const std::string &folder) {
  if (::geteuid() == 0) {
    std::filesystem::remove_all(folder);
    WriteWholeFile(folder, "not a folder\n");
  } else {
    ::chmod(folder.c_str(), 0555);
  }
}

void MakeWritable(const std::string &folder) {
  if (std::filesystem::is_regular_file(folder)) std::filesystem::remove(folder);
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
}

std::vector<std::string> FolderEntries(const std::string &folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void PrintTo(const LogLine &line, std::ostream *os) {
  *os << "\"" << line.Text << "\" (" << int(line.Colour.Red) << "," << int(line.Colour.Green) << ","
      << int(line.Colour.Blue) << ")";
}

void RecordingHost::ShowStatus(const std::string &text) { Statuses.push_back(text); }
void RecordingHost::ShowStep(const std::string &text) { Steps.push_back(text); }
void RecordingHost::SetProgressMax(std::int32_t max) { ProgressMax = max; }
void RecordingHost::StepProgress() { ++ProgressPosition; }

void RecordingHost::AppendLog(const std::string &line, LogColour colour) {
  if (line.empty()) {
    Log.push_back({line, colour});
    return;
  }
  // "[HH:MM:SS] text"
  const bool prefixed = line.size() >= 11 && line[0] == '[' && line[3] == ':' && line[6] == ':' &&
                        line[9] == ']' && line[10] == ' ' &&
                        std::all_of(line.begin() + 1, line.begin() + 9,
                                    [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
  if (!prefixed) {
    Faults.push_back("no time prefix: " + line);
    Log.push_back({line, colour});
    return;
  }
  Log.push_back({line.substr(11), colour});
}

void RecordingHost::MessageStored(const StoredMessage &message) { Stored.push_back(message); }

}  // namespace qnf::test

namespace qnf::test {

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

void TestConfig::SetOption(const std::string &path, const std::string &name,
                           const std::string &value) {
  TalqElement *element = TalqFindOrCreatePath(root_, path.c_str());
  TalqAppendAttribute(element, name.c_str(), TalqQuote(value).c_str(), nGrowBy);
}

CheckOutcome RunCheck(LoopDispatcher &loop, ThreadCheckMsg &thread, TalqElement *account,
                      const std::function<bool()> &whileRunning) {
  CheckOutcome outcome;
  thread.AccountElement = account;
  thread.SetOnTerminate([&](WorkerThread &) {
    outcome.Succeeded = thread.Succeeded();
    outcome.Fatal = thread.FatalException() != nullptr;
    thread.FinishCheck();
    outcome.Notified = true;
  });
  thread.Start();
  constexpr auto kDeadline = std::chrono::seconds(60);
  if (whileRunning) loop.RunUntil(whileRunning, kDeadline);
  if (!loop.RunUntil([&] { return outcome.Notified; }, kDeadline))
    loop.Close();  // a hung check: release the worker so the test can fail
  thread.WaitFor();
  return outcome;
}

}  // namespace qnf::test
