// A crash campaign against the account check: a private Dovecot seeded
// from a real mail corpus; each run checks a mailbox of its own from a
// fresh data folder in a child process that is killed (SIGKILL) at a
// random moment, then checks the mailbox once more in this process and
// audits what is left (tests/support/MailboxAudit.h). Prints per run and in
// total: lost, spam left, ham deleted, listed twice, blank or cut copies,
// stray files. Exits 0 when every run is clean, 1 when one is not, 2 on a
// usage error.
//
//   qnf_check_chaos CORPUS RUNS [--imap] [--messages N] [--seed S]
//     CORPUS is a folder of message files with a "spam" and a "ham" group
//     (bench/check/fetch-corpus lays out the SpamAssassin corpus so); every
//     run takes N (300) of them, half from each, in an order of its own.
//     What is spam is what the check's own classification makes of each
//     message, worked out beforehand; messages whose Message-Id or whose
//     copy another one shares are left out, as the check rightly skips the
//     second of them. The kill moments are spread evenly over the length of
//     an uninterrupted check of such a mailbox (the child's whole life),
//     measured first; a run whose check ends before its moment says so.
//
//   qnf_check_chaos --check DATA TYPE HOST PORT USER PASSWORD ADDRESS
//     The child: one plain check of that account from the data folder DATA.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CheckTestSupport.h"
#include "MessageFolder.h"
#include "engine/Classify.h"
#include "engine/MessageStore.h"
#include "engine/ThreadCheckMsg.h"
#include "engine/TruncateText.h"
#include "platform/message/MailMessage.h"
#include "platform/text/DecimalText.h"
#include "support/DovecotServer.h"
#include "support/MailboxAudit.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using qnf::test::AuditFigures;
using qnf::test::SeededMessage;

const char kPassword[] = "chaos-password";
const char kAddress[] = "me@example.org";
const char kDescription[] = "Chaos";
constexpr int kCalibrations = 3;

// A corpus message with what the check is to make of it.
struct Candidate {
  std::string Raw;  // as delivered
  bool Spam = false;
};

int Usage() {
  std::fprintf(stderr,
               "usage: qnf_check_chaos CORPUS RUNS [--imap] [--messages N] [--seed S]\n"
               "       qnf_check_chaos --check DATA TYPE HOST PORT USER PASSWORD ADDRESS\n");
  return 2;
}

long PositiveNumber(const char *text) {
  std::int64_t value = 0;
  return qnf::ParseDecimal(text, qnf::DecimalRule{false, 1, LONG_MAX}, value) ? static_cast<long>(value) : 0;
}

// One check of the account as the check dialog runs it; true when it wrote
// its summary.
bool CheckOnce(const std::string &data, const std::string &type, const std::string &host,
               const std::string &port, const std::string &user, std::string *log) {
  qnf::test::TestConfig config;
  TalqElement *account = config.AddAccount(kDescription, type, host, port, user, kPassword, kAddress);
  qnf::test::RecordingHost recorder;
  const qnf::test::CheckOutcome outcome =
      qnf::test::CheckFromFolder(data, config, account, recorder);
  if (log)
    for (const auto &line : recorder.Log) *log += "    " + line.Text + "\n";
  return outcome.Succeeded;
}

int ChildCheck(char **argv) {
  return CheckOnce(argv[2], argv[3], argv[4], argv[5], argv[6], nullptr) ? 0 : 1;
}

