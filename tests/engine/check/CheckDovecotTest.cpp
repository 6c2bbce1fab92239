// Account checks against a real Dovecot on loopback, over POP3 and IMAP4:
// a seeded mailbox of spam, ham and an oversized message, a second check
// of the same mailbox, the faults a user meets, and a stop mid-check.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CheckTestSupport.h"
#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"
#include "support/DovecotServer.h"

namespace {

using qnf::LogKind;
using qnf::test::DovecotServer;
using qnf::test::LogLine;

const LogKind kHeading = LogKind::Heading, kFailure = LogKind::Failure, kCount = LogKind::Count,
              kPlain = LogKind::Plain;
const char kUser[] = "alice";
const char kPassword[] = "s3cret pass";
const char kAddress[] = "alice@example.org";

// `headers` must be whole lines, each ending in CRLF, with no blank line after them: To and Date
// are appended next, and the blank line that starts the body comes from here.
std::string Mail(const std::string &headers, const std::string &body = "See you on Tuesday.\r\n") {
  return headers + "To: alice@example.org\r\nDate: Tue, 02 Jan 2024 10:30:00 +0000\r\n\r\n" + body;
}

// The seeded mailbox, in delivery order.
struct Seed {
  const char *Name;
  std::string Content;
  // True when the check is expected to delete the message and keep a copy. It is the expected
  // outcome, not the sender's standing: "oversized" comes from a rejected domain and is still
  // false.
  bool Spam;
};

// Each seed meets one rule. "score" and "friend" carry the same X- headers, so the friends list
// alone accounts for their different outcomes. "rejected" and "oversized" share a sender and
// differ in size, and "language" depends on its gb2312 charset. "no-id" has to stay last, because
// the second check is expected to analyze the message whose number equals the mailbox count.
std::vector<Seed> Seeds() {
  return {
      {"score", Mail("From: Promo <promo@deals.example>\r\nSubject: Monthly letter\r\n"
                     "Message-Id: <score-1@deals.example>\r\nX-Precedence-Ref: l2\r\n"
                     "X-Encoding: 7bit\r\n"),
       true},
      {"friend", Mail("From: Carol <carol@friends.example>\r\nSubject: Lunch\r\n"
                      "Message-Id: <friend-1@friends.example>\r\nX-Precedence-Ref: l2\r\n"
                      "X-Encoding: 7bit\r\n"),
       false},
      {"rejected", Mail("From: Mallory <mallory@spam.example>\r\nSubject: Hello\r\n"
                        "Message-Id: <rejected-1@spam.example>\r\n"),
       true},
      {"clean", Mail("From: Bob <bob@work.example>\r\nSubject: Minutes\r\n"
                     "Message-Id: <clean-1@work.example>\r\n"),
       false},
      {"language", Mail("From: Lee <lee@far.example>\r\nSubject: Greetings\r\n"
                        "Message-Id: <language-1@far.example>\r\nMIME-Version: 1.0\r\n"
                        "Content-Type: text/plain; charset=gb2312\r\n"),
       true},
      {"oversized", Mail("From: Mallory <mallory@spam.example>\r\nSubject: Big\r\n"
                         "Message-Id: <big-1@spam.example>\r\n",
                         std::string(3000, 'x') + "\r\n"),
       false},
      {"no-id", Mail("From: Bob <bob@work.example>\r\nSubject: No identifier\r\n"), false},
  };
}

struct Protocol {
  const char *Name;
  const char *ServerType;
  bool Imap;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Protocol. Without it a failing parameter is printed as raw bytes.
void PrintTo(const Protocol &p, std::ostream *os) { *os << p.Name; }

class DovecotCheckTest : public ::testing::TestWithParam<Protocol> {
 protected:
  // The server has to be running before AddAccount, which reads its host and port. The lists and
  // options are in place before any test starts a check. GTEST_SKIP and ASSERT_TRUE both return
  // from here, leaving `account` null, and GoogleTest then doesn't run the test body.
  void SetUp() override {
    if (DovecotServer::DovecotProgram().empty()) GTEST_SKIP() << "dovecot is not installed";
    std::string error;
    ASSERT_TRUE(server.Start({{kUser, kPassword}}, &error)) << error;
    std::filesystem::create_directory(store.MessageFolder());
    store.CreateTables();
    qnf::test::WriteWholeFile(folder.File("qnfFriends.dat"), "carol@friends.example\r\n");
    qnf::test::WriteWholeFile(folder.File("qnfRejecting.dat"), "spam.example\r\n");
    config.SetOption("OPTIONS", "SIZE_LIMIT", "2");
    config.SetOption("OPTIONS/FILTER_RULES", "DENY_CHINESE", "YES");
    account = AddAccount("Alice", kPassword);
  }

