// The provider library through its exported entry points, as any Simple
// MAPI caller reaches it: profiles, logon rules, the walk, reading and
// deleting, message parsing, and broken stores.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

#include <cstring>

#include "MaildirFixture.h"
#include "mail/MapiProfileNames.h"
#include "mapi/SimpleMapi.h"

namespace qnf {
namespace {

using namespace mapi;

class Provider {
 public:
  Provider() {
    Library = dlopen((std::string(QNF_BIN_DIR) + "/" + kProviderFileName).c_str(),
                     RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr) return;
    Logon = reinterpret_cast<MapiLogonFn>(dlsym(Library, kLogonName));
    Logoff = reinterpret_cast<MapiLogoffFn>(dlsym(Library, kLogoffName));
    FindNext = reinterpret_cast<MapiFindNextFn>(dlsym(Library, kFindNextName));
    ReadMail = reinterpret_cast<MapiReadMailFn>(dlsym(Library, kReadMailName));
    FreeBuffer = reinterpret_cast<MapiFreeBufferFn>(dlsym(Library, kFreeBufferName));
    DeleteMail = reinterpret_cast<MapiDeleteMailFn>(dlsym(Library, kDeleteMailName));
  }
  ~Provider() {
    if (Library != nullptr) dlclose(Library);
  }
  bool Ready() const {
    return Logon && Logoff && FindNext && ReadMail && FreeBuffer && DeleteMail;
  }

  void *Library = nullptr;
  MapiLogonFn Logon = nullptr;
  MapiLogoffFn Logoff = nullptr;
  MapiFindNextFn FindNext = nullptr;
  MapiReadMailFn ReadMail = nullptr;
  MapiFreeBufferFn FreeBuffer = nullptr;
  MapiDeleteMailFn DeleteMail = nullptr;
};

class ProviderTest : public MaildirFixture {
 protected:
  void SetUp() override {
    MaildirFixture::SetUp();
    ASSERT_TRUE(P.Ready()) << dlerror();
  }
  MapiSessionHandle Open(const char *profile = "Local") {
    MapiSessionHandle session = 0;
    EXPECT_EQ(P.Logon(0, profile, "", MAPI_NEW_SESSION, 0, &session), SUCCESS_SUCCESS);
    return session;
  }
  // Every identifier of a walk from the start.
  std::vector<std::string> Walk(MapiSessionHandle session, MapiFlags flags) {
    std::vector<std::string> ids;
    char id[kLongMessageIdSize] = {};
    while (P.FindNext(session, 0, nullptr, id, flags, 0, id) == SUCCESS_SUCCESS) ids.push_back(id);
    return ids;
  }

