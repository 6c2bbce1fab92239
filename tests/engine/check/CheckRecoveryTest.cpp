// Checks that end early without losing or hiding a message: deletions the
// server never confirmed, a connection lost in the middle of a mailbox, a
// copy or a record that cannot be written, an account whose port no
// connection can be made to, and one whose password could not be decrypted.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "FakeCheckFixture.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "config/PasswordVault.h"
#include "config/SealedPassword.h"
#include "support/ScriptedServer.h"

namespace {

using qnf::test::CheckTest;
using qnf::test::LogLine;

const qnf::LogKind kFailure = qnf::LogKind::Failure, kCount = qnf::LogKind::Count,
                   kPlain = qnf::LogKind::Plain;

// Builds a whole raw message: headers, an empty line, one line of body, all with CRLF. The
// sender's domain sets its fate in these tests: spam.example is deleted, work.example stays.
// `msgId` is passed with its angle brackets, the same text that `LookupSeen` is asked for later.
std::string Mail(const std::string &from, const std::string &subject, const std::string &msgId) {
  return "From: " + from + "\r\nTo: me@example.org\r\nSubject: " + subject +
         "\r\nDate: Tue, 02 Jan 2024 10:30:00 +0000\r\nMessage-Id: " + msgId +
         "\r\n\r\nHello, see you on Tuesday.\r\n";
}

// The red line word for word, so a change of its wording in the check has to be made here too.
// `count` is the number of deletions asked for, not the size of the mailbox: two spams among three
// messages give 2.
std::string Unconfirmed(int count) {
  return "The server did not confirm the deletion of " + std::to_string(count) +
         " message(s); they stay listed and are examined again at the next check.";
}

// Adds to the fixture a way to break the store while it is open.
class CheckRecoveryTest : public CheckTest {
 protected:
  // Works through a second connection to the database file, so the table vanishes underneath the
  // store that the test holds open. `store.CreateTables()` brings it back, without its rows. A
  // failing ASSERT leaves just this helper; the calling test runs on, marked as failed.
  void DropTable(const char *name) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Path() + "/" + qnf::Table::kDatabaseFileName).c_str(), &db),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, (std::string("DROP TABLE ") + name).c_str(), nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
};