  // An empty `type` means the type of the protocol under test. The port follows that protocol in
  // either case, so an account with an odd type still points at a listening server.
  TalqElement *AddAccount(const std::string &description, const std::string &password,
                          const std::string &type = "") {
    const std::uint16_t port = GetParam().Imap ? server.Imap4Port() : server.Pop3Port();
    return config.AddAccount(description, type.empty() ? GetParam().ServerType : type,
                             server.Host(), std::to_string(port), kUser, password, kAddress);
  }

  // Starts with a fresh host, so Log, Steps and Stored describe the latest check alone, while the
  // store and the server's mailbox carry over from one check to the next. The streamed
  // Faults.front() is evaluated only when the expectation fails, that is, when there is a fault to
  // show.
  qnf::test::CheckOutcome Check(TalqElement *which, const std::function<bool()> &whileRunning = {}) {
    host = qnf::test::RecordingHost();
    qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), ""};
    qnf::ThreadCheckMsg thread(context);
    const auto outcome = qnf::test::RunCheck(loop, thread, which, whileRunning);
    EXPECT_TRUE(host.Faults.empty()) << host.Faults.front();
    return outcome;
  }

  // The result runs parallel to `seeds`: bases[i] is the server's name for seeds[i], and the tests
  // rely on that to tell which messages are gone.
  std::vector<std::string> SeedAll(const std::vector<Seed> &seeds) {
    std::vector<std::string> bases;
    for (const Seed &seed : seeds) bases.push_back(server.AddMessage(kUser, seed.Content));
    return bases;
  }

  // Base names on the server: for IMAP4 only those not flagged deleted.
  std::set<std::string> Remaining() {
    std::set<std::string> bases;
    // T is the Maildir flag for a message marked deleted. Over IMAP4 such a file stays in the
    // mailbox until an expunge, so its presence alone does not mean the message was kept.
    for (const auto &file : server.ListMessages(kUser))
      if (!GetParam().Imap || !file.HasFlag('T')) bases.insert(file.Base);
    return bases;
  }

  // The POP3 QUIT is written without waiting for its reply, so the server
  // applies the deletions a moment after the check has ended.
  std::set<std::string> RemainingWhenSettled(const std::set<std::string> &expected) {
    // On a timeout the last set seen is returned, so the caller's comparison fails and shows the
    // difference instead of hanging. A match ends the wait at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::set<std::string> now = Remaining();
    while (now != expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
      now = Remaining();
    }
    return now;
  }

  std::vector<qnf::StoredMessage> Records() {
    std::vector<qnf::StoredMessage> records;
    qnf::Table &table = store.DbTable();
    table.Open();
    for (bool more = table.First(); more; more = table.Next())
      records.push_back(qnf::MessageStore::ReadRecord(table));
    table.Close();
    return records;
  }

