// Headless end-to-end account check.
//
//   qnf_check_bench CONFIG_DIR DESCRIPTION
//     Checks the account DESCRIPTION of the data folder CONFIG_DIR (its
//     qnfConf.dat, lists, MsgStore/ and tables; passwords through the key of
//     the usual settings folder) on a console dispatcher, prints the log
//     lines, and last a line with the messages per second.
//
//   qnf_check_bench --dovecot N
//     Starts a private Dovecot on loopback with a POP3 mailbox of N messages
//     (one in ten from a rejecting-list sender), times the raw fetch loop
//     plus classification over it (no store, nothing deleted), then checks
//     it as above from a fresh data folder, and prints both times and their
//     ratio.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "engine/LanguageVerdict.h"
#include "engine/ListFile.h"
#include "engine/ListVerdict.h"
#include "engine/MessageStore.h"
#include "engine/ScoreVerdict.h"
#include "engine/ThreadCheckMsg.h"
#include "mail/POPConnection.h"
#include "platform/message/MailMessage.h"
#include "platform/os/AppFolders.h"
#include "platform/thread/LoopDispatcher.h"
#include "support/DovecotServer.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Prints the log pane's lines; the labels and the list are not shown.
class ConsoleHost : public qnf::CheckHost {
 public:
  void ShowStatus(const std::string &) override {}
  void ShowStep(const std::string &) override {}
  void SetProgressMax(std::int32_t max) override { Total = max; }
  void StepProgress() override {}
  void AppendLog(const std::string &line, qnf::LogColour) override {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void MessageStored(const qnf::StoredMessage &) override { ++Stored; }
  std::int32_t Total = 0;
  int Stored = 0;
};

// Checks one account; returns the seconds it took, or -1 when it could not
// be started.
double CheckAccount(const std::string &dataFolder, const std::string &description,
                    std::int32_t *messages) {
  std::string error;
  const std::string settings = qnf::AppFolders::SettingsFolder(&error);
  if (settings.empty()) {
    std::fprintf(stderr, "No settings folder: %s\n", error.c_str());
    return -1;
  }
  qnf::Configuration config(dataFolder, settings);
  const qnf::ConfigLoadStatus status = qnf::LoadConfiguration(config);
  if (status.State != qnf::ConfigLoadState::Loaded) {
    std::fprintf(stderr, "%s/qnfConf.dat was not loaded: %s\n", dataFolder.c_str(),
                 status.Message().c_str());
    return -1;
  }
  TalqElement *account = qnf::FindEmailAccount(config, description);
  if (!account) {
    std::fprintf(stderr, "No account \"%s\" in %s\n", description.c_str(), dataFolder.c_str());
    return -1;
  }
  qnf::MessageStore store(dataFolder);
  std::error_code ignored;
  std::filesystem::create_directory(store.MessageFolder(), ignored);
  store.CreateTables();

  qnf::LoopDispatcher loop;
  ConsoleHost host;
  qnf::CheckContext context{&loop,          &host,     &store, config.ConfigRoot, dataFolder,
                            qnf::AppFolders::InstallFolder()};
  qnf::ThreadCheckMsg thread(context);
  thread.AccountElement = account;
  bool ended = false;
  thread.SetOnTerminate([&](qnf::WorkerThread &) {
    thread.FinishCheck();
    ended = true;
  });
  const auto start = Clock::now();
  thread.Start();
  loop.RunUntil([&] { return ended; }, std::chrono::hours(24));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  thread.WaitFor();
  *messages = host.Total;
  return seconds;
}

void PrintRate(std::int32_t messages, double seconds) {
  std::printf("%d messages in %.3f s: %.1f messages per second\n", messages, seconds,
              seconds > 0 ? messages / seconds : 0.0);
}

// The fetch loop of the check without the store: connect, count, and for
// each message its header, size and content, then the three verdicts.
double RawLoop(TalqElement *account, TalqElement *configRoot, const std::string &dataFolder,
               std::int32_t *messages) {
  const auto friends = qnf::ReadListFile(dataFolder + "/qnfFriends.dat");
  const auto rejecting = qnf::ReadListFile(dataFolder + "/qnfRejecting.dat");
  const auto filters = qnf::ReadListFile(dataFolder + "/qnfFilters.dat");
  const qnf::LanguageRules rules = qnf::LanguageRules::FromConfiguration(configRoot);
  const std::string address = GetAttributeText(account, "ADDRESS");
  std::atomic<bool> never{false};
  const auto start = Clock::now();
  qnf::POPConnection connection(nullptr, account);
  if (!connection.Connect()) {
    std::fprintf(stderr, "Raw loop: %s\n", connection.LastError.c_str());
    return -1;
  }
  const std::int32_t total = connection.MessageCount();
  qnf::MailMessage message;
  int spam = 0;
  for (std::int32_t k = 1; k <= total; ++k) {
    message.Clear();
    connection.Next();
    if (!connection.RetrieveHeader(message)) continue;
    message.Clear();
    if (connection.MessageSize() < 0 || !connection.Retrieve(message)) continue;
    qnf::Verdict verdict = qnf::ListVerdict(message, friends, rejecting);
    if (verdict == qnf::vdUndecided) verdict = qnf::LanguageVerdict(message, rules);
    if (verdict == qnf::vdUndecided) verdict = qnf::ScoreVerdict(message, filters, address, never);
    spam += verdict == qnf::vdSpam;
  }
  connection.Disconnect();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("raw loop: %d spam verdicts\n", spam);
  *messages = total;
  return seconds;
}

std::string Ham(int i) {
  std::string body;
  for (int line = 0; line < 20; ++line)
    body += "Line " + std::to_string(line) + " of the weekly notes, item " + std::to_string(i) +
            ": the meeting moves to room four.\r\n";
  return "From: Bob <bob@work.example>\r\nTo: me@example.org\r\nSubject: Notes " +
         std::to_string(i) + "\r\nDate: Tue, 02 Jan 2024 10:30:00 +0000\r\nMessage-Id: <ham-" +
         std::to_string(i) + "@work.example>\r\n\r\n" + body;
}

std::string Spam(int i) {
  return "From: Deals <deals@spam.example>\r\nTo: me@example.org\r\nSubject: Offer " +
         std::to_string(i) + "\r\nDate: Tue, 02 Jan 2024 10:30:00 +0000\r\nMessage-Id: <spam-" +
         std::to_string(i) + "@spam.example>\r\n\r\nBuy now, limited offer.\r\n";
}

int DovecotRun(int count) {
  qnf::test::TempDir temp("qnf-check-bench");
  const std::string data = temp.File("data");
  std::filesystem::create_directories(data);
  ::setenv("XDG_CONFIG_HOME", temp.File("config").c_str(), 1);
  std::string error;
  qnf::test::DovecotServer server;
  if (!server.Start({{"bench", "bench-password"}}, &error)) {
    std::fprintf(stderr, "Dovecot: %s\n", error.c_str());
    return 1;
  }
  for (int i = 0; i < count; ++i) server.AddMessage("bench", i % 10 == 0 ? Spam(i) : Ham(i));
  qnf::WriteListFile(data + "/qnfRejecting.dat", {"spam.example"});

  qnf::Configuration config(data, qnf::AppFolders::SettingsFolder(&error));
  qnf::LoadConfiguration(config);  // no file yet: the first-run document
  qnf::EmailAccount account;
  account.Description = "Bench";
  account.Address = "me@example.org";
  account.ServerType = 0;
  account.IncomingServer = server.Host();
  account.ServerPort = std::to_string(server.Pop3Port());
  account.AccountName = "bench";
  account.Password = "bench-password";
  TalqElement *element = qnf::PutEmailAccount(config, account);
  const qnf::ConfigSaveStatus saved = qnf::SaveConfiguration(config);
  if (!saved) {
    std::fprintf(stderr, "Configuration: %s\n", saved.Reason.c_str());
    return 1;
  }

  std::int32_t rawMessages = 0, checkMessages = 0;
  const double raw = RawLoop(element, config.ConfigRoot, data, &rawMessages);
  if (raw < 0) return 1;
  std::printf("raw fetch loop plus classification: ");
  PrintRate(rawMessages, raw);
  const double check = CheckAccount(data, "Bench", &checkMessages);
  if (check < 0) return 1;
  std::printf("check / raw loop: %.2f\n", raw > 0 ? check / raw : 0.0);
  PrintRate(checkMessages, check);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "--dovecot") {
    const int count = std::atoi(argv[2]);
    if (count <= 0) {
      std::fprintf(stderr, "N must be a positive number\n");
      return 2;
    }
    return DovecotRun(count);
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: qnf_check_bench CONFIG_DIR DESCRIPTION\n"
                 "       qnf_check_bench --dovecot N\n");
    return 2;
  }
  std::int32_t messages = 0;
  const double seconds = CheckAccount(argv[1], argv[2], &messages);
  if (seconds < 0) return 1;
  PrintRate(messages, seconds);
  return 0;
}
