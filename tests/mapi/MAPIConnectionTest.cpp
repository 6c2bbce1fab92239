// MAPIConnection over the real provider on a Maildir, and over the
// recording fake where the exact calls matter.

#include <gtest/gtest.h>

#include <ostream>

#include <thread>

#include "FakeProvider.h"
#include "MaildirFixture.h"
#include "mail/MAPIConnection.h"
#include "platform/message/MailMessage.h"
#include "xml/TalqXML.h"

namespace qnf {
namespace {

// An EMAIL_ACCOUNT element of server type 3.
TalqDocument Account(const char *profile, const char *password) {
  // Attribute values are passed with their own quotes. So "\"\"" makes an attribute that is
  // present and empty, while null leaves it out.
  TalqDocument root(TalqNewRoot());
  TalqElement *account = TalqAppendElement(root.get(), "EMAIL_ACCOUNT", 0, 4);
  TalqAppendAttribute(account, "DESCRIPTION", "\"Local\"", 4);
  TalqAppendAttribute(account, "SERVER_TYPE", "\"3\"", 4);
  if (profile != nullptr) TalqAppendAttribute(account, "MAPI_PROFILE", profile, 4);
  if (password != nullptr) TalqAppendAttribute(account, "PASSWORD", password, 4);
  return root;
}

// The pointer leads into the tree that `root` owns, so the document has to outlive its use. The
// description is looked up without the quotes it was stored with.
TalqElement *AccountOf(const TalqDocument &root) {
  return FindElementByAttribute(root.get(), "EMAIL_ACCOUNT", "DESCRIPTION", "Local");
}

// What Retrieve should give for one message; Body holds the lines without their line ends.
struct Expected {
  const char *Id;
  const char *FromName;
  const char *FromAddress;
  const char *Subject;
  std::vector<std::string> Body;
};

class MAPIConnectionStore : public MaildirFixture {
 protected:
  // A member of the fixture, so the account element stays valid for as long as the connections of
  // a test body.
  TalqDocument Root = Account("\"Local\"", "\"pw\"");
};

TEST_F(MAPIConnectionStore, CheckReadsTheUnreadMessagesAndMarksThemRead) {
  // Listed in the order of the walk. The encoded word in the second subject is handed on undecoded
  // and its folded line is joined, while the quoted-printable body arrives decoded, with its soft
  // break gone.
  const std::vector<Expected> expected = {
      {kFirst, "Alice Example", "alice@example.org", "Lunch on Friday",
       {"Shall we meet at noon?", "Alice"}},
      {kSecond, "Bob \"the builder\" Smith", "bob@example.com",
       "=?iso-8859-1?Q?Gr=FC=DFe?= and a folded line", {"Caf\xE9 au lait, soft break."}},
      {kThird, "Cheap Offers", "offers@spam.example", "WIN NOW", {"Click here to win!"}},
  };
  {
    MAPIConnection connection(AccountOf(Root), QNF_BIN_DIR);
    ASSERT_TRUE(connection.Connect()) << connection.LastError;
    ASSERT_EQ(connection.MessageCount(), 3);
    for (const Expected &e : expected) {
      SCOPED_TRACE(e.Id);
      // MessageCount leaves the walk ahead of the first message, so Next has to come before the
      // first Retrieve.
      connection.Next();
      EXPECT_STREQ(connection.Session.CurrentMessageId, e.Id);
      MailMessage message;
      // RetrieveHeader reports success but fills in nothing, and the size is 0 at this point. A
      // caller cannot pick messages by header or size before retrieving them.
      EXPECT_TRUE(connection.RetrieveHeader(message));
      EXPECT_TRUE(message.Headers.empty());
      EXPECT_EQ(connection.MessageSize(), 0);
      ASSERT_TRUE(connection.Retrieve(message)) << connection.LastError;
      EXPECT_EQ(message.From.Name, e.FromName);
      EXPECT_EQ(message.From.Address, e.FromAddress);
      EXPECT_EQ(message.Subject, e.Subject);
      EXPECT_EQ(message.Body, e.Body);
      EXPECT_EQ(message.ContentType, "text/plain");
      // From here on come the fields that Retrieve leaves at their defaults, among them the date,
      // the message id and the recipients.
      EXPECT_EQ(message.Date, 0.0);
      EXPECT_EQ(message.MsgId, "");
      EXPECT_TRUE(message.Recipients.empty());
      EXPECT_EQ(message.CharSet, "");
      EXPECT_TRUE(message.MessageParts.empty());
      EXPECT_EQ(message.RawBody(), "");
    }
    connection.Next();  // past the end: the third stays current
    EXPECT_STREQ(connection.Session.CurrentMessageId, kThird);
    // Result 16 marks the regular end of the walk.
    EXPECT_EQ(connection.Session.LastResult, 16u);
    connection.Disconnect();
    EXPECT_EQ(connection.Session.SessionHandle, 0u);
  }
  EXPECT_TRUE(Names("new").empty());
  // Retrieve marks a message as read by the S flag in its file name, and a message from "new"
  // moves to "cur" for it. The second carries F as well, and the flags stand in alphabetical
  // order, as Maildir asks.
  EXPECT_EQ(Names("cur"), (std::vector<std::string>{
                              std::string(kFirst) + ":2,S", std::string(kSecond) + ":2,FS",
                              std::string(kRead) + ":2,S", std::string(kThird) + ":2,S"}));

  // A new connection counts unread messages only, so after three retrievals nothing is left.
  MAPIConnection second(AccountOf(Root), QNF_BIN_DIR);
  ASSERT_TRUE(second.Connect());
  EXPECT_EQ(second.MessageCount(), 0);
}

TEST_F(MAPIConnectionStore, ReadMessageIsStoredWithWhatItCarries) {
  MAPIConnection connection(AccountOf(Root), QNF_BIN_DIR);
  ASSERT_TRUE(connection.Connect());
  ASSERT_EQ(connection.MessageCount(), 3);
  connection.Next();
  MailMessage message;
  ASSERT_TRUE(connection.Retrieve(message));
  // The message is put together from the fields that Retrieve filled: headers, a blank line, then
  // each body line with CR LF.
  const std::string saved = message.SaveToString();
  EXPECT_NE(saved.find("Subject: Lunch on Friday\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("alice@example.org"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\n\r\nShall we meet at noon?\r\nAlice\r\n"), std::string::npos) << saved;
}

TEST_F(MAPIConnectionStore, DeleteMovesTheMessageIntoTrash) {
  MAPIConnection connection(AccountOf(Root), QNF_BIN_DIR);
  ASSERT_TRUE(connection.Connect());
  ASSERT_EQ(connection.MessageCount(), 3);
  connection.Next();
  connection.Next();
  MailMessage message;
  // Retrieve comes before Delete, so the file already has its S flag when it moves, which is why
  // the name in the trash ends in "FS".
  ASSERT_TRUE(connection.Retrieve(message));
  ASSERT_TRUE(connection.Delete());
  connection.Next();  // the walk goes on after the deleted message
  EXPECT_STREQ(connection.Session.CurrentMessageId, kThird);
  EXPECT_EQ(Names(".Trash/cur"), std::vector<std::string>{std::string(kSecond) + ":2,FS"});
  // The trash is a full Maildir folder of its own, with all three directories and the marker file
  // "maildirfolder".
  for (const char *sub : {".Trash/new", ".Trash/tmp"})
    EXPECT_TRUE(fs::is_directory(Maildir + "/" + sub)) << sub;
  EXPECT_TRUE(fs::exists(Maildir + "/.Trash/maildirfolder"));
  for (const std::string &name : Names("cur")) EXPECT_EQ(name.find(kSecond), std::string::npos);
  // The content stays the same octet for octet, since the read mark lives in the file name alone.
  EXPECT_EQ(ReadWholeFile(Maildir + "/.Trash/cur/" + kSecond + ":2,FS"),
            ReadWholeFile(std::string(QNF_FIXTURES_MAPI_DIR) + "/quoted-printable.eml"));
  connection.Disconnect();

  MAPIConnection second(AccountOf(Root), QNF_BIN_DIR);
  ASSERT_TRUE(second.Connect());
  // Next passed over the first message without marking it: only Retrieve does that. So two of the
  // three remain.
  EXPECT_EQ(second.MessageCount(), 2) << "the first and the third are still unread";
}

TEST_F(MAPIConnectionStore, DeleteWithoutCurrentMessageFailsQuietly) {
  MAPIConnection connection(AccountOf(Root), QNF_BIN_DIR);
  ASSERT_TRUE(connection.Connect());
  ASSERT_EQ(connection.MessageCount(), 3);
  // Next has not been called, so there is no current message. Delete returns false but leaves
  // LastError empty, so a caller has to look at the result and not at the text.
  EXPECT_FALSE(connection.Delete());
  EXPECT_EQ(connection.LastError, "");
}

TEST_F(MAPIConnectionStore, UnreadableMessage) {
  MAPIConnection connection(AccountOf(Root), QNF_BIN_DIR);
  ASSERT_TRUE(connection.Connect());
  ASSERT_EQ(connection.MessageCount(), 3);
  connection.Next();
  // The message is removed after Next has made it current, so it is the reading that fails and not
  // the walk.
  fs::remove(Maildir + "/new/" + kFirst);  // taken away by another program
  MailMessage message;
  EXPECT_FALSE(connection.Retrieve(message));
  EXPECT_EQ(connection.LastError, "MAPI Getting message failed.");
}

struct ConnectCase {
  const char *Name;
  const char *Profile;   // attribute text as stored, null: absent
  std::string InstallFolder;
  bool Expected;
  const char *ExpectedError;
};
// Gives googletest the case name to print in place of the bytes of the struct.
void PrintTo(const ConnectCase &c, std::ostream *os) { *os << c.Name; }

class MAPIConnectionConnect : public MaildirFixture,
                              public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(MAPIConnectionConnect, Outcome) {
  const ConnectCase &c = GetParam();
  TalqDocument root = Account(c.Profile, "\"pw\"");
  MAPIConnection connection(AccountOf(root), c.InstallFolder);
  EXPECT_EQ(connection.Connect(), c.Expected);
  EXPECT_EQ(connection.LastError, c.ExpectedError);
}

// The install folder decides whether initialization succeeds, and the profile decides the logon
// after it. The last two rows name a good profile and still fail, because they never get as far as
// the logon.
INSTANTIATE_TEST_SUITE_P(
    Cases, MAPIConnectionConnect,
    ::testing::Values(
        ConnectCase{"NamedProfile", "\"Local\"", QNF_BIN_DIR, true, ""},
        // An empty profile would bring the logon dialog: the default one is taken.
        ConnectCase{"EmptyProfileTakesTheDefault", "\"\"", QNF_BIN_DIR, true, ""},
        ConnectCase{"AbsentProfileTakesTheDefault", nullptr, QNF_BIN_DIR, true, ""},
        ConnectCase{"UnknownProfile", "\"Nobody\"", QNF_BIN_DIR, false, "MAPI Logon failed."},
        ConnectCase{"ProfileWithoutMaildir", "\"Other\"", QNF_BIN_DIR, false,
                    "MAPI Logon failed."},
        ConnectCase{"NoProvider", "\"Local\"", QNF_FIXTURES_MAPI_DIR, false,
                    "MAPI Initialization failed."},
        ConnectCase{"ProviderWithoutEveryEntryPoint", "\"Local\"",
                    QNF_FAKE_PROVIDER_INCOMPLETE_DIR, false, "MAPI Initialization failed."}),
    [](const ::testing::TestParamInfo<ConnectCase> &info) {
      // Test names may hold only ASCII letters, digits and underscores and must be unique within
      // the suite, so the Name of a new case has to keep to that.
      return std::string(info.param.Name);
    });

// An empty store is a success with count 0; a failed count is -1, as the next test shows.
TEST_F(MaildirFixture, EmptyStoreCountsZero) {
  for (const char *sub : {"new", "cur"})
    for (const std::string &name : Names(sub)) fs::remove(Maildir + "/" + std::string(sub) + "/" + name);
  TalqDocument root = Account("\"Local\"", "\"pw\"");
  MAPIConnection connection(AccountOf(root), QNF_BIN_DIR);
  ASSERT_TRUE(connection.Connect());
  EXPECT_EQ(connection.MessageCount(), 0);
}

TEST_F(MaildirFixture, StoreGoneAfterLogonFailsTheCount) {
  TalqDocument root = Account("\"Local\"", "\"pw\"");
  MAPIConnection connection(AccountOf(root), QNF_BIN_DIR);
  ASSERT_TRUE(connection.Connect());
  // The session is already open when the directory disappears, so the loss comes to light only
  // when the messages are searched.
  fs::remove_all(Maildir);
  EXPECT_EQ(connection.MessageCount(), -1);
  EXPECT_EQ(connection.LastError, "MAPI Finding messages failed.");
}

// Over the fake: the calls each operation makes.
class MAPIConnectionCalls : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
  // working fake.
  void SetUp() override { ASSERT_TRUE(Fake.Ready()); }
  // Returns the calls logged since the last time and moves `Seen` past them: with 3 seen out of 9,
  // it gives the last 6. Calling it and ignoring the result drops what was logged so far.
  std::vector<std::string> NewCalls() {
    const auto all = Fake.Calls();
    std::vector<std::string> fresh(all.begin() + static_cast<long>(Seen), all.end());
    Seen = all.size();
    return fresh;
  }