  // The frame around an account's log is three lines: a blank one, the heading and "Completed".
  // The first line of `middle` is therefore Log[2], and a check that adds one line of its own has
  // four.
  std::vector<LogLine> Lines(const std::string &description, std::vector<LogLine> middle) {
    std::vector<LogLine> lines = {{"", kPlain}, {"Check account " + description, kHeading}};
    lines.insert(lines.end(), middle.begin(), middle.end());
    lines.push_back({"Completed", kHeading});
    return lines;
  }

  DovecotServer server;
  qnf::test::TempDir folder{"qnf-check"};
  // Declared after `folder`, so it is constructed once the directory exists and destroyed before
  // the directory goes.
  qnf::MessageStore store{folder.Path()};
  qnf::test::TestConfig config;
  TalqElement *account = nullptr;
  qnf::LoopDispatcher loop;
  qnf::test::RecordingHost host;
};

TEST_P(DovecotCheckTest, DeletesExactlyTheSpamAndKeepsACopyOfEach) {
  const std::vector<Seed> seeds = Seeds();
  const std::vector<std::string> bases = SeedAll(seeds);

  const auto outcome = Check(account);
  EXPECT_TRUE(outcome.Succeeded);
  // Ham that was examined and kept appears in no figure: of 7 messages, 3 are spam, "oversized" is
  // the one skipped, and "friend", "clean" and "no-id" make up the rest.
  EXPECT_EQ(host.Log, Lines("Alice", {{"7 Message(s)", kCount},
                                      {"Analyzing messages...", kPlain},
                                      {"3 spam, 1 skipped, 0 failed.", kCount}}));

  std::set<std::string> kept;
  for (std::size_t i = 0; i < seeds.size(); ++i)
    if (!seeds[i].Spam) kept.insert(bases[i]);
  EXPECT_EQ(RemainingWhenSettled(kept), kept);
  if (GetParam().Imap) {
    EXPECT_EQ(server.ListMessages(kUser).size(), seeds.size());  // not expunged
  }

  // One message file and one record per spam message, newest row first in
  // the list, records in the order of storing.
  const std::vector<qnf::StoredMessage> records = Records();
  ASSERT_EQ(records.size(), 3u);
  ASSERT_EQ(host.Stored.size(), 3u);
  const std::vector<std::string> senders = {"Promo <promo@deals.example>",
                                            "Mallory <mallory@spam.example>", "Lee <lee@far.example>"};
  const std::vector<std::string> subjects = {"Monthly letter", "Hello", "Greetings"};
  std::vector<std::string> files;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const qnf::StoredMessage &record = records[i];
    EXPECT_EQ(record.Id, host.Stored[i].Id);
    EXPECT_EQ(record.From, senders[i]);
    EXPECT_EQ(record.Subject, subjects[i]);
    EXPECT_EQ(record.To, kAddress);
    const std::string path = store.MessageFilePath(record.Id);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(record.Size, qnf::MessageStore::FormatSize(std::filesystem::file_size(path)));
    qnf::MailMessage saved;
    ASSERT_TRUE(saved.LoadFromFile(path));
    EXPECT_EQ(record.Date, saved.Date);
    // Two dates that both failed to parse could be equal at zero, so the comparison above needs
    // this one beside it.
    EXPECT_NE(record.Date, 0.0);
    files.push_back(record.Id + ".eml");
  }
  std::sort(files.begin(), files.end());
  // Comparing the whole folder also catches a stray or half-written file that no record names.
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()), files);

  // Spam and ham alike are remembered by Message-Id, which is what lets the second check skip
  // them.
  for (const char *id : {"<score-1@deals.example>", "<friend-1@friends.example>",
                         "<rejected-1@spam.example>", "<clean-1@work.example>",
                         "<language-1@far.example>"})
    EXPECT_TRUE(store.LookupSeen(id)) << id;
  EXPECT_FALSE(store.LookupSeen("<big-1@spam.example>"));  // never fetched whole

  // The second check examines only the message without a Message-Id.
  const std::size_t count = GetParam().Imap ? seeds.size() : kept.size();
  EXPECT_TRUE(Check(account).Succeeded);
  EXPECT_EQ(host.Log, Lines("Alice", {{std::to_string(count) + " Message(s)", kCount},
                                      {"Analyzing messages...", kPlain},
                                      {"0 spam, " + std::to_string(count - 1) + " skipped, 0 failed.",
                                       kCount}}));
  EXPECT_EQ(std::count(host.Steps.begin(), host.Steps.end(),
                       "Analyze message " + std::to_string(count)),
            1);
  // No wait is needed here: the first check's deletions have settled, and the second one finds no
  // spam to delete.
  EXPECT_EQ(Remaining(), kept);
  EXPECT_EQ(Records().size(), 3u);
}

