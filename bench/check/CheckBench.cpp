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
//     qnfConf.dat is refused, not given a first-run file, and so is one
//     that the program or another tool works in ("... is in use by another
//     program"), untouched.
//
//   qnf_check_bench --dovecot N [ROUNDS] [--imap] [--data-dir D]
//     Starts a private Dovecot on loopback; for each of ROUNDS (3) rounds it
//     seeds three like mailboxes of N synthetic messages (one in ten from a
//     rejecting-list sender). Over the first it times the raw fetch loop
//     plus classification (no store; what it finds spam it deletes), over
//     the second the bare protocol loop (header, size, content and deletion
//     of every message, no classification), and the third it checks as
//     above from a fresh data folder; each of the three runs once more over
//     an empty mailbox, and a run's cost is its time less that one (what
//     every run pays whatever the mailbox holds: login, logout, the store's
//     opening). The rule tables are made ready before (the setup time is
//     printed). Prints the three rates, the times and costs, the ratios of
//     the check's cost to both loops' costs, the spam counts, and the
//     median ratios. With --imap the account and both loops use IMAP4
//     instead of POP3. With --data-dir the data folders are made in D (a
//     folder on the disk, or in RAM such as /dev/shm) rather than in the
//     temporary folder, where the Dovecot's mail stays.
//
//   qnf_check_bench --dovecot-dir DIR [ROUNDS] [--imap] [--per-group K] [--data-dir D]
//     The same with real mail: each round's mailboxes hold every message
//     file below DIR (sub-folders included, sorted by path; files that do
//     not start with a header field are passed over), bare LF line ends
//     made CR LF and an mbox "From " line dropped; with --per-group only
//     the first K of each first-level sub-folder. The data folder has no
//     lists, so the language rules and the score decide. Per first-level
//     sub-folder it also prints how many messages the check deleted as
//     spam. bench/check/fetch-corpus lays out a public corpus for DIR.

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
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
#include "engine/ScoreVerdict.h"
#include "platform/message/MailMessage.h"
#include "platform/os/AppFolders.h"
#include "platform/text/DecimalText.h"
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
  std::int64_t value = 0;
  return qnf::ParseDecimal(text, qnf::DecimalRule{false, 1, max}, value) ? static_cast<int>(value) : 0;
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

struct RunOptions {
  int Rounds = 3;
  bool Imap = false;
  int PerGroup = 0;        // 0: every message
  std::string DataFolder;  // where the data folders go; "" for the temporary folder
};