TEST_F(CheckRecoveryTest, UnconfirmedDeletionsFailTheAccountAndAreExaminedAgainOnce) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>"),
                  Mail("Colleague <bob@work.example>", "Minutes", "<2@work.example>"),
                  Mail("Seller <deals@spam.example>", "Offer 2", "<3@spam.example>")};
  // Both deletions are still asked for; it is the final confirmation that fails. So the rows and
  // copies exist by then, and the red line counts 2.
  box.CommitFails = true;
  const auto first = Check();
  EXPECT_FALSE(first.Succeeded);
  EXPECT_FALSE(first.Fatal);
  EXPECT_EQ(host.Log, Expected({{"3 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {Unconfirmed(2), kFailure}}));
  EXPECT_EQ(host.Stored.size(), 2u);  // listed: the messages may be gone
  EXPECT_EQ(Count("MS150"), 2);

  // The next check looks at both again and deletes them, listing neither
  // a second time.
  box.CommitFails = false;
  // Emptied so that the comparison below sees the second check's deletions alone.
  box.Deleted.clear();
  const auto second = Check();
  EXPECT_TRUE(second.Succeeded);
  // The colleague's message was examined in the first check and is skipped now, although that
  // check failed as a whole. The two spams were not confirmed, so they count as spam again: 2 + 1
  // + 0 makes the 3 messages.
  EXPECT_EQ(host.Log, Expected({{"3 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"2 spam, 1 skipped, 0 failed.", kCount}}));
  EXPECT_EQ(box.Deleted, (std::vector<int>{1, 3}));
  EXPECT_TRUE(host.Stored.empty());
  EXPECT_EQ(Count("MS150"), 2);
  // Still one copy for each spam: examining them again left no further files behind.
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()).size(), 2u);

  // Confirmed now: the third check skips everything.
  box.Deleted.clear();
  EXPECT_TRUE(Check().Succeeded);
  // The fake mailbox goes on reporting 3 messages after a confirmed deletion, so this check meets
  // the same Message-Ids again. All three now count as examined, and nothing may be deleted.
  EXPECT_EQ(host.Log, Expected({{"3 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"0 spam, 3 skipped, 0 failed.", kCount}}));
  EXPECT_TRUE(box.Deleted.empty());
}

TEST_F(CheckRecoveryTest, ALostConnectionEndsTheAccountWithOneLine) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>"),
                  Mail("a <a@work.example>", "two", "<2@work.example>"),
                  Mail("b <b@work.example>", "three", "<3@work.example>"),
                  Mail("c <c@work.example>", "four", "<4@work.example>")};
  // Message 1 is spam and its deletion has been asked for when the connection goes at message 2.
  // That gives two red lines, one for the broken step and one for the deletion left open, and no
  // summary line.
  box.LoseConnectionAt = 2;
  const auto outcome = Check();
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  EXPECT_EQ(host.Log,
            Expected({{"4 Message(s)", kCount},
                      {"Analyzing messages...", kPlain},
                      {"Message (2) getting header failed.[Connection closed by the server.] The "
                       "connection to the server is lost; the other messages were not checked.",
                       kFailure},
                      {Unconfirmed(1), kFailure}}));
  // The last step announced belongs to message 2, which shows that 3 and 4 were not begun.
  EXPECT_EQ(host.Steps.back(), "Get headers of message 2");
  // The spam's deletion was never confirmed, so it does not count as
  // examined; what is put in order before the next check releases it.
  EXPECT_FALSE(store.LookupSeen("<1@spam.example>"));
  // Asserted first, since the lines below index entry 0. The entry goes from `kDeleting`, where
  // the outcome is open, to `kReleased`, and neither state makes the message count as examined.
  ASSERT_EQ(store.Journal().All().size(), 1u);
  EXPECT_EQ(store.Journal().All()[0].State, qnf::DeletionJournal::kDeleting);
  store.Reconcile(nullptr);
  EXPECT_EQ(store.Journal().All()[0].State, qnf::DeletionJournal::kReleased);
  EXPECT_FALSE(store.LookupSeen("<1@spam.example>"));
}

TEST_F(CheckRecoveryTest, AFailureOfOneMessageOnALiveConnectionSkipsJustThatMessage) {
  box.Messages = {Mail("a <a@work.example>", "one", "<1@work.example>"),
                  Mail("b <b@work.example>", "two", "<2@work.example>")};
  // The reason in the red line mentions a closed connection, yet the check must go on to message 2
  // and its summary. Message 2 is clean and newly examined, so it appears in none of the three
  // figures.
  box.ContentFails = {1};
  EXPECT_TRUE(Check().Succeeded);
  EXPECT_EQ(host.Log, Expected({{"2 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"Message (1) getting mail failed.[connection closed]", kFailure},
                                {"0 spam, 0 skipped, 1 failed.", kCount}}));
}

TEST_F(CheckRecoveryTest, AMessageWhoseCopyCannotBeWrittenIsExaminedAgain) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>")};
  qnf::test::MakeUnwritable(store.MessageFolder());
  const auto first = Check();
  // Made writable again before the second check, which needs to write the copy.
  qnf::test::MakeWritable(store.MessageFolder());
  // A copy that cannot be kept is fatal, unlike the lost connection above. Nothing was deleted
  // either, because the copy has to exist before the deletion is asked for.
  EXPECT_TRUE(first.Fatal);
  EXPECT_TRUE(box.Deleted.empty());
  EXPECT_FALSE(store.LookupSeen("<1@spam.example>"));

  EXPECT_TRUE(Check().Succeeded);
  EXPECT_EQ(box.Deleted, (std::vector<int>{1}));
  EXPECT_EQ(host.Stored.size(), 1u);
  EXPECT_EQ(Count("MS150"), 1);
}

TEST_F(CheckRecoveryTest, ARecordThatCannotBeAppendedIsReportedAndListedBeforeTheNextCheck) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>")};
  // The copy can still be written and the deletion still goes out; what fails is the row that
  // would list the message.
  DropTable("MS150");
  const auto first = Check();
  EXPECT_FALSE(first.Succeeded);
  EXPECT_TRUE(first.Fatal);
  ASSERT_EQ(host.Log.size(), 6u);
  EXPECT_EQ(host.Log[4].Kind, kFailure);
  // `rfind` with position 0 tests for a prefix, so the rest of the store's reason may vary.
  EXPECT_EQ(host.Log[4].Text.rfind("Message (1) storing failed.[Table MS150", 0), 0u)
      << host.Log[4].Text;
  EXPECT_EQ(box.Deleted, (std::vector<int>{1}));
  const std::vector<std::string> files = qnf::test::FolderEntries(store.MessageFolder());
  // This file is what the recovery has to turn into a row; if it were removed along with the
  // failed record, the message would be lost.
  ASSERT_EQ(files.size(), 1u);

  store.CreateTables();  // the table is back (room on the disk again)
  box.Deleted.clear();
  EXPECT_TRUE(Check().Succeeded);
  // The recovery is logged ahead of the message count. The mailbox still holds the message, so it
  // is also counted and deleted as spam, but the recovered row already lists it and no second one
  // is added.
  EXPECT_EQ(host.Log, Expected({{"1 intercepted message(s) recovered from an interrupted check.",
                                 kCount},
                                {"1 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"1 spam, 0 skipped, 0 failed.", kCount}}));
  ASSERT_EQ(host.Stored.size(), 1u);  // the recovered row, once
  // The row's Id is the file name without ".eml", which ties the recovered row to the copy the
  // first check left.
  EXPECT_EQ(host.Stored[0].Id + ".eml", files[0]);
  EXPECT_EQ(host.Stored[0].To, "me@example.org");
  EXPECT_EQ(Count("MS150"), 1);
  EXPECT_EQ(qnf::test::FolderEntries(store.MessageFolder()), files);
}

// The server confirmed the deletion, and the store cannot record that:
// the account fails with a line that says so, and the next check lists the
// message once.
TEST_F(CheckRecoveryTest, AConfirmationTheStoreCannotRecordFailsTheAccountAndLosesNothing) {
  box.Messages = {Mail("Seller <deals@spam.example>", "Offer", "<1@spam.example>")};
  // Dropped at the moment of the commit, not earlier: the steps before it need the table, and the
  // failure has to fall on recording the confirmation.
  box.OnCommit = [this] { DropTable("MS160"); };
  const auto first = Check();
  EXPECT_FALSE(first.Succeeded);
  EXPECT_FALSE(first.Fatal);
  EXPECT_EQ(host.Log, Expected({{"1 Message(s)", kCount},
                                {"Analyzing messages...", kPlain},
                                {"The message store could not record the deletions the server "
                                 "confirmed.[Table MS160: does not exist]",
                                 kFailure}}));
  // The row was already listed before the commit, so the failure after it does not hide the
  // message.
  ASSERT_EQ(host.Stored.size(), 1u);

  store.CreateTables();
  // Left in place, the hook would drop the table again at the second commit.
  box.OnCommit = nullptr;
  box.Deleted.clear();
  EXPECT_TRUE(Check().Succeeded);
  EXPECT_EQ(box.Deleted, (std::vector<int>{1}));  // still there: deleted again
  EXPECT_TRUE(host.Stored.empty());               // with the copy listed before
  EXPECT_EQ(Count("MS150"), 1);
  EXPECT_TRUE(store.Journal().All().empty());
  EXPECT_TRUE(store.LookupSeen("<1@spam.example>"));
}

// The port is text, as the account stores it, so that values which are no number can be tried.
struct BadPort {
  const char *Name;
  const char *ServerType;
  const char *Port;
};
// GoogleTest finds this by its name and prints the case by it instead of dumping the bytes of the
// struct.
void PrintTo(const BadPort &b, std::ostream *os) { *os << b.Name; }

// `WithParamInterface` rather than `TestWithParam`, because the fixture is already a `Test` and a
// second such base would be ambiguous.
class BadPortTest : public CheckRecoveryTest, public ::testing::WithParamInterface<BadPort> {};

TEST_P(BadPortTest, ARedLineNamesThePortAndNothingIsConnected) {
  const BadPort &bad = GetParam();
  TalqElement *odd = config.AddAccount("Home", bad.ServerType, "127.0.0.1", bad.Port, "u", "p",
                                       "me@example.org");
  qnf::CheckContext context{&loop, &host, &store, config.Root(), folder.Path(), ""};
  qnf::ThreadCheckMsg thread(context);
  const auto outcome = qnf::test::RunCheck(loop, thread, odd);
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  // This is the only line between the opening and closing ones: no message count appears, since
  // the check ends before it has a connection.
  EXPECT_EQ(host.Log,
            Expected({{"'" + std::string(bad.Port) + "' is not a valid port number", kFailure}}));
}

// One value above 65535, one of letters, one empty and one negative, spread over both server
// types. The empty one is logged as '' in the red line.
INSTANTIATE_TEST_SUITE_P(Ports, BadPortTest,
                         ::testing::Values(BadPort{"Pop3TooLarge", "0", "70000"},
                                           BadPort{"Pop3Letters", "0", "pop3"},
                                           BadPort{"Imap4Empty", "1", ""},
                                           BadPort{"Imap4Negative", "1", "-143"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// The account as the program starts with it when its key file is gone: a
// red line says that the password must be entered again, and no server is
// as much as connected to, so no login is tried with any password.
class SealedPasswordTest : public CheckRecoveryTest, public ::testing::WithParamInterface<int> {};

TEST_P(SealedPasswordTest, ARedLineAsksForThePasswordAndNothingIsConnected) {
  // Greets as POP3 and as IMAP4, so a check that did connect would find a server there and
  // `Connected()` would tell.
  qnf::test::ScriptedServer server({"S: +OK ready", "S: * OK ready"});
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  qnf::test::TempDir data{"qnf-sealed-data"}, settings{"qnf-sealed-settings"};
  {
    // The block ends this configuration before the key file goes, so `started` below has nothing
    // but the saved files to read from.
    qnf::Configuration written(data.Path(), settings.Path());
    qnf::LoadConfiguration(written);
    qnf::EmailAccount values;
    values.Description = "Home";
    values.Address = "me@example.org";
    values.ServerType = GetParam();
    values.IncomingServer = server.Host();
    values.ServerPort = std::to_string(server.Port());
    values.AccountName = "user";
    values.Password = "secret";
    values.HasMapiProfile = true;
    values.MapiProfile = "Default";
    qnf::PutEmailAccount(written, values);
    ASSERT_TRUE(qnf::SaveConfiguration(written));
  }
  // The result 0 also proves that a key file was there; without one the test would not show what
  // its loss does.
  ASSERT_EQ(std::remove((settings.Path() + "/" + qnf::PasswordVault::kKeyFileName).c_str()), 0);
  qnf::Configuration started(data.Path(), settings.Path());
  qnf::LoadConfiguration(started);
  TalqElement *home = qnf::FindEmailAccount(started, "Home");
  // Makes sure the loaded account really is in the state under test before the check runs.
  ASSERT_TRUE(qnf::PasswordMustBeEnteredAgain(GetAttributeText(home, "PASSWORD")));

  qnf::CheckContext context{&loop, &host, &store, started.ConfigRoot, folder.Path(), folder.Path()};
  qnf::ThreadCheckMsg thread(context);
  const auto outcome = qnf::test::RunCheck(loop, thread, home);
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_FALSE(outcome.Fatal);
  // The same single line for all four server types, so the password is looked at before anything
  // particular to a type is done.
  EXPECT_EQ(host.Log, Expected({{qnf::kAccountPasswordLost, kFailure}}));
  EXPECT_FALSE(server.Connected());
}

// Indexed by the server type, so the order must follow the numbers 0 to 3, and a new value in the
// list below needs a name here.
const char *const kServerTypeNames[] = {"Pop3", "Imap4", "Gateway", "Mapi"};

INSTANTIATE_TEST_SUITE_P(ServerTypes, SealedPasswordTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto &info) { return std::string(kServerTypeNames[info.param]); });

}  // namespace