TEST_P(DovecotCheckTest, ARefusedPasswordEndsTheAccountAsFailed) {
  SeedAll(Seeds());
  const auto before = Remaining();
  TalqElement *wrong = AddAccount("Wrong", "not the password");
  const auto outcome = Check(wrong);
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  ASSERT_EQ(host.Log.size(), 4u);
  EXPECT_EQ(host.Log[2].Kind, kFailure);
  EXPECT_FALSE(host.Log[2].Text.empty());
  // The failure's wording is taken from the log itself, so this compares the lines around it; its
  // kind and its not being empty are checked above.
  EXPECT_EQ(host.Log, Lines("Wrong", {host.Log[2]}));
  EXPECT_EQ(Remaining(), before);
}

// An account with no messages counts as not succeeded although no failure is logged, and neither
// the "Analyzing messages..." line nor a summary follows the count.
TEST_P(DovecotCheckTest, AnEmptyMailboxEndsWithItsCountAlone) {
  const auto outcome = Check(account);
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_EQ(host.Log, Lines("Alice", {{"0 Message(s)", kCount}}));
}

// The mailbox is seeded, so a connection made by mistake would show up as a count line. An unknown
// type leaves just the frame, without a failure line.
TEST_P(DovecotCheckTest, AnUnknownServerTypeConnectsToNothing) {
  SeedAll(Seeds());
  TalqElement *odd = AddAccount("Odd", kPassword, "9");
  EXPECT_FALSE(Check(odd).Succeeded);
  EXPECT_EQ(host.Log, Lines("Odd", {}));
}

TEST_P(DovecotCheckTest, AStoreThatCannotBeWrittenLosesNoMessage) {
  const std::vector<Seed> seeds = Seeds();
  SeedAll(seeds);
  const auto before = Remaining();
  qnf::test::MakeUnwritable(store.MessageFolder());
  const auto outcome = Check(account);
  // Restored before the first assertion, since a failing ASSERT returns at once and would leave
  // the folder unwritable for the cleanup.
  qnf::test::MakeWritable(store.MessageFolder());
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_TRUE(outcome.Fatal);
  // The six lines are the blank one, the heading, the count, "Analyzing messages...", the failure
  // and "Completed". The first seed is spam, so the very first copy fails, and the check stops
  // there without a summary. The failure is matched by its prefix, as the text in the brackets
  // depends on the system.
  ASSERT_EQ(host.Log.size(), 6u);
  EXPECT_EQ(host.Log[4].Kind, kFailure);
  EXPECT_EQ(host.Log[4].Text.rfind("Message (1) storing failed.[", 0), 0u) << host.Log[4].Text;
  EXPECT_EQ(host.Log[5], (LogLine{"Completed", kHeading}));
  EXPECT_EQ(Remaining(), before);
  EXPECT_TRUE(Records().empty());
}

