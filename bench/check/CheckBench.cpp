// Headless end-to-end account check. Exits 0 only when every check (and
// every raw loop) succeeded, 1 when one did not (its log lines, then a last
// line on standard error saying why), 2 on a usage error.
//
// Loading a configuration prints its notices (a file recovered or set
// aside, a password that could not be decrypted) on standard error; the
// check goes on from a file that loaded or was recovered and stops from one
// that could not be used.
//
//   qnf_check_bench CONFIG_DIR DESCRIPTION
//     Checks the account DESCRIPTION of the data folder CONFIG_DIR (its
//     qnfConf.dat, lists, MsgStore/ and tables; passwords through the key of
//     the usual settings folder) on a console dispatcher, prints the log
//     lines, and last a line with the messages per second. A folder without
//     qnfConf.dat is refused, not given a first-run file.
//
//   qnf_check_bench --dovecot N [ROUNDS]
//     Starts a private Dovecot on loopback; for each of ROUNDS (3) rounds it
//     seeds a POP3 mailbox of N synthetic messages (one in ten from a
//     rejecting-list sender), times the raw fetch loop plus classification
//     over it (no store, nothing deleted), then checks it as above from a
//     fresh data folder; prints both rates, their ratio, the spam counts,
//     and the median ratio.
//
//   qnf_check_bench --dovecot-dir DIR [ROUNDS]
//     The same with real mail: each round's mailbox holds every message file
//     below DIR (sub-folders included, sorted by path; files that do not
//     start with a header field are passed over), bare LF line ends made
//     CR LF and an mbox "From " line dropped. The data folder has no lists,
//     so the language rules and the score decide. Per first-level sub-folder
//     it also prints how many messages the check deleted as spam.
//     bench/check/fetch-corpus lays out a public corpus for DIR.

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AccountCheck.h"
#include "MessageFolder.h"
#include "RawFetchLoop.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "engine/ListFile.h"
#include "platform/os/AppFolders.h"
#include "support/DovecotServer.h"
#include "support/TempDir.h"

namespace {

using qnf::bench::FolderMessage;

constexpr int kMaxRounds = 20;

// The last line of a failed run; standard output is flushed first so that
// the line follows the log.
int Fail(const std::string &why) {
  std::fflush(stdout);
  std::fprintf(stderr, "qnf_check_bench failed: %s\n", why.c_str());
  return 1;
}

void PrintRate(std::int32_t messages, double seconds) {
  std::printf("%d messages in %.3f s: %.1f messages per second\n", messages, seconds,
              seconds > 0 ? messages / seconds : 0.0);
}

// A positive decimal number no larger than `max`, or 0.
int ParseCount(const char *text, long max) {
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno || end == text || *end || value <= 0 || value > max) return 0;
  return static_cast<int>(value);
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

// What every round's mailbox and data folder start from.
struct Mailbox {
  std::vector<FolderMessage> Messages;
  std::vector<std::string> Rejecting;  // the data folder's rejecting list
};

Mailbox SyntheticMailbox(int count) {
  Mailbox mailbox;
  for (int i = 0; i < count; ++i) {
    const bool spam = i % 10 == 0;
    mailbox.Messages.push_back({std::to_string(i), spam ? "spam" : "ham", spam ? Spam(i) : Ham(i)});
  }
  mailbox.Rejecting = {"spam.example"};
  return mailbox;
}

// Per group, in order of first appearance: "G: D of S deleted as spam",
// where S counts the messages seeded and D those gone after the check.
std::string GroupFigures(const std::vector<FolderMessage> &messages,
                         const std::vector<std::string> &bases,
                         const std::vector<qnf::test::MaildirFile> &left) {
  std::set<std::string> kept;
  for (const auto &file : left) kept.insert(file.Base);
  std::vector<std::string> order;
  std::map<std::string, std::pair<int, int>> figures;  // group -> seeded, deleted
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::string group = messages[i].Group.empty() ? "." : messages[i].Group;
    if (!figures.count(group)) order.push_back(group);
    auto &figure = figures[group];
    ++figure.first;
    figure.second += !kept.count(bases[i]);
  }
  std::string text;
  for (const std::string &group : order) {
    if (!text.empty()) text += "; ";
    text += group + ": " + std::to_string(figures[group].second) + " of " +
            std::to_string(figures[group].first) + " deleted as spam";
  }
  return text;
}

// The check ends its POP3 session with a QUIT whose reply it does not
// read, so the server may still be removing the deleted messages when the
// check returns. Waits until `user`'s Maildir holds `expected` messages;
// false when it does not within the deadline.
bool AwaitExpunge(const qnf::test::DovecotServer &server, const std::string &user,
                  std::size_t expected, std::vector<qnf::test::MaildirFile> &left) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    left = server.ListMessages(user);
    if (left.size() <= expected) return left.size() == expected;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// One mailbox per round, so that every check meets the same mailbox
