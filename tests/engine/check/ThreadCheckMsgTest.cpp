// The account check against an in-memory mailbox whose every step can be
// made to fail: the walk, the log lines and their kinds, the counters, the
// size limit, the server type, the order of deletion and storing, and a
// stop while the worker waits for the server.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "CheckTestSupport.h"
#include "FakeCheckFixture.h"
#include "engine/MessageStore.h"
#include "mail/MailConnection.h"
#include "platform/message/MailMessage.h"

namespace {

using qnf::LogKind;
using qnf::MailConnection;
using qnf::MailMessage;
using qnf::test::CheckTest;
using qnf::test::FakeCheck;
using qnf::test::FakeMailbox;
using qnf::test::LogLine;

const LogKind kHeading = LogKind::Heading, kFailure = LogKind::Failure, kCount = LogKind::Count,
              kPlain = LogKind::Plain;

std::string Mail(const std::string &from, const std::string &subject, const std::string &msgId,
                 const std::string &body = "Hello, see you on Tuesday.\r\n") {
  std::string raw = "From: " + from + "\r\nTo: me@example.org\r\nSubject: " + subject +
                    "\r\nDate: Tue, 02 Jan 2024 10:30:00 +0000\r\n";
  if (!msgId.empty()) raw += "Message-Id: " + msgId + "\r\n";
  return raw + "\r\n" + body;
}

// The three senders cover the rejecting list, the friends list and neither of them, so that a
// message from an unknown sender is shown to stay on the server like a friend's.
TEST_F(CheckTest, WalksTheMailboxAndDeletesOnlyTheSpam) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>"),
                  Mail("Friend <friend@example.com>", "Lunch", "<2@example.com>"),
                  Mail("Colleague <bob@work.example>", "Minutes", "<3@work.example>")};
  const auto outcome = Check();
  EXPECT_TRUE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  EXPECT_EQ(host.Log, Expected({{"3 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"1 spam, 0 skipped, 0 failed.", kCount}}));
  EXPECT_EQ(host.Statuses, (std::vector<std::string>{"Checking Home", "3 Message(s)"}));
  // Two opening steps and four for each message make 14. The header and the size come before the
  // content, which is what lets a known or an oversized message be passed over without fetching
  // it.
  const std::vector<std::string> steps = {
      "Create connection to server", "Get message count",
      "Get headers of message 1",    "Get size info of message 1",
      "Get content of message 1",    "Analyze message 1",
      "Get headers of message 2",    "Get size info of message 2",
      "Get content of message 2",    "Analyze message 2",
      "Get headers of message 3",    "Get size info of message 3",
      "Get content of message 3",    "Analyze message 3"};
  EXPECT_EQ(host.Steps, steps);
  EXPECT_EQ(host.ProgressMax, 3);
  EXPECT_EQ(host.ProgressPosition, 3);
  // The fake records message numbers, which start at 1, not indexes into box.Messages.
  EXPECT_EQ(box.Deleted, (std::vector<int>{1}));

  ASSERT_EQ(host.Stored.size(), 1u);
  EXPECT_EQ(host.Stored[0].From, "Seller <deals@spam.example>");
  EXPECT_EQ(host.Stored[0].To, "me@example.org");
  // The copy's file is named after the id of its record, and nothing else may be left in the
  // folder.
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()),
            (std::vector<std::string>{host.Stored[0].Id + ".eml"}));
  // MS150 gains a row for the stored spam alone, while MS160 gains one for each examined message,
  // ham included.
  EXPECT_EQ(Count("MS150"), 1);
  EXPECT_EQ(Count("MS160"), 3);
  for (const char *id : {"<1@spam.example>", "<2@example.com>", "<3@work.example>"})
    EXPECT_TRUE(store.LookupSeen(id)) << id;
}

// The store lives in the fixture, so what the first check recorded is there for the second one,
// although Check makes a new thread and a new host each time.
TEST_F(CheckTest, ASecondCheckSkipsWhatWasExaminedButNotMessagesWithoutId) {
  box.Messages = {Mail("Colleague <bob@work.example>", "Minutes", "<3@work.example>"),
                  Mail("Colleague <bob@work.example>", "No id", ""),
                  Mail("Friend <friend@example.com>", "Lunch", "<2@example.com>")};
  EXPECT_TRUE(Check().Succeeded);
  EXPECT_EQ(box.ContentCalls, 3);
  // The mailbox, unlike the host, is not renewed by Check, so its counters would otherwise go on
  // from 3.
  box.SizeCalls = box.ContentCalls = 0;
  EXPECT_TRUE(Check().Succeeded);
  EXPECT_EQ(host.Log, Expected({{"3 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"0 spam, 2 skipped, 0 failed.", kCount}}));
  // Only the message without a Message-Id was fetched again.
  EXPECT_EQ(box.SizeCalls, 1);
  EXPECT_EQ(box.ContentCalls, 1);
  // Messages 1 and 3 have a row each. The one without an id has nothing to be remembered by and
  // leaves no row, even after two checks.
  EXPECT_EQ(Count("MS160"), 2);
}

// The member pointer names the fault set of the mailbox to fill, so one test body covers a failing
// header, size and content.
struct StepFault {
  const char *name;
  std::set<int> FakeMailbox::*faults;
  const char *line;
};
void PrintTo(const StepFault &c, std::ostream *os) { *os << c.name; }

class StepFaultTest : public CheckTest, public ::testing::WithParamInterface<StepFault> {};

// The fault is put on the middle message, so that message 3 shows the walk going on after it. A
// failed message is counted, but the account as a whole still succeeds.
TEST_P(StepFaultTest, AFailedStepCountsTheMessageAndGoesOn) {
  box.Messages = {Mail("a <a@work.example>", "one", "<a1@w>"), Mail("b <b@work.example>", "two", "<b2@w>"),
                  Mail("c <c@work.example>", "three", "<c3@w>")};
  (box.*(GetParam().faults)).insert(2);
  EXPECT_TRUE(Check().Succeeded);
  EXPECT_EQ(host.Log, Expected({{"3 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {GetParam().line, kFailure},
                                {"0 spam, 0 skipped, 1 failed.", kCount}}));
  // The failed message is not recorded, so the next check tries it again.
  EXPECT_EQ(Count("MS160"), 2);
}

// The text in brackets is the LastError that the fake connection sets. In the content case it
// reads "connection closed" although the connection still stands, and message 3 is fetched as
// usual.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepFaultTest,
    ::testing::Values(
        StepFault{"Header", &FakeMailbox::HeaderFails, "Message (2) getting header failed.[header refused]"},
        StepFault{"Size", &FakeMailbox::SizeFails, "Message (2) getting size failed.[size refused]"},
        StepFault{"Content", &FakeMailbox::ContentFails, "Message (2) getting mail failed.[connection closed]"}),
    [](const auto &info) { return std::string(info.param.name); });

// The limit is the text of the option, in units of 1024 octets, while the size is in octets.
// hasOption tells an absent attribute from one that is present but empty.
struct LimitCase {
  const char *name;
  bool hasOption;
  std::string limit;
  std::int64_t size;
  bool skipped;
};
void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }

class SizeLimitTest : public CheckTest, public ::testing::WithParamInterface<LimitCase> {};

// The size comes from box.Sizes and not from the text of the message, so sizes up to a tebibyte
// can be tried with a short mail.
TEST_P(SizeLimitTest, SkipsOnlyMessagesAboveTheLimit) {
  const LimitCase &c = GetParam();
  if (c.hasOption) config.SetOption("OPTIONS", "SIZE_LIMIT", c.limit);
  box.Messages = {Mail("a <a@work.example>", "big", "<big@w>")};
  box.Sizes[1] = c.size;
  EXPECT_TRUE(Check().Succeeded);
  // Index 4 is the summary: it follows the empty line, the heading, the message count and
  // "Analyzing messages...".
  EXPECT_EQ(host.Log[4].Text, c.skipped ? "0 spam, 1 skipped, 0 failed." : "0 spam, 0 skipped, 0 failed.");
  // A skipped message must not be fetched at all, or the limit would save no traffic.
  EXPECT_EQ(box.ContentCalls, c.skipped ? 0 : 1);
}

// A limit of 100 allows 102400 octets and skips 102401. A size of 2 to the 32nd would become 0 if
// cut to 32 bits and slip through; likewise 2147483647 times 1024 needs 64 bits, or it would wrap
// to -1024. Absent, empty, zero and negative values mean no limit. "5x" and " 5" also mean none:
// read as 5 they would allow 5120 octets and skip the 6144 given here.
INSTANTIATE_TEST_SUITE_P(
    Limits, SizeLimitTest,
    ::testing::Values(LimitCase{"AtTheLimit", true, "100", 100 * 1024, false},
                      LimitCase{"OneOctetMore", true, "100", 100 * 1024 + 1, true},
                      LimitCase{"Beyond32Bits", true, "100", std::int64_t(1) << 32, true},
                      LimitCase{"LargestLimit", true, "2147483647", std::int64_t(2147483647) * 1024, false},
                      LimitCase{"Absent", false, "", std::int64_t(1) << 40, false},
                      LimitCase{"Empty", true, "", std::int64_t(1) << 40, false},
                      LimitCase{"Zero", true, "0", std::int64_t(1) << 40, false},
                      LimitCase{"Negative", true, "-5", std::int64_t(1) << 40, false},
                      LimitCase{"TrailingLetters", true, "5x", 6 * 1024, false},
                      LimitCase{"Blank", true, " 5", 6 * 1024, false},
                      LimitCase{"TooLarge", true, "99999999999", 6 * 1024, false}),
    [](const auto &info) { return std::string(info.param.name); });

// startLines separates two kinds of bad type: a number that names no known server ends the account
// after its start lines, while text that is not a valid number ends it before them.
struct TypeCase {
  const char *name;
  std::string type;
  bool startLines;
};
void PrintTo(const TypeCase &c, std::ostream *os) { *os << c.name; }

class ServerTypeTest : public CheckTest, public ::testing::WithParamInterface<TypeCase> {};

// Replaces the fixture's account with one of the given type; "Home" stays in the configuration but
// is not checked. The message in the mailbox must not be reached, so no count line appears in the
// log.
TEST_P(ServerTypeTest, AnUnknownTypeEndsTheAccountAsFailed) {
  account = config.AddAccount("Odd", GetParam().type, "", "", "", "", "me@example.org");
  box.Messages = {Mail("a <a@work.example>", "one", "<a1@w>")};
  const auto outcome = Check();
  EXPECT_FALSE(outcome.Succeeded);
  std::vector<LogLine> lines;
  // Expected cannot be used here, since it always puts in the start lines, and those of the
  // account "Home".
  if (GetParam().startLines) lines = {{"", kPlain}, {"Check account Odd", kHeading}};
  lines.push_back({"Completed", kHeading});
  EXPECT_EQ(host.Log, lines);
  // An unknown number is an ordinary failure, whereas unreadable text ends the body with an
  // exception.
  EXPECT_EQ(outcome.Fatal, !GetParam().startLines);
}

// The unreadable texts are ones that a lenient parser would take for a valid type: "0x" and " 0"
// read as 0, the type of the "Home" account, and 4294967296 becomes 0 when cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(Types, ServerTypeTest,
                         ::testing::Values(TypeCase{"Five", "5", true}, TypeCase{"Minus", "-1", true},
                                           TypeCase{"NotANumber", "pop", false},
                                           TypeCase{"TrailingLetter", "0x", false},
                                           TypeCase{"Hex", "0x1", false},
                                           TypeCase{"Blank", " 0", false},
                                           TypeCase{"Empty", "", false},
                                           TypeCase{"Overflow", "4294967296", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Three ways to end before the walk. The mailbox keeps its flags between checks, so each fault is
// cleared before the next is tried, while the log starts anew with every Check.
TEST_F(CheckTest, ConnectCountAndEmptyMailboxEndWithoutSummary) {
  box.ConnectFails = true;
  EXPECT_FALSE(Check().Succeeded);
  EXPECT_EQ(host.Log, Expected({{"Connection refused", kFailure}}));

  box.ConnectFails = false;
  box.CountFails = true;
  EXPECT_FALSE(Check().Succeeded);
  EXPECT_EQ(host.Log, Expected({{"-ERR mailbox locked", kFailure}}));

  box.CountFails = false;
  // An empty mailbox does not count as a success, yet it is no exception either, and it logs its
  // count as a normal line.
  const auto outcome = Check();
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  EXPECT_EQ(host.Log, Expected({{"0 Message(s)", kCount}}));
  // Still the recorder's initial value: the progress bar is not set up when there is nothing to
  // walk through.
  EXPECT_EQ(host.ProgressMax, -1);
}

// Here the server plainly refuses, so the message is known to be still there and a copy would make
// it appear twice.
TEST_F(CheckTest, AFailedDeletionStoresNothingAndTheMessageStaysExamined) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>")};
  box.Deleting = FakeMailbox::DeleteMode::Fail;
  EXPECT_TRUE(Check().Succeeded);
  // The refused message is told in a failure line of its own, but the summary counts it neither as
  // spam nor as failed.
  EXPECT_EQ(host.Log, Expected({{"1 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"1 Message deleting failed", kFailure},
                                {"0 spam, 0 skipped, 0 failed.", kCount}}));
  EXPECT_TRUE(host.Stored.empty());
  // No file may stay behind, not even one written ahead of the deletion.
  EXPECT_TRUE(qnf::test::FolderEntries(store.MessageFolder()).empty());
  EXPECT_EQ(Count("MS150"), 0);
  // Having been recorded as examined, the message will be skipped by the next check, although it
  // is still on the server.
  EXPECT_TRUE(store.LookupSeen("<1@spam.example>"));
}

TEST_F(CheckTest, ADeletionThatBreaksOffEndsTheAccountAndKeepsTheMessage) {
  // The server may have taken the deletion before the error: the copy is
  // kept and listed, so the message cannot be lost.
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>"),
                  Mail("Seller <deals@spam.example>", "Offer 2", "<2@spam.example>")};
  // Unlike Fail, where the answer is a clear no, an exception leaves open whether the deletion
  // took place.
  box.Deleting = FakeMailbox::DeleteMode::Throw;
  const auto outcome = Check();
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_TRUE(outcome.Fatal);
  EXPECT_EQ(host.Log, Expected({{"2 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"Message (1) deleting failed.[-ERR no such message]", kFailure}}));
  // The first spam alone is stored, because the account ends there.
  ASSERT_EQ(host.Stored.size(), 1u);
  EXPECT_EQ(host.Stored[0].Subject, "Offer");
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()),
            (std::vector<std::string>{host.Stored[0].Id + ".eml"}));
  EXPECT_EQ(Count("MS150"), 1);
  // The second message is not even fetched after the deletion broke off.
  EXPECT_EQ(box.ContentCalls, 1);
}

// Shows the order of the two steps: the copy must be written before the server is asked to delete,
// or a full or locked disk would cost the user the message.
TEST_F(CheckTest, AStoreThatCannotBeWrittenDeletesNothing) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>")};
  qnf::test::MakeUnwritable(store.MessageFolder());
  const auto outcome = Check();
  // Restored before the assertions, since a failing ASSERT leaves the test at once and the folder
  // would stay unwritable.
  qnf::test::MakeWritable(store.MessageFolder());
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_TRUE(outcome.Fatal);
  // Four opening lines, the failure and "Completed"; the size is asserted first because the lines
  // below use fixed indexes.
  ASSERT_EQ(host.Log.size(), 6u);
  EXPECT_EQ(host.Log[4].Kind, kFailure);
  // Searching backwards from position 0 is a test for a prefix. The rest of the text is left out
  // of the comparison because the data folder varies.
  EXPECT_EQ(host.Log[4].Text.rfind("Message (1) storing failed.[Cannot write the message file ", 0), 0u)
      << host.Log[4].Text;
  EXPECT_EQ(host.Log[5], (LogLine{"Completed", kHeading}));
  EXPECT_TRUE(box.Deleted.empty());
  EXPECT_EQ(Count("MS150"), 0);
}

// The table is dropped directly through SQLite, behind the store's back, after the fixture has
// created it. Without the lookup the check cannot tell what it has already examined, so this ends
// the whole account instead of counting one failed message.
TEST_F(CheckTest, ASeenTableThatFailsEndsTheAccount) {
  box.Messages = {Mail("a <a@work.example>", "one", "<a1@w>")};
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open((folder.Path() + "/" + qnf::Table::kDatabaseFileName).c_str(), &db),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE MS160", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const auto outcome = Check();
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_TRUE(outcome.Fatal);
  EXPECT_EQ(host.Log, Expected({{"1 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"Message (1) looking up its Message-Id failed.[Table MS160: does "
                                 "not exist]",
                                 kFailure}}));
  // The failed lookup concerned MS160, yet the store's table must end up closed and named MS150,
  // so that later users of the store do not find it open or set to another table.
  EXPECT_FALSE(store.DbTable().Active());
  EXPECT_EQ(store.DbTable().TableName(), "MS150");
}

// The listing keeps what the sender wrote, an empty subject, while the saved file carries the
// replacement text in its Subject header.
TEST_F(CheckTest, AnEmptySubjectIsClassifiedAsNoSubjectAndStoredEmpty) {
  box.Messages = {Mail("Seller <deals@spam.example>", "", "<1@spam.example>")};
  EXPECT_TRUE(Check().Succeeded);
  ASSERT_EQ(host.Stored.size(), 1u);
  EXPECT_EQ(host.Stored[0].Subject, "");
  MailMessage stored;
  ASSERT_TRUE(stored.LoadFromFile(store.MessageFilePath(host.Stored[0].Id)));
  EXPECT_EQ(stored.HeaderValue("Subject"), "no subject");
}

// A stop while the worker waits for the server: the step the stop broke is
// no failure. One plain line says where the check stopped, the summary
// counts nothing as failed, and the message is examined again next time; a
// real failure before the stop is still told.
struct StopCase {
  const char *Name;
  // Messages whose header is refused before the stop comes, as a real failure.
  std::set<int> HeaderFails;
  std::vector<LogLine> Lines;  // between the count lines and "Completed"
  // Its length is also the number of copies expected in the store.
  std::vector<int> Deleted;
};
void PrintTo(const StopCase &c, std::ostream *os) { *os << c.Name; }

class StopTest : public CheckTest, public ::testing::WithParamInterface<StopCase> {};

// The worker blocks in the Retrieve of message 2 until a Disconnect releases it, and the stop is
// given on the interface thread once that block is seen. Retrieve then fails with "connection
// closed", a text that must not reach the log, because the stop caused it.
TEST_P(StopTest, AStopWhileWaitingForTheServerEndsTheLoopWithTheSummary) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>"),
                  Mail("a <a@work.example>", "two", "<a2@w>"),
                  Mail("b <b@work.example>", "three", "<b3@w>")};
  box.HeaderFails = GetParam().HeaderFails;
  box.BlockContentOf = 2;
  const auto outcome = CheckStoppedAtTheBlock();
  // A stopped check counts as succeeded; Stopped is what tells it from a complete one.
  EXPECT_TRUE(outcome.Succeeded);
  EXPECT_TRUE(outcome.Stopped);
  std::vector<LogLine> lines = {{"3 Message(s)", kCount}, {"Analyzing messages...", kPlain}};
  lines.insert(lines.end(), GetParam().Lines.begin(), GetParam().Lines.end());
  EXPECT_EQ(host.Log, Expected(lines));
  EXPECT_EQ(box.Deleted, GetParam().Deleted);
  EXPECT_EQ(host.Stored.size(), GetParam().Deleted.size());
  // The contents of messages 1 and 2 are asked for, or that of 2 alone when the header of 1 was
  // refused. Message 3 would raise either count by one.
  EXPECT_EQ(box.ContentCalls, GetParam().HeaderFails.empty() ? 2 : 1);  // no further message
  // Message 2 was not dealt with: it is examined again next time.
  EXPECT_FALSE(store.LookupSeen("<a2@w>"));
  // Message 1 is remembered when it was dealt with before the stop; with its header refused it is
  // not, and comes up again.
  EXPECT_EQ(store.LookupSeen("<1@spam.example>"), GetParam().HeaderFails.empty());
}

// In the first case the spam deleted before the stop stays counted and stored. In the second the
// failure of message 1 is still logged and counted, while message 2, where the stop came, adds
// nothing to the failed ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopTest,
    ::testing::Values(StopCase{"AfterASpam",
                               {},
                               {{"The check was stopped at message (2).", kPlain},
                                {"1 spam, 0 skipped, 0 failed.", kCount}},
                               {1}},
                      StopCase{"AfterARealFailure",
                               {1},
                               {{"Message (1) getting header failed.[header refused]", kFailure},
                                {"The check was stopped at message (2).", kPlain},
                                {"0 spam, 0 skipped, 1 failed.", kCount}},
                               {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// What is only shown is posted; the thread's run ends only after the
// interface thread has run all of it, so nothing queued for the host is
// left behind once the thread is finished, even with no notification that
// would have waited for the interface thread.
TEST_F(CheckTest, NothingShownIsLeftQueuedOnceTheThreadHasFinished) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>"),
                  Mail("a <a@work.example>", "two", "<a2@w>")};
  qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), ""};
  // Driven by hand instead of through RunCheck, because the terminate handler set there would
  // itself wait for the interface thread and hide lines left in the queue.
  FakeCheck thread(context, box);
  thread.AccountElement = account;
  thread.Start();
  // The loop has to be turned while waiting, as the worker does not finish before its queued calls
  // have run here.
  ASSERT_TRUE(loop.RunUntil([&] { return thread.Finished(); }, std::chrono::seconds(60)));
  thread.WaitFor();
  // Zero means that no call was still waiting when the thread reported its end.
  EXPECT_EQ(loop.ProcessPending(), 0u);
  ASSERT_FALSE(host.Log.empty());
  // The log ends with the summary and not with "Completed", since nothing calls FinishCheck in
  // this test.
  EXPECT_EQ(host.Log.back(), (LogLine{"1 spam, 0 skipped, 0 failed.", kCount}));
  EXPECT_EQ(host.ProgressPosition, 2);
  EXPECT_EQ(host.Steps.back(), "Analyze message 2");
}

// The thread is never started, so its body cannot have ended, and FinishCheck must refuse with a
// logic_error. RunCheck meets this condition by calling it from the terminate handler.
TEST_F(CheckTest, FinishCheckWaitsForTheEndOfTheBody) {
  qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), ""};
  FakeCheck thread(context, box);
  EXPECT_THROW(thread.FinishCheck(), std::logic_error);
}

}  // namespace