// The corpus's messages of the two groups, classified as the check does,
// without the ones whose Message-Id or copy is not their own.
std::vector<Candidate> Candidates(const std::string &corpus, std::vector<Candidate> &ham,
                                  std::string *error) {
  qnf::bench::MessageFolder folder;
  std::vector<Candidate> spam;
  if (!qnf::bench::ReadMessageFolder(corpus, folder, error)) return spam;
  // The rules of a configuration like the one the checks run with.
  const qnf::test::TestConfig config;
  const qnf::LanguageRules rules = qnf::LanguageRules::FromConfiguration(config.Root());
  const std::atomic<bool> never{false};
  std::set<std::string> ids, copies;
  for (const qnf::bench::FolderMessage &file : folder.Messages) {
    qnf::MailMessage message;
    message.LoadMessage(file.Content);
    const std::string id = qnf::TruncateText(message.MsgId, qnf::MessageStore::kTextFieldSize);
    if ((!id.empty() && !ids.insert(id).second) ||
        !copies.insert(qnf::test::SavedForm(file.Content)).second)
      continue;
    if (message.Subject.empty()) message.SetHeader("Subject", "no subject");
    const bool isSpam = qnf::Classify(message, {}, {}, {}, rules, kAddress, never) == qnf::vdSpam;
    // A group is "spam" or "ham" by its name; what the check makes of a
    // message is what the audit holds it to.
    (file.Group.find("spam") != std::string::npos ? spam : ham).push_back({file.Content, isSpam});
  }
  return spam;
}

// Runs the child check; with `killAfter` set, kills it then (when it is
// still running). Returns how long it ran and whether the kill hit it.
struct ChildRun {
  double Seconds = 0;
  bool Killed = false;
  bool Succeeded = false;
};

ChildRun RunChild(const std::string &data, bool imap, const qnf::test::DovecotServer &server,
                  const std::string &user, const std::chrono::microseconds *killAfter) {
  std::vector<std::string> args = {"/proc/self/exe",
                                   "--check",
                                   data,
                                   imap ? "1" : "0",
                                   server.Host(),
                                   std::to_string(imap ? server.Imap4Port() : server.Pop3Port()),
                                   user,
                                   kPassword,
                                   kAddress};
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ChildRun run;
  const auto start = Clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
    return run;
  int status = 0;
  pid_t done = 0;
  const auto deadline = killAfter ? start + *killAfter : start + std::chrono::minutes(10);
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    run.Killed = true;
  }
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.Succeeded = !run.Killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

void PrintFigures(const char *prefix, const AuditFigures &figures) {
  std::printf("%slost %d, spam left %d, ham deleted %d, listed twice %d, blank or cut %d, stray "
              "files %d\n",
              prefix, figures.Lost, figures.SpamLeft, figures.HamDeleted, figures.ListedTwice,
              figures.BlankOrCut, figures.StrayFiles);
}