// afresh; the ratio of each round pairs two runs made close together.
int DovecotRun(const Mailbox &mailbox, int rounds) {
  qnf::test::TempDir temp("qnf-check-bench");
  ::setenv("XDG_CONFIG_HOME", temp.File("config").c_str(), 1);
  std::string error;
  const std::string settings = qnf::AppFolders::SettingsFolder(&error);
  if (settings.empty()) return Fail("no settings folder: " + error);
  std::vector<qnf::test::DovecotUser> users;
  for (int r = 0; r < rounds; ++r) users.push_back({"bench" + std::to_string(r), "bench-password"});
  qnf::test::DovecotServer server;
  if (!server.Start(users, &error)) return Fail("Dovecot: " + error);
  const bool grouped = std::any_of(mailbox.Messages.begin(), mailbox.Messages.end(),
                                   [](const FolderMessage &m) { return !m.Group.empty(); });

  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    const std::string round = "round " + std::to_string(r + 1) + ": ";
    const std::string user = users[r].Name;
    std::vector<std::string> bases;
    try {
      for (const FolderMessage &message : mailbox.Messages)
        bases.push_back(server.AddMessage(user, message.Content));
    } catch (const std::exception &e) {
      return Fail(round + "seeding the mailbox: " + e.what());
    }
    const std::string data = temp.File("data" + std::to_string(r));
    std::filesystem::create_directories(data);
    if (!mailbox.Rejecting.empty())
      qnf::WriteListFile(data + "/" + qnf::kRejectingListFile, mailbox.Rejecting);

    qnf::Configuration config(data, settings);
    if (!qnf::bench::LoadConfigurationLoudly(config, true, &error)) return Fail(round + error);
    qnf::EmailAccount account;
    account.Description = "Bench";
    account.Address = "me@example.org";
    account.ServerType = 0;
    account.IncomingServer = server.Host();
    account.ServerPort = std::to_string(server.Pop3Port());
    account.AccountName = user;
    account.Password = users[r].Password;
    TalqElement *element = qnf::PutEmailAccount(config, account);
    const qnf::ConfigSaveStatus saved = qnf::SaveConfiguration(config);
    if (!saved) return Fail(round + "the configuration was not saved: " + saved.Reason);

    const qnf::bench::RawOutcome raw = qnf::bench::RawFetchLoop(element, config.ConfigRoot, data);
    if (!raw.Ok) return Fail(round + "raw fetch loop: " + raw.Failure);
    const qnf::bench::CheckOutcome check = qnf::bench::CheckAccount(data, account.Description);
    if (!check.Succeeded)
      return Fail(round + "the check of account \"" + account.Description +
                  "\" did not succeed: " + check.Failure);

    std::printf(
        "%s%zu messages seeded; spam: %d by the check (%d skipped, %d failed), %d by the raw "
        "loop\n",
        round.c_str(), mailbox.Messages.size(), check.Spam, check.Skipped, check.Failed, raw.Spam);
    // Also keeps the removal from overlapping the next round's timings.
    std::vector<qnf::test::MaildirFile> left;
    const std::size_t expected = mailbox.Messages.size() - static_cast<std::size_t>(check.Spam);
    if (!AwaitExpunge(server, user, expected, left))
      std::printf(
          "%sthe mailbox holds %zu messages after the check, not %zu; the deletions are not "
          "counted per group\n",
          round.c_str(), left.size(), expected);
    else if (grouped)
      std::printf("%s%s\n", round.c_str(), GroupFigures(mailbox.Messages, bases, left).c_str());
    std::printf("%sraw fetch loop plus classification ", round.c_str());
    PrintRate(raw.Messages, raw.Seconds);
    std::printf("%scheck ", round.c_str());
    PrintRate(check.Messages, check.Seconds);
    const double ratio = raw.Seconds > 0 ? check.Seconds / raw.Seconds : 0.0;
    std::printf("%scheck / raw loop: %.2f\n", round.c_str(), ratio);
    ratios.push_back(ratio);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("median check / raw loop over %d rounds: %.2f\n", rounds, ratios[ratios.size() / 2]);
  return 0;
}

int FolderRun(const std::string &folder, int rounds) {
  Mailbox mailbox;
  qnf::bench::MessageFolder read;
  std::string error;
  if (!qnf::bench::ReadMessageFolder(folder, read, &error)) return Fail(error);
  std::printf("%s: %zu messages", folder.c_str(), read.Messages.size());
  if (!read.NotMail.empty()) {
    std::printf("; %zu files passed over as not mail:", read.NotMail.size());
    constexpr std::size_t kShown = 5;
    for (std::size_t i = 0; i < read.NotMail.size() && i < kShown; ++i)
      std::printf(" %s", read.NotMail[i].c_str());
    if (read.NotMail.size() > kShown) std::printf(" ...");
  }
  std::printf("\n");
  if (read.Messages.empty()) return Fail(folder + " holds no message files");
  mailbox.Messages = std::move(read.Messages);
  return DovecotRun(mailbox, rounds);
}

int Usage() {
  std::fprintf(stderr,
               "usage: qnf_check_bench CONFIG_DIR DESCRIPTION\n"
               "       qnf_check_bench --dovecot N [ROUNDS]\n"
               "       qnf_check_bench --dovecot-dir DIR [ROUNDS]\n"
               "N is a positive number, ROUNDS one from 1 to %d (3 when left out)\n",
               kMaxRounds);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--dovecot" || mode == "--dovecot-dir") {
    if (argc != 3 && argc != 4) return Usage();
    const int rounds = argc == 4 ? ParseCount(argv[3], kMaxRounds) : 3;
    if (rounds == 0) return Usage();
    if (mode == "--dovecot-dir") return FolderRun(argv[2], rounds);
    const int count = ParseCount(argv[2], 10000000);
    if (count == 0) return Usage();
    return DovecotRun(SyntheticMailbox(count), rounds);
  }
  if (argc != 3) return Usage();
  const qnf::bench::CheckOutcome check = qnf::bench::CheckAccount(argv[1], argv[2]);
  if (!check.Succeeded)
    return Fail(std::string("the check of account \"") + argv[2] +
                "\" did not succeed: " + check.Failure);
  PrintRate(check.Messages, check.Seconds);
  return 0;
}