// A stop in mid-mailbox, once more spam was met than one IMAP4 STORE
// flags: the deletions made (POP3: marked, their copies put on the disk by
// the stop before its QUIT commits them; IMAP4: the batches flagged) are
// committed and listed, the spam still queued stays on the server.
TEST_P(DovecotCheckTest, AStopCommitsTheDeletionsMadeAndLosesNothing) {
  // Even indexes are spam, so 100 of the 200 are. Message 121 is index 120, and 60 spam come
  // before it.
  constexpr int kMessages = 200;
  std::vector<Seed> seeds;
  for (int i = 0; i < kMessages; ++i) {
    const std::string n = std::to_string(i);
    if (i % 2 == 0)
      seeds.push_back({"spam", Mail("From: M <m" + n + "@spam.example>\r\nSubject: Offer " + n +
                                    "\r\nMessage-Id: <stop-" + n + "@spam.example>\r\n"),
                       true});
    else
      seeds.push_back({"ham", Mail("From: Bob <bob@work.example>\r\nSubject: Note " + n +
                                   "\r\nMessage-Id: <stop-" + n + "@work.example>\r\n"),
                       false});
  }
  const std::vector<std::string> bases = SeedAll(seeds);
  // The check is set up by hand because Check() keeps its thread to itself, and the callback needs
  // that thread to stop it.
  qnf::ThreadCheckMsg *running = nullptr;
  host = qnf::test::RecordingHost();
  qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), ""};
  qnf::ThreadCheckMsg thread(context);
  running = &thread;
  const std::string stopAt = "Get headers of message 121";
  const auto outcome = qnf::test::RunCheck(loop, thread, account, [&] {
    if (std::find(host.Steps.begin(), host.Steps.end(), stopAt) == host.Steps.end()) return false;
    running->StopCheck();
    return true;
  });
  ASSERT_FALSE(host.Log.empty());
  EXPECT_EQ(host.Log.back(), (LogLine{"Completed", kHeading}));
  // How many copies are stored depends on how far the check gets before it notices the stop, so
  // the count is held between bounds instead of compared with a fixed figure.
  const std::size_t stored = Records().size();
  EXPECT_GE(stored, 2u);
  EXPECT_LT(stored, std::size_t(kMessages / 2));  // the check did not run on to the end
  if (outcome.Succeeded) {
    const LogLine &summary = host.Log[host.Log.size() - 2];
    EXPECT_EQ(summary.Kind, kCount);
    EXPECT_EQ(summary.Text.rfind(std::to_string(stored) + " spam, ", 0), 0u) << summary.Text;
  }

  // Every message is either still on the server or stored here, and each
  // stored one is gone from the server.
  std::set<std::string> storedIds;
  for (const auto &record : Records()) {
    qnf::MailMessage saved;
    ASSERT_TRUE(saved.LoadFromFile(store.MessageFilePath(record.Id)));
    // Taken from the saved file and not from the record, so a copy that is empty or has lost its
    // headers matches no seed and its message shows up as lost.
    storedIds.insert(saved.MsgId);
  }
  auto idOf = [&](std::size_t i) {
    return "<stop-" + std::to_string(i) + (seeds[i].Spam ? "@spam.example>" : "@work.example>");
  };
  // What the server should still hold: all the ham, and the spam that was not reached or was still
  // queued at the stop.
  std::set<std::string> notStored;
  for (std::size_t i = 0; i < seeds.size(); ++i)
    if (!storedIds.count(idOf(i))) notStored.insert(bases[i]);
  const auto remaining = RemainingWhenSettled(notStored);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const bool onServer = remaining.count(bases[i]) > 0;
    const bool kept = storedIds.count(idOf(i)) > 0;
    // Exactly one of the two may be true. Both means a copy was listed without its deletion, and
    // neither means the message is lost.
    EXPECT_TRUE(onServer != kept) << idOf(i) << (onServer ? " is on the server and stored" : " is lost");
  }
}

// The second field is the account's server type as the configuration stores it, "0" for POP3 and
// "1" for IMAP4, and has to agree with the flag after it, which picks the port and the
// expectations.
INSTANTIATE_TEST_SUITE_P(Protocols, DovecotCheckTest,
                         ::testing::Values(Protocol{"Pop3", "0", false}, Protocol{"Imap4", "1", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