  Provider P;
};

struct ProfileLogonCase {
  const char *Name;
  const char *Profiles;   // file text; "@" stands for the Maildir's path
  const char *Profile;
  MapiFlags Flags;
  MapiResult Expected;
};
void PrintTo(const ProfileLogonCase &c, std::ostream *os) { *os << c.Name; }

class ProviderLogon : public ProviderTest, public ::testing::WithParamInterface<ProfileLogonCase> {};

TEST_P(ProviderLogon, Result) {
  const ProfileLogonCase &c = GetParam();
  std::string text = c.Profiles;
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, Maildir);
  WriteProfiles(text);
  MapiSessionHandle session = 12345;
  EXPECT_EQ(P.Logon(0, c.Profile, "any password", c.Flags, 0, &session), c.Expected);
  if (c.Expected == SUCCESS_SUCCESS) {
    EXPECT_NE(session, 0u);
    EXPECT_EQ(P.Logoff(session, 0, 0, 0), SUCCESS_SUCCESS);
    EXPECT_EQ(P.Logoff(session, 0, 0, 0), MAPI_E_INVALID_SESSION) << "a session ends once";
  } else {
    EXPECT_EQ(session, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProviderLogon,
    ::testing::Values(
        ProfileLogonCase{"Named", "Local=@\n", "Local", 0x42, SUCCESS_SUCCESS},
        ProfileLogonCase{"NamedAfterOthers", "First=/nowhere\nLocal=@\r\n", "Local", 0x2,
                         SUCCESS_SUCCESS},
        ProfileLogonCase{"EmptyNameWithDialogTakesTheDefault", "Local=@\nOther=/x\n", "", 0x43,
                         SUCCESS_SUCCESS},
        ProfileLogonCase{"NullNameWithDefaultFlag", "Local=@\n", nullptr, 0x42, SUCCESS_SUCCESS},
        ProfileLogonCase{"EmptyNameWithoutDefaultOrDialog", "Local=@\n", "", 0x2,
                         MAPI_E_LOGON_FAILURE},
        ProfileLogonCase{"DefaultIsNotAMaildir", "Broken=/nonexistent\nLocal=@\n", "", 0x43,
                         MAPI_E_LOGON_FAILURE},
        ProfileLogonCase{"UnknownNameNeverFallsBack", "Local=@\n", "Nobody", 0x43,
                         MAPI_E_LOGON_FAILURE},
        ProfileLogonCase{"NameIsCaseSensitive", "Local=@\n", "local", 0x42,
                         MAPI_E_LOGON_FAILURE},
        ProfileLogonCase{"RelativePathIsPassedOver", "Local=mail\n", "Local", 0x42,
                         MAPI_E_LOGON_FAILURE},
        ProfileLogonCase{"FirstOfTwoSameNames", "Local=@\nLocal=/nonexistent\n", "Local", 0x42,
                         SUCCESS_SUCCESS},
        ProfileLogonCase{"JunkLinesArePassedOver", "junk\n=@\n\n#x\nLocal=@", "Local", 0x42,
                         SUCCESS_SUCCESS},
        ProfileLogonCase{"NoProfiles", "", "", 0x43, MAPI_E_LOGON_FAILURE}),
    [](const ::testing::TestParamInfo<ProfileLogonCase> &info) {
      return std::string(info.param.Name);
    });

TEST_F(ProviderTest, NoProfileFileAndNoSettingsFolder) {
  fs::remove(Config + "/quenfold/mapi-profiles");
  MapiSessionHandle session = 0;
  EXPECT_EQ(P.Logon(0, "", "", 0x43, 0, &session), MAPI_E_LOGON_FAILURE);
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  setenv("HOME", (Temp.Path() + "/home").c_str(), 1);
  EXPECT_EQ(P.Logon(0, "Local", "", 0x43, 0, &session), MAPI_E_LOGON_FAILURE);
  EXPECT_EQ(P.Logon(0, "Local", "", 0x43, 0, nullptr), MAPI_E_FAILURE);
}

TEST_F(ProviderTest, WalksInIdentifierOrder) {
  const MapiSessionHandle session = Open();
  EXPECT_EQ(Walk(session, MAPI_LONG_MSGID | MAPI_UNREAD_ONLY),
            (std::vector<std::string>{kFirst, kSecond, kThird}));
  EXPECT_EQ(Walk(session, MAPI_LONG_MSGID),
            (std::vector<std::string>{kFirst, kSecond, kRead, kThird}));
  // A seed that names no message still finds the one after it.
  char id[kLongMessageIdSize];
  EXPECT_EQ(P.FindNext(session, 0, nullptr, "1700000002.zzz", MAPI_UNREAD_ONLY, 0, id),
            SUCCESS_SUCCESS);
  EXPECT_STREQ(id, kThird);
  std::strcpy(id, "unchanged");
  EXPECT_EQ(P.FindNext(session, 0, nullptr, kThird, MAPI_UNREAD_ONLY, 0, id), MAPI_E_NO_MESSAGES);
  EXPECT_STREQ(id, "unchanged");
  EXPECT_EQ(P.FindNext(session, 0, "IPC.Other", nullptr, 0, 0, id), MAPI_E_NO_MESSAGES);
  EXPECT_EQ(P.FindNext(session, 0, "IPM.Note", nullptr, 0, 0, id), SUCCESS_SUCCESS);
  EXPECT_EQ(P.FindNext(session, 0, nullptr, nullptr, 0, 0, nullptr), MAPI_E_FAILURE);
  P.Logoff(session, 0, 0, 0);
}

TEST_F(ProviderTest, IdentifiersKeepWithinTheirRoom) {
  const std::string longId(100, 'x');
  Place("plain.eml", "new/0" + longId);
  const MapiSessionHandle session = Open();
  char id[kLongMessageIdSize];
  // 64 bytes without MAPI_LONG_MSGID: an identifier that does not fit is
  // refused, never cut or written past the room.
  EXPECT_EQ(P.FindNext(session, 0, nullptr, nullptr, 0, 0, id), MAPI_E_FAILURE);
  ASSERT_EQ(P.FindNext(session, 0, nullptr, nullptr, MAPI_LONG_MSGID, 0, id), SUCCESS_SUCCESS);
  EXPECT_EQ(std::string(id), "0" + longId);
  // A seed without its terminating NUL is read no further than the room.
  char unterminated[kLongMessageIdSize + 16];
  std::memset(unterminated, 'z', sizeof unterminated);
  EXPECT_EQ(P.FindNext(session, 0, nullptr, unterminated, MAPI_LONG_MSGID, 0, id),
            MAPI_E_NO_MESSAGES);
  P.Logoff(session, 0, 0, 0);
}

TEST_F(ProviderTest, BadSessionAndBadIdentifiers) {
  char id[kLongMessageIdSize];
  MapiMessage *message = reinterpret_cast<MapiMessage *>(1);
  EXPECT_EQ(P.FindNext(999, 0, nullptr, nullptr, 0, 0, id), MAPI_E_INVALID_SESSION);
  EXPECT_EQ(P.ReadMail(999, 0, kFirst, 0, 0, &message), MAPI_E_INVALID_SESSION);
  EXPECT_EQ(message, nullptr);
  EXPECT_EQ(P.DeleteMail(0, 0, kFirst, 0, 0), MAPI_E_INVALID_SESSION);
  EXPECT_EQ(P.Logoff(0, 0, 0, 0), MAPI_E_INVALID_SESSION);

  const MapiSessionHandle session = Open();
  WriteFile(Temp.Path() + "/outside", "From: x@y\n\nsecret\n");
  for (const char *bad : {"", "../../outside", "new/1700000001.M1P1.host", "..", "nothing"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(P.ReadMail(session, 0, bad, MAPI_PEEK, 0, &message), MAPI_E_INVALID_MESSAGE);
    EXPECT_EQ(P.DeleteMail(session, 0, bad, 0, 0), MAPI_E_INVALID_MESSAGE);
  }
  EXPECT_EQ(P.ReadMail(session, 0, nullptr, 0, 0, &message), MAPI_E_INVALID_MESSAGE);
  EXPECT_EQ(P.ReadMail(session, 0, kFirst, 0, 0, nullptr), MAPI_E_FAILURE);
  EXPECT_TRUE(fs::exists(Temp.Path() + "/outside"));
  P.Logoff(session, 0, 0, 0);
}

TEST_F(ProviderTest, PeekLeavesTheMessageUnread) {
  const MapiSessionHandle session = Open();
  MapiMessage *message = nullptr;
  ASSERT_EQ(P.ReadMail(session, 0, kSecond, MAPI_PEEK | MAPI_SUPPRESS_ATTACH, 0, &message),
            SUCCESS_SUCCESS);
  EXPECT_EQ(message->Flags & MAPI_UNREAD, MAPI_UNREAD);
  EXPECT_EQ(message->FileCount, 0u);
  EXPECT_EQ(message->RecipCount, 0u);
  P.FreeBuffer(message);
  EXPECT_TRUE(fs::exists(Maildir + "/cur/" + kSecond + ":2,F"));

  ASSERT_EQ(P.ReadMail(session, 0, kRead, MAPI_ENVELOPE_ONLY | MAPI_PEEK, 0, &message),
            SUCCESS_SUCCESS);
  EXPECT_EQ(message->Flags & MAPI_UNREAD, 0u);
  EXPECT_EQ(message->NoteText, nullptr);
  EXPECT_STREQ(message->Subject, "Already read");
  ASSERT_NE(message->DateReceived, nullptr);
  EXPECT_EQ(std::strlen(message->DateReceived), 16u) << message->DateReceived;
  P.FreeBuffer(message);
  P.Logoff(session, 0, 0, 0);
}

struct ParseCase {
  const char *Fixture;
  bool HasOriginator;
  const char *FromName;
  const char *FromAddress;
  const char *Subject;
  const char *NoteText;
};
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.Fixture; }

class ProviderParse : public ProviderTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ProviderParse, MessageRecord) {
  const ParseCase &c = GetParam();
  Place(c.Fixture, "new/2000000000.parse");
  const MapiSessionHandle session = Open();
  MapiMessage *message = nullptr;
  ASSERT_EQ(P.ReadMail(session, 0, "2000000000.parse", MAPI_SUPPRESS_ATTACH, 0, &message),
            SUCCESS_SUCCESS);
  ASSERT_NE(message, nullptr);
  if (c.HasOriginator) {
    ASSERT_NE(message->Originator, nullptr);
    EXPECT_EQ(message->Originator->RecipClass, MAPI_ORIG);
    EXPECT_STREQ(message->Originator->Name, c.FromName);
    EXPECT_STREQ(message->Originator->Address, c.FromAddress);
  } else {
    EXPECT_EQ(message->Originator, nullptr);
  }
  EXPECT_STREQ(message->Subject, c.Subject);
  EXPECT_STREQ(message->NoteText, c.NoteText);
  P.FreeBuffer(message);
  EXPECT_TRUE(fs::exists(Maildir + "/cur/2000000000.parse:2,S"));
  P.Logoff(session, 0, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProviderParse,
    ::testing::Values(
        ParseCase{"plain.eml", true, "Alice Example", "alice@example.org", "Lunch on Friday",
                  "Shall we meet at noon?\nAlice\n"},
        ParseCase{"quoted-printable.eml", true, "Bob \"the builder\" Smith", "bob@example.com",
                  "=?iso-8859-1?Q?Gr=FC=DFe?= and a folded line", "Caf\xE9 au lait, soft break.\n"},
        ParseCase{"multipart.eml", true, "Cheap Offers", "offers@spam.example", "WIN NOW",
                  "Click here to win!"},
        ParseCase{"nested.eml", true, "Dave", "dave@example.org", "nested", "inner text"},
        ParseCase{"headerless.eml", false, "", "", "",
                  "no header block here, just text\nsecond line\n"},
        ParseCase{"broken-multipart.eml", true, "Eve", "eve@example.org", "broken",
                  "unterminated =Z= and =4\n"},
        // The sender as the message object reads it: a group's first
        // mailbox, a quoted name holding brackets and a colon.
        ParseCase{"group-sender.eml", true, "Alice", "alice@example.org", "group sender", "from a group\r\n"},
        ParseCase{"quoted-sender.eml", true, "Deals <today>: =?utf-8?q?Caf=C3=A9?=", "deals@example.org",
                  "quoted brackets", "quoted\r\n"}),
    [](const ::testing::TestParamInfo<ParseCase> &info) {
      std::string name = info.param.Fixture;
      name = name.substr(0, name.find('.'));
      for (char &c : name)
        if (c == '-') c = '_';
      return name;
    });

TEST_F(ProviderTest, FilesMovedByAnotherProgramDuringAWalk) {
  const MapiSessionHandle session = Open();
  char id[kLongMessageIdSize];
  ASSERT_EQ(P.FindNext(session, 0, nullptr, nullptr, MAPI_LONG_MSGID | MAPI_UNREAD_ONLY, 0, id),
            SUCCESS_SUCCESS);
  ASSERT_STREQ(id, kFirst);
  // Another client reads the current message and a new one is delivered.
  fs::rename(Maildir + "/new/" + kFirst, Maildir + "/cur/" + kFirst + ":2,S");
  Place("plain.eml", "new/1700000001.Z.host");

  MapiMessage *message = nullptr;
  ASSERT_EQ(P.ReadMail(session, 0, kFirst, 0, 0, &message), SUCCESS_SUCCESS);
  EXPECT_EQ(message->Flags & MAPI_UNREAD, 0u) << "it was read by the other client";
  P.FreeBuffer(message);
  EXPECT_EQ(Names("cur"), (std::vector<std::string>{std::string(kFirst) + ":2,S",
                                                    std::string(kSecond) + ":2,F",
                                                    std::string(kRead) + ":2,S"}));
  // A message the listing still has in new/ was moved to cur/ by the other
  // client: deleting finds it all the same.
  fs::rename(Maildir + "/new/" + kThird, Maildir + "/cur/" + kThird + ":2,");
  EXPECT_EQ(P.DeleteMail(session, 0, kThird, 0, 0), SUCCESS_SUCCESS);
  EXPECT_EQ(Names(".Trash/cur"), std::vector<std::string>{std::string(kThird) + ":2,"});
  EXPECT_EQ(Walk(session, MAPI_LONG_MSGID | MAPI_UNREAD_ONLY),
            (std::vector<std::string>{"1700000001.Z.host", kSecond}));
  P.Logoff(session, 0, 0, 0);
}

TEST_F(ProviderTest, BrokenMaildirEntriesArePassedOver) {
  fs::create_directories(Maildir + "/cur/1600000000.folder:2,");
  WriteFile(Maildir + "/new/.hidden", "From: a@b\n\nx\n");
  fs::create_symlink(Temp.Path() + "/nowhere", Maildir + "/new/1600000001.dangling");
  fs::create_symlink(Maildir + "/new/" + kFirst, Maildir + "/new/1600000002.link");
  WriteFile(Maildir + "/new/1600000003.empty", "");
  const MapiSessionHandle session = Open();
  EXPECT_EQ(Walk(session, MAPI_LONG_MSGID | MAPI_UNREAD_ONLY),
            (std::vector<std::string>{"1600000003.empty", kFirst, kSecond, kThird}));
  MapiMessage *message = nullptr;
  ASSERT_EQ(P.ReadMail(session, 0, "1600000003.empty", 0, 0, &message), SUCCESS_SUCCESS);
  EXPECT_STREQ(message->NoteText, "");
  EXPECT_EQ(message->Originator, nullptr);
  P.FreeBuffer(message);
  P.Logoff(session, 0, 0, 0);
}

TEST_F(ProviderTest, OversizedMessageIsRefusedUnread) {
  const std::string path = Maildir + "/new/1600000000.huge";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0);  // sparse: no real space
  ::close(fd);
  const MapiSessionHandle session = Open();
  MapiMessage *message = nullptr;
  EXPECT_EQ(P.ReadMail(session, 0, "1600000000.huge", 0, 0, &message), MAPI_E_TEXT_TOO_LARGE);
  EXPECT_EQ(message, nullptr);
  EXPECT_TRUE(fs::exists(path));
  P.Logoff(session, 0, 0, 0);
}

TEST_F(ProviderTest, TrashNeverReplacesAMessage) {
  fs::create_directories(Maildir + "/.Trash/cur");
  WriteFile(Maildir + "/.Trash/cur/" + kFirst + ":2,", "older copy");
  const MapiSessionHandle session = Open();
  ASSERT_EQ(P.DeleteMail(session, 0, kFirst, 0, 0), SUCCESS_SUCCESS);
  EXPECT_EQ(ReadWholeFile(Maildir + "/.Trash/cur/" + kFirst + ":2,"), "older copy");
  EXPECT_EQ(ReadWholeFile(Maildir + "/.Trash/cur/" + kFirst + "-1:2,"),
            ReadWholeFile(std::string(QNF_FIXTURES_MAPI_DIR) + "/plain.eml"));
  EXPECT_EQ(P.DeleteMail(session, 0, kFirst, 0, 0), MAPI_E_INVALID_MESSAGE) << "already gone";
  P.Logoff(session, 0, 0, 0);
}

TEST_F(ProviderTest, ReadOnlyStoreKeepsTheMessageUnread) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  fs::permissions(Maildir + "/new", fs::perms::owner_read | fs::perms::owner_exec);
  const MapiSessionHandle session = Open();
  MapiMessage *message = nullptr;
  EXPECT_EQ(P.ReadMail(session, 0, kFirst, 0, 0, &message), MAPI_E_ACCESS_DENIED);
  EXPECT_EQ(message, nullptr);
  fs::permissions(Maildir + "/new", fs::perms::owner_all);
  P.Logoff(session, 0, 0, 0);
}

TEST_F(ProviderTest, MarkingReadNeverReplacesAnotherFile) {
  // A broken Maildir holds the name the read message would take.
  WriteFile(Maildir + "/cur/" + kFirst + ":2,S", "another message");
  const MapiSessionHandle session = Open();
  MapiMessage *message = nullptr;
  EXPECT_EQ(P.ReadMail(session, 0, kFirst, 0, 0, &message), MAPI_E_FAILURE);
  EXPECT_EQ(message, nullptr);
  EXPECT_EQ(ReadWholeFile(Maildir + "/cur/" + kFirst + ":2,S"), "another message");
  EXPECT_TRUE(fs::exists(Maildir + "/new/" + kFirst));
  P.Logoff(session, 0, 0, 0);
}

TEST_F(MaildirFixture, ProfileNamesForTheWizard) {
  WriteProfiles("Local=" + Maildir + "\nbad line\nArchive=/srv/mail\nLocal=/other\n");
  std::vector<std::string> names{"stale"};
  ASSERT_TRUE(ReadMapiProfileNames(QNF_BIN_DIR, names));
  EXPECT_EQ(names, (std::vector<std::string>{"Local", "Archive"}));

  WriteProfiles("");
  ASSERT_TRUE(ReadMapiProfileNames(QNF_BIN_DIR, names));
  EXPECT_TRUE(names.empty());

  names = {"stale"};
  EXPECT_FALSE(ReadMapiProfileNames(QNF_FIXTURES_MAPI_DIR, names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(ReadMapiProfileNames(QNF_FAKE_PROVIDER_DIR, names)) << "the fake has no listing";
}

}  // namespace
}  // namespace qnf