  FakeProvider Fake{QNF_FAKE_PROVIDER_DIR};
  TalqDocument Root = Account("\"Work\"", "\"secret\"");
  std::size_t Seen = 0;
};

TEST_F(MAPIConnectionCalls, LostLogonIsRenewedBeforeCounting) {
  MAPIConnection connection(AccountOf(Root), QNF_FAKE_PROVIDER_DIR);
  ASSERT_TRUE(connection.Connect());
  NewCalls();
  // Each value answers one MAPIFindNext. The 3 reports the lost logon: the old session is logged
  // off, a new one is opened and the search starts afresh without a seed. Then two messages are
  // found and 16 ends the walk, so the count is 2.
  Fake.Script("MAPIFindNext", {3, 0, 0, 16});
  EXPECT_EQ(connection.MessageCount(), 2);
  EXPECT_EQ(NewCalls(),
            (std::vector<std::string>{
                "MAPIFindNext session=0x7001 ui=0 type=(null) seed=(null) flags=0x4020 reserved=0",
                "MAPILogoff session=0x7001 ui=0 flags=0x0 reserved=0",
                "MAPILogon ui=0 profile='Work' password=(null) flags=0x43 reserved=0",
                "MAPIFindNext session=0x7002 ui=0 type=(null) seed=(null) flags=0x4020 reserved=0",
                "MAPIFindNext session=0x7002 ui=0 type=(null) seed='id1' flags=0x4020 reserved=0",
                "MAPIFindNext session=0x7002 ui=0 type=(null) seed='id2' flags=0x4020 reserved=0"}));
  // The ids found while counting serve only as seeds. Afterwards no message is current, so the
  // first Next gives the first message.
  EXPECT_STREQ(connection.Session.CurrentMessageId, "");
}

TEST_F(MAPIConnectionCalls, FailedRenewalFailsTheCount) {
  MAPIConnection connection(AccountOf(Root), QNF_FAKE_PROVIDER_DIR);
  ASSERT_TRUE(connection.Connect());
  Fake.Script("MAPIFindNext", {3});
  // Scripted after Connect, so the first logon succeeds and only the renewal fails. With two
  // failures in store, a second attempt would not succeed either.
  Fake.Script("MAPILogon", {3, 3});
  EXPECT_EQ(connection.MessageCount(), -1);
  EXPECT_EQ(connection.LastError, "MAPI Finding messages failed.");
}

TEST_F(MAPIConnectionCalls, OtherEndOfTheWalkFailsTheCount) {
  MAPIConnection connection(AccountOf(Root), QNF_FAKE_PROVIDER_DIR);
  ASSERT_TRUE(connection.Connect());
  // Two messages are found, then the walk ends with 2 instead of 16. The count is -1 and not 2,
  // because a walk broken off may have missed messages.
  Fake.Script("MAPIFindNext", {0, 0, 2});
  EXPECT_EQ(connection.MessageCount(), -1);
  EXPECT_EQ(connection.LastError, "MAPI Finding messages failed.");
}

TEST_F(MAPIConnectionCalls, StopFromAnotherThreadMakesNoCall) {
  MAPIConnection connection(AccountOf(Root), QNF_FAKE_PROVIDER_DIR);
  Fake.Script("MAPIFindNext", {0, 0, 16});
  // The connection is opened on another thread than the one that calls Disconnect below. The join
  // comes first, so the two never use the connection at the same time.
  std::thread worker([&] {
    ASSERT_TRUE(connection.Connect());
    ASSERT_EQ(connection.MessageCount(), 1);
  });
  worker.join();
  NewCalls();
  // Called from a thread that did not connect, Disconnect leaves the session open and makes no
  // provider call, so a check in progress keeps its session.
  connection.Disconnect();  // the stop, from this thread
  EXPECT_TRUE(NewCalls().empty());
  std::thread rest([&] {
    connection.Next();
    MailMessage message;
    ASSERT_TRUE(connection.Retrieve(message));
    EXPECT_EQ(message.Body, (std::vector<std::string>{"line one", "line two"}));
    EXPECT_EQ(message.From.Name, "Fake Sender");
    ASSERT_TRUE(connection.Delete());
  });
  rest.join();
  // Next, Retrieve and Delete together make four provider calls, with no new logon among them.
  EXPECT_EQ(NewCalls().size(), 4u) << "the check goes on undisturbed";
  EXPECT_NE(connection.Session.SessionHandle, 0u);
}

TEST_F(MAPIConnectionCalls, DestructionLogsOff) {
  {
    MAPIConnection connection(AccountOf(Root), QNF_FAKE_PROVIDER_DIR);
    std::thread worker([&] { ASSERT_TRUE(connection.Connect()); });
    worker.join();
    // As in the test above, this call from another thread logs nothing off, so the session is
    // still open when the block ends.
    connection.Disconnect();
    NewCalls();
  }
  // The destructor logs off even though it runs on a thread that did not connect. Otherwise the
  // session would stay open after such a Disconnect.
  EXPECT_EQ(NewCalls(),
            std::vector<std::string>{"MAPILogoff session=0x7001 ui=0 flags=0x0 reserved=0"});
}

}  // namespace
}  // namespace qnf