std::uint16_t PortOf(const qnf::test::DovecotServer &server, bool imap) {
  return imap ? server.Imap4Port() : server.Pop3Port();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// One round's timings: each run over the mailbox, and the same run over an
// empty one, whose time (process, rule tables, login, logout) any run pays
// whatever the mailbox holds. A run's cost is the difference.
struct RoundTimes {
  double Check = 0, EmptyCheck = 0;
  double Raw = 0, EmptyRaw = 0;
  double Bare = 0, EmptyBare = 0;
  double CheckCost() const { return Check - EmptyCheck; }
  double RawCost() const { return Raw - EmptyRaw; }
  double BareCost() const { return Bare - EmptyBare; }
};

double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

// Three like mailboxes per round, so that every check meets the same
// mailbox afresh and each loop one of its own to delete from, and an empty
// one; the ratios of each round pair runs made close together.
int DovecotRun(const Mailbox &mailbox, const RunOptions &options) {
  const int rounds = options.Rounds;
  qnf::test::TempDir temp("qnf-check-bench");
  ::setenv("XDG_CONFIG_HOME", temp.File("config").c_str(), 1);
  std::string error;
  const std::string settings = qnf::AppFolders::SettingsFolder(&error);
  if (settings.empty()) return Fail("no settings folder: " + error);
  std::unique_ptr<qnf::test::TempDir> dataRoot;
  if (!options.DataFolder.empty())
    dataRoot = std::make_unique<qnf::test::TempDir>("qnf-check-bench-data", options.DataFolder);
  auto dataFolder = [&](const std::string &name) {
    return dataRoot ? dataRoot->File(name) : temp.File(name);
  };
  std::vector<qnf::test::DovecotUser> users, rawUsers, bareUsers;
  for (int r = 0; r < rounds; ++r) {
    users.push_back({"bench" + std::to_string(r), "bench-password"});
    rawUsers.push_back({"raw" + std::to_string(r), "bench-password"});
    bareUsers.push_back({"bare" + std::to_string(r), "bench-password"});
  }
  const qnf::test::DovecotUser emptyUser{"empty", "bench-password"};
  std::vector<qnf::test::DovecotUser> allUsers = users;
  allUsers.insert(allUsers.end(), rawUsers.begin(), rawUsers.end());
  allUsers.insert(allUsers.end(), bareUsers.begin(), bareUsers.end());
  allUsers.push_back(emptyUser);
  qnf::test::DovecotServer server;
  if (!server.Start(allUsers, &error)) return Fail("Dovecot: " + error);
  {
    // The first message of a process compiles the rule tables; neither loop
    // nor the check should pay for it.
    const auto begin = std::chrono::steady_clock::now();
    qnf::MakeRuleTablesReady();
    std::printf("setup: %.3f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  std::printf("data folders in %s\n", dataRoot ? dataRoot->Path().c_str() : temp.Path().c_str());
  const bool grouped = std::any_of(mailbox.Messages.begin(), mailbox.Messages.end(),
                                   [](const FolderMessage &m) { return !m.Group.empty(); });
  const char *bareName = options.Imap ? "header + size + RFC822 + STORE"
                                      : "TOP + LIST + RETR + DELE";

  std::vector<double> ratios, bareRatios;
  for (int r = 0; r < rounds; ++r) {
    const std::string round = "round " + std::to_string(r + 1) + ": ";
    const std::string user = users[r].Name;
    std::vector<std::string> bases;
    try {
      for (const FolderMessage &message : mailbox.Messages) {
        bases.push_back(server.AddMessage(user, message.Content));
        server.AddMessage(rawUsers[r].Name, message.Content);
        server.AddMessage(bareUsers[r].Name, message.Content);
      }
    } catch (const std::exception &e) {
      return Fail(round + "seeding the mailbox: " + e.what());
    }
    const std::string data = dataFolder("data" + std::to_string(r));
    const std::string emptyData = dataFolder("empty" + std::to_string(r));
    for (const std::string &folder : {data, emptyData}) {
      std::filesystem::create_directories(folder);
      if (!mailbox.Rejecting.empty())
        qnf::WriteListFile(folder + "/" + qnf::kRejectingListFile, mailbox.Rejecting);
    }

    qnf::Configuration config(data, settings);
    if (!qnf::bench::LoadConfigurationLoudly(config, true, &error)) return Fail(round + error);
    qnf::EmailAccount account;
    account.Description = "Bench";
    account.Address = "me@example.org";
    account.ServerType = options.Imap ? 1 : 0;
    account.IncomingServer = server.Host();
    account.ServerPort = std::to_string(PortOf(server, options.Imap));
    account.AccountName = user;
    account.Password = users[r].Password;
    qnf::PutEmailAccount(config, account);
    qnf::EmailAccount rawAccount = account;
    rawAccount.Description = "Raw";
    rawAccount.AccountName = rawUsers[r].Name;
    TalqElement *rawElement = qnf::PutEmailAccount(config, rawAccount);
    qnf::EmailAccount bareAccount = account;
    bareAccount.Description = "Bare";
    bareAccount.AccountName = bareUsers[r].Name;
    TalqElement *bareElement = qnf::PutEmailAccount(config, bareAccount);
    qnf::EmailAccount emptyAccount = account;
    emptyAccount.Description = "Empty";
    emptyAccount.AccountName = emptyUser.Name;
    TalqElement *emptyElement = qnf::PutEmailAccount(config, emptyAccount);
    const qnf::ConfigSaveStatus saved = qnf::SaveConfiguration(config);
    if (!saved) return Fail(round + "the configuration was not saved: " + saved.Reason);
    {
      qnf::Configuration emptyConfig(emptyData, settings);
      if (!qnf::bench::LoadConfigurationLoudly(emptyConfig, true, &error))
        return Fail(round + error);
      qnf::PutEmailAccount(emptyConfig, emptyAccount);
      const qnf::ConfigSaveStatus emptySaved = qnf::SaveConfiguration(emptyConfig);
      if (!emptySaved) return Fail(round + "the configuration was not saved: " + emptySaved.Reason);
    }

    using qnf::bench::RawMode;
    RoundTimes times;
    const qnf::bench::RawOutcome raw =
        qnf::bench::RawFetchLoop(rawElement, config.ConfigRoot, data, RawMode::Classify);
    if (!raw.Ok) return Fail(round + "raw fetch loop: " + raw.Failure);
    const qnf::bench::RawOutcome emptyRaw =
        qnf::bench::RawFetchLoop(emptyElement, config.ConfigRoot, data, RawMode::Classify);
    if (!emptyRaw.Ok) return Fail(round + "raw fetch loop over the empty mailbox: " + emptyRaw.Failure);
    const qnf::bench::RawOutcome bare =
        qnf::bench::RawFetchLoop(bareElement, config.ConfigRoot, data, RawMode::FetchAndDelete);
    if (!bare.Ok) return Fail(round + "bare protocol loop: " + bare.Failure);
    const qnf::bench::RawOutcome emptyBare =
        qnf::bench::RawFetchLoop(emptyElement, config.ConfigRoot, data, RawMode::FetchAndDelete);
    if (!emptyBare.Ok)
      return Fail(round + "bare protocol loop over the empty mailbox: " + emptyBare.Failure);
    const qnf::bench::CheckOutcome check = qnf::bench::CheckAccount(data, account.Description);
    if (!check.Succeeded)
      return Fail(round + "the check of account \"" + account.Description +
                  "\" did not succeed: " + check.Failure);
    const qnf::bench::CheckOutcome emptyCheck =
        qnf::bench::CheckAccount(emptyData, emptyAccount.Description);
    if (!emptyCheck.Empty)
      return Fail(round + "the check of the empty mailbox did not end as one: " +
                  emptyCheck.Failure);
    times.Raw = raw.Seconds;
    times.EmptyRaw = emptyRaw.Seconds;
    times.Bare = bare.Seconds;
    times.EmptyBare = emptyBare.Seconds;
    times.Check = check.Seconds;
    times.EmptyCheck = emptyCheck.Seconds;

    std::printf(
        "%s%zu messages seeded; spam: %d by the check (%d skipped, %d failed), %d by the raw "
        "loop\n",
        round.c_str(), mailbox.Messages.size(), check.Spam, check.Skipped, check.Failed, raw.Spam);
    // Also keeps the removal from overlapping the next round's timings.
    std::vector<qnf::test::MaildirFile> left;
    const std::size_t expected = mailbox.Messages.size() - static_cast<std::size_t>(check.Spam);
    // Over IMAP4 a deleted message is only flagged, and stays in the Maildir.
    if (options.Imap)
      ;
    else if (!AwaitExpunge(server, user, expected, left))
      std::printf(
          "%sthe mailbox holds %zu messages after the check, not %zu; the deletions are not "
          "counted per group\n",
          round.c_str(), left.size(), expected);
    else if (grouped)
      std::printf("%s%s\n", round.c_str(), GroupFigures(mailbox.Messages, bases, left).c_str());
    std::printf("%sraw fetch loop plus classification (spam deleted) ", round.c_str());
    PrintRate(raw.Messages, raw.Seconds);
    std::printf("%scheck ", round.c_str());
    PrintRate(check.Messages, check.Seconds);
    std::printf("%sbare %s loop (no classification, every message deleted) ", round.c_str(),
                bareName);
    PrintRate(bare.Messages, bare.Seconds);
    std::printf("%sempty mailbox: check %.3f s, raw loop %.3f s, bare loop %.3f s\n",
                round.c_str(), times.EmptyCheck, times.EmptyRaw, times.EmptyBare);
    std::printf("%scost over the empty mailbox: check %.3f s, raw loop %.3f s, bare loop %.3f s\n",
                round.c_str(), times.CheckCost(), times.RawCost(), times.BareCost());
    const double ratio = Ratio(times.CheckCost(), times.RawCost());
    const double bareRatio = Ratio(times.CheckCost(), times.BareCost());
    std::printf("%scheck / raw loop: %.2f\n", round.c_str(), ratio);
    std::printf("%scheck / bare loop: %.2f\n", round.c_str(), bareRatio);
    ratios.push_back(ratio);
    bareRatios.push_back(bareRatio);
  }
  std::printf("median check / raw loop over %d rounds: %.2f\n", rounds, Median(ratios));
  std::printf("median check / bare loop over %d rounds: %.2f\n", rounds, Median(bareRatios));
  return 0;
}

// The first `perGroup` messages of each group, in order.
std::vector<FolderMessage> FirstOfEachGroup(std::vector<FolderMessage> messages, int perGroup) {
  std::map<std::string, int> taken;
  std::vector<FolderMessage> kept;
  for (FolderMessage &message : messages)
    if (taken[message.Group]++ < perGroup) kept.push_back(std::move(message));
  return kept;
}

int FolderRun(const std::string &folder, const RunOptions &options) {
  Mailbox mailbox;
  qnf::bench::MessageFolder read;
  std::string error;
  if (!qnf::bench::ReadMessageFolder(folder, read, &error)) return Fail(error);
  if (options.PerGroup > 0) read.Messages = FirstOfEachGroup(std::move(read.Messages), options.PerGroup);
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
  return DovecotRun(mailbox, options);
}

int Usage() {
  std::fprintf(stderr,
               "usage: qnf_check_bench CONFIG_DIR DESCRIPTION\n"
               "       qnf_check_bench --dovecot N [ROUNDS] [--imap] [--data-dir D]\n"
               "       qnf_check_bench --dovecot-dir DIR [ROUNDS] [--imap] [--per-group K] "
               "[--data-dir D]\n"
               "N and K are positive numbers, ROUNDS one from 1 to %d (3 when left out)\n",
               kMaxRounds);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--dovecot" || mode == "--dovecot-dir") {
    if (argc < 3) return Usage();
    RunOptions options;
    int i = 3;
    if (i < argc && argv[i][0] != '-') {
      options.Rounds = ParseCount(argv[i++], kMaxRounds);
      if (options.Rounds == 0) return Usage();
    }
    for (; i < argc; ++i) {
      const std::string flag = argv[i];
      if (flag == "--imap") {
        options.Imap = true;
      } else if (flag == "--data-dir" && i + 1 < argc) {
        options.DataFolder = argv[++i];
      } else if (flag == "--per-group" && mode == "--dovecot-dir" && i + 1 < argc) {
        options.PerGroup = ParseCount(argv[++i], 10000000);
        if (options.PerGroup == 0) return Usage();
      } else {
        return Usage();
      }
    }
    if (mode == "--dovecot-dir") return FolderRun(argv[2], options);
    const int count = ParseCount(argv[2], 10000000);
    if (count == 0) return Usage();
    return DovecotRun(SyntheticMailbox(count), options);
  }
  if (argc != 3) return Usage();
  const qnf::bench::CheckOutcome check = qnf::bench::CheckAccount(argv[1], argv[2]);
  if (!check.Succeeded)
    return Fail(std::string("the check of account \"") + argv[2] +
                "\" did not succeed: " + check.Failure);
  PrintRate(check.Messages, check.Seconds);
  return 0;
}