int Campaign(const std::string &corpus, int runs, bool imap, int messages, unsigned seed) {
  std::string error;
  std::vector<Candidate> ham;
  const std::vector<Candidate> spam = Candidates(corpus, ham, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "qnf_check_chaos: %s\n", error.c_str());
    return 1;
  }
  const std::size_t half = static_cast<std::size_t>(messages) / 2;
  if (spam.size() < half || ham.size() < half) {
    std::fprintf(stderr,
                 "qnf_check_chaos: %s has %zu spam and %zu ham messages to use, fewer than %zu "
                 "of each\n",
                 corpus.c_str(), spam.size(), ham.size(), half);
    return 1;
  }
  std::vector<qnf::test::DovecotUser> users;
  for (int r = 0; r < runs + kCalibrations; ++r)
    users.push_back({"chaos" + std::to_string(r), kPassword});
  qnf::test::DovecotServer server;
  if (!server.Start(users, &error)) {
    std::fprintf(stderr, "qnf_check_chaos: Dovecot: %s\n", error.c_str());
    return 1;
  }
  qnf::test::TempDir temp("qnf-chaos");
  std::mt19937 random(seed);

  // Run r's mailbox: `half` of each group, mixed, in an order of its own.
  auto seed_mailbox = [&](int r) {
    std::vector<Candidate> chosen;
    std::vector<std::size_t> order;
    const std::vector<Candidate> *groups[] = {&spam, &ham};
    for (const std::vector<Candidate> *group : groups) {
      order.resize(group->size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), random);
      for (std::size_t i = 0; i < half; ++i) chosen.push_back((*group)[order[i]]);
    }
    std::shuffle(chosen.begin(), chosen.end(), random);
    std::vector<SeededMessage> seeded;
    for (const Candidate &c : chosen)
      seeded.push_back({server.AddMessage(users[r].Name, c.Raw), c.Raw, c.Spam});
    return seeded;
  };

  // How long one uninterrupted check of such a mailbox takes, process
  // start and rule tables included: the span the kills are spread over.
  // The fastest of a few, as the first pays for cold caches.
  double span = 0;
  int spamCount = 0;
  std::size_t size = 0;
  for (int c = 0; c < kCalibrations; ++c) {
    const std::vector<SeededMessage> calibration = seed_mailbox(c);
    const std::string data = temp.File("calibration" + std::to_string(c));
    std::filesystem::create_directories(data);
    const ChildRun whole = RunChild(data, imap, server, users[c].Name, nullptr);
    if (!whole.Succeeded) {
      std::fprintf(stderr, "qnf_check_chaos: an uninterrupted check did not succeed\n");
      return 1;
    }
    span = c == 0 ? whole.Seconds : std::min(span, whole.Seconds);
    spamCount = static_cast<int>(std::count_if(
        calibration.begin(), calibration.end(), [](const SeededMessage &m) { return m.Spam; }));
    size = calibration.size();
  }
  std::printf("%s, %d runs of %zu messages each (about %d judged spam); an uninterrupted check "
              "takes %.3f s\n",
              imap ? "IMAP4" : "POP3", runs, size, spamCount, span);
  std::fflush(stdout);
  std::uniform_int_distribution<long> moment(0, static_cast<long>(span * 1e6));

  AuditFigures total;
  int killedRuns = 0, failedChecks = 0;
  for (int r = 1; r <= runs; ++r) {
    const int user = kCalibrations + r - 1;
    const std::vector<SeededMessage> seeded = seed_mailbox(user);
    const std::string data = temp.File("data" + std::to_string(r));
    std::filesystem::create_directories(data);
    const std::chrono::microseconds killAfter(moment(random));
    const ChildRun child = RunChild(data, imap, server, users[user].Name, &killAfter);
    killedRuns += child.Killed;
    std::string log;
    const bool again = CheckOnce(data, imap ? "1" : "0", server.Host(),
                                 std::to_string(imap ? server.Imap4Port() : server.Pop3Port()),
                                 users[user].Name, &log);
    AuditFigures figures = qnf::test::AuditMailbox(server, users[user].Name, imap, seeded, data);
    char prefix[160];
    std::snprintf(prefix, sizeof prefix, "run %d of %d (%s at %.3f s): ", r, runs,
                  child.Killed ? "killed" : "ended before its kill", child.Seconds);
    PrintFigures(prefix, figures);
    for (const std::string &finding : figures.Findings) std::printf("    %s\n", finding.c_str());
    if (!again) std::printf("  the check after the kill did not succeed; its log:\n%s", log.c_str());
    std::fflush(stdout);
    total += figures;
    failedChecks += !again;
    qnf::test::RemoveTree(data);
  }
  char prefix[200];
  std::snprintf(prefix, sizeof prefix,
                "total over %d runs (%d killed mid-check, %d checks after the kill failed), %s: ",
                runs, killedRuns, failedChecks, imap ? "IMAP4" : "POP3");
  PrintFigures(prefix, total);
  return total.Clean() && failedChecks == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 9 && std::string(argv[1]) == "--check") return ChildCheck(argv);
  if (argc < 3) return Usage();
  const long runs = PositiveNumber(argv[2]);
  if (runs == 0 || runs > 10000) return Usage();
  bool imap = false;
  long messages = 300, seed = 1;
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--imap") {
      imap = true;
    } else if (flag == "--messages" && i + 1 < argc) {
      messages = PositiveNumber(argv[++i]);
      if (messages < 2 || messages > 100000) return Usage();
    } else if (flag == "--seed" && i + 1 < argc) {
      seed = PositiveNumber(argv[++i]);
      if (seed == 0) return Usage();
    } else {
      return Usage();
    }
  }
  return Campaign(argv[1], static_cast<int>(runs), imap, static_cast<int>(messages),
                  static_cast<unsigned>(seed));
}
