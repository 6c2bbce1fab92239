// Damaged files: each case is the smallest file that shows one way a file
// was once misread. Whatever could be read whole is kept, the file as it
// was is set aside once, and the saved file then loads as it stands.
#include <sys/resource.h>
#include <signal.h>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"

using namespace qnf;

namespace {

using Loaded = LoadedConfig;

Loaded Load(const ConfigFolders &folders) { return LoadFrom(folders.data.Path(), folders.settings.Path()); }

std::vector<std::string> SetAsideFiles(const ConfigFolders &folders) { return ::SetAsideFiles(folders.data.Path()); }

struct DamageCase {
  const char *name;
  std::string file;        // the bytes of the file
  ConfigLoadState state;   // at the first start
  const char *reason;      // part of the reason; "" when the file is whole
  const char *accounts;    // the accounts in memory afterwards
};

void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

const char kHead[] = "<QNF_CONFIGURATION VENDOR=\"V\">\n\t<EMAIL_ACCOUNT DESCRIPTION=\"A\"/>\n";

std::string WithByte(const std::string &before, char raw, const std::string &after) {
  return Scrambled(before) + raw + Scrambled(after);
}

const DamageCase kDamageCases[] = {
    // Whether a file is whole comes from the parse, not from its last bytes.
    {"CommentAfterTheEnd", Scrambled("<QNF_CONFIGURATION VENDOR=\"V\"/>\n<!-- c -->\n"),
     ConfigLoadState::Loaded, "", ""},
    {"ElementAfterTheEnd", Scrambled(std::string(kHead) + "</QNF_CONFIGURATION>\n<X/>\n"),
     ConfigLoadState::Loaded, "", "A"},
    {"SelfClosedThenCutElement", Scrambled("<QNF_CONFIGURATION VENDOR=\"V\"/><X><Y/>"),
     ConfigLoadState::Recovered, "ends before its last element", ""},
    // A byte that ends the text early: a zero byte, or the scramble byte,
    // which unscrambles to one.
    {"ZeroByteAfterAWholePrefix",
     WithByte("<QNF_CONFIGURATION VENDOR=\"V\"/>", '\0', "<EMAIL_ACCOUNT DESCRIPTION=\"B\"/>"),
     ConfigLoadState::Recovered, "it holds what cannot be written back", "B"},
    {"ScrambleByteAfterAWholePrefix",
     WithByte("<QNF_CONFIGURATION VENDOR=\"V\"/>", static_cast<char>(kScrambleByte), "x"),
     ConfigLoadState::Recovered, "it holds a byte that reads as zero at line 1, column 32", ""},
    {"ScrambleByteBeforeAnAccount",
     WithByte("<QNF_CONFIGURATION VENDOR=\"V\">", static_cast<char>(kScrambleByte),
              "<EMAIL_ACCOUNT DESCRIPTION=\"B\"/></QNF_CONFIGURATION>"),
     ConfigLoadState::Recovered, "reads as zero", "B"},
    {"ZeroByteInsideTheElement", WithByte(kHead, '\0', "</QNF_CONFIGURATION>\n"),
     ConfigLoadState::Recovered, "it holds what cannot be written back", "A"},
    // Cut in the last values or in the final end tag: the whole accounts stay.
    {"CutInTheEndTag", Scrambled(std::string(kHead) + "</QNF_CONF"), ConfigLoadState::Recovered,
     "error 4", "A"},
    {"CutAfterTheEndTagOpener", Scrambled(std::string(kHead) + "</"), ConfigLoadState::Recovered,
     "error 4", "A"},
    {"CutAfterAnOpener", Scrambled(std::string(kHead) + "<"), ConfigLoadState::Recovered, "error 3",
     "A"},
    {"CutInAQuotedValue", Scrambled(std::string(kHead) + "\t<EMAIL_ACCOUNT DESCRIPTION=\"B"),
     ConfigLoadState::Recovered, "error 5", "A"},
    {"CutAfterAValue", Scrambled(std::string(kHead) + "\t<EMAIL_ACCOUNT DESCRIPTION=\"B\""),
     ConfigLoadState::Recovered, "ends before its last element", "A"},
    {"CutBeforeTheLastSlash", Scrambled(std::string(kHead) + "\t<EMAIL_ACCOUNT DESCRIPTION=\"B\"/"),
     ConfigLoadState::Recovered, "ends before its last element", "A"},
    // Pieces that read but would not be written back are left out, and so
    // is what only then comes to stand where it cannot be written.
    {"TextLeftAtTheEnd", Scrambled("<QNF_CONFIGURATION VENDOR=\"V\"/>\nx<y z"), ConfigLoadState::Recovered,
     "it holds what cannot be written back", ""},
    {"TextsJoinedByALeftOutElement",
     Scrambled("<QNF_CONFIGURATION VENDOR=\"V\">\n\t<X>\n\t\ta\n\t\t<\x01Y/>\n\t\tb\n\t</X>\n"
               "\t<EMAIL_ACCOUNT DESCRIPTION=\"A\"/>\n</QNF_CONFIGURATION>\n"),
     ConfigLoadState::Recovered, "it holds what cannot be written back", "A"},
    {"TopElementNameWithAControlCharacter",
     Scrambled("<QNF_CONFIGURATION\x01 VENDOR=\"V\">\n\t<EMAIL_ACCOUNT DESCRIPTION=\"A\" ADDRESS=a\"b/>\n"
               "</QNF_CONFIGURATION\x01>\n"),
     ConfigLoadState::Recovered, "it holds what cannot be written back", "A"},
    // Spoilt in the middle: the spoilt element goes, what comes before and
    // after it stays.
    {"SpoiltTag", Scrambled(std::string(kHead) + "\t<EMAIL_ACCOUNT DESCRIPTION==\"B\"/>\n"
                                                 "\t<EMAIL_ACCOUNT DESCRIPTION=\"C\"/>\n</QNF_CONFIGURATION>\n"),
     ConfigLoadState::Recovered, "error 7 at line 3", "A C"},
};

class DamagedFile : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, KeepsWhatWasWholeAndIsSetAsideOnce) {
  const DamageCase &c = GetParam();
  ConfigFolders folders;
  WriteWholeFile(folders.File(), c.file);
  Loaded first = Load(folders);
  EXPECT_EQ(first.status.State, c.state) << first.status.Message();
  EXPECT_NE(first.status.Reason.find(c.reason), std::string::npos) << first.status.Reason;
  EXPECT_TRUE(first.status.Saved) << first.status.SaveError;
  ASSERT_NE(first.config->ConfigRoot, nullptr);
  EXPECT_EQ(AccountList(*first.config), c.accounts);

  if (c.state == ConfigLoadState::Loaded) {
    EXPECT_EQ(first.status.Message(), "");
    EXPECT_EQ(ReadWholeFile(folders.File()), c.file);  // a file loaded is not written
    EXPECT_EQ(SetAsideFiles(folders), std::vector<std::string>{});
  } else {
    EXPECT_NE(first.status.Message().find(first.status.SetAsidePath), std::string::npos);
    EXPECT_EQ(ReadWholeFile(first.status.SetAsidePath), c.file);
    EXPECT_EQ(ModeOf(first.status.SetAsidePath), 0600u);
    EXPECT_EQ(SetAsideFiles(folders).size(), 1u);
  }

  // The next start reads the saved file as it stands and sets nothing aside.
  const std::string saved = ReadWholeFile(folders.File());
  Loaded second = Load(folders);
  EXPECT_EQ(second.status.State, ConfigLoadState::Loaded) << second.status.Message();
  EXPECT_EQ(second.status.Message(), "");
  EXPECT_EQ(AccountList(*second.config), c.accounts);
  EXPECT_EQ(ReadWholeFile(folders.File()), saved);
  EXPECT_EQ(SetAsideFiles(folders).size(), c.state == ConfigLoadState::Loaded ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Config, DamagedFile, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase> &info) { return info.param.name; });

TEST(DamagedFile, SameContentIsSetAsideOnce) {
  ConfigFolders folders;
  const std::string cut = Scrambled(std::string(kHead) + "</QNF");
  std::string kept;
  for (int start = 0; start < 3; ++start) {
    WriteWholeFile(folders.File(), cut);
    Loaded loaded = Load(folders);
    ASSERT_EQ(loaded.status.State, ConfigLoadState::Recovered);
    if (start == 0) kept = loaded.status.SetAsidePath;
    EXPECT_EQ(loaded.status.SetAsidePath, kept);
  }
  EXPECT_EQ(SetAsideFiles(folders).size(), 1u);
  EXPECT_EQ(ReadWholeFile(kept), cut);
}

// A save that fails after the file was set aside leaves the file in place:
// the next start finds it again, with the accounts, and sets it aside no
// second time.
TEST(DamagedFile, FailedSaveLeavesTheDamagedFileInPlace) {
  ConfigFolders folders;
  const std::string cut = Scrambled(std::string(kHead) + "</QNF");
  WriteWholeFile(folders.File(), cut);
  // The file size limit holds for root too; the copy fits below it, the
  // new file with its options does not.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  struct rlimit limit, small;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  small = limit;
  small.rlim_cur = cut.size();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Loaded first = Load(folders);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_EQ(first.status.State, ConfigLoadState::Recovered);
  EXPECT_FALSE(first.status.Saved);
  EXPECT_NE(first.status.Message().find("could not be saved"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(first.status.SetAsidePath), cut);
  EXPECT_EQ(ReadWholeFile(folders.File()), cut);
  Loaded again = Load(folders);
  EXPECT_EQ(again.status.State, ConfigLoadState::Recovered);
  EXPECT_TRUE(again.status.Saved) << again.status.SaveError;
  EXPECT_EQ(again.status.SetAsidePath, first.status.SetAsidePath);
  EXPECT_EQ(AccountList(*again.config), "A");
  EXPECT_EQ(SetAsideFiles(folders).size(), 1u);
}

TEST(DamagedFile, FileThatCannotBeCopiedStaysAndWhatWasReadIsKept) {
  ConfigFolders folders;
  const std::string cut = Scrambled(std::string(kHead) + "</QNF");
  WriteWholeFile(folders.File(), cut);
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  struct rlimit limit, small;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  small = limit;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Loaded loaded = Load(folders);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_EQ(loaded.status.State, ConfigLoadState::Unusable);
  EXPECT_TRUE(loaded.status.Kept);
  EXPECT_NE(loaded.status.Reason.find("cannot write"), std::string::npos) << loaded.status.Reason;
  EXPECT_NE(loaded.status.Message().find("What could be read was kept"), std::string::npos);
  EXPECT_EQ(AccountList(*loaded.config), "A");
  EXPECT_EQ(ReadWholeFile(folders.File()), cut);
  EXPECT_EQ(SetAsideFiles(folders), std::vector<std::string>{});
}

// Values that a hand edit put in and that could not be written back: the
// user hears which attribute of which account, the value is left out, the
// file is set aside, and saving works again.
struct EditedCase {
  const char *name;
  const char *attributes;  // of the one account, as in the file
  const char *notice;      // part of the one notice
  const char *attribute;   // the attribute left out
};

void PrintTo(const EditedCase &c, std::ostream *os) { *os << c.name; }

const EditedCase kEditedCases[] = {
    {"UnquotedDoubleQuote", "DESCRIPTION=\"A\" ADDRESS=a\"b",
     "The value of ADDRESS of EMAIL_ACCOUNT \"A\" holds a double quote", "ADDRESS"},
    {"DoubleQuoteInApostrophes", "DESCRIPTION=\"A\" ADDRESS='a\"b'",
     "The value of ADDRESS of EMAIL_ACCOUNT \"A\" holds a double quote", "ADDRESS"},
    {"TabInTheDescription", "DESCRIPTION=\"x\ty\" ADDRESS=\"a@b\"",
     "The value of DESCRIPTION of EMAIL_ACCOUNT number 1 holds a control character", "DESCRIPTION"},
    {"ControlByte", "DESCRIPTION=\"A\" SERVER_PORT=\"1\x01\"",
     "The value of SERVER_PORT of EMAIL_ACCOUNT \"A\" holds a control character", "SERVER_PORT"},
    {"UnquotedEndingInSlash", "DESCRIPTION=\"A\" ADDRESS=a/ ",
     "The value of ADDRESS of EMAIL_ACCOUNT \"A\" is not quoted and would not read back", "ADDRESS"},
    {"NameEndingInSlash", "DESCRIPTION=\"A\" X/ ",
     "The attribute name \"X/\" of EMAIL_ACCOUNT \"A\" would not read back", "X/"},
    // Read past damage, it would begin a start tag taking in what follows.
    {"ValueEndingLikeAStartTag", "DESCRIPTION=\"A\" ADDRESS=\"<x y= \"",
     "The value of ADDRESS of EMAIL_ACCOUNT \"A\" would not read back", "ADDRESS"},
    {"OpenerBetweenApostrophes", "DESCRIPTION=\"A\" ADDRESS='<x>'",
     "The value of ADDRESS of EMAIL_ACCOUNT \"A\" would not read back", "ADDRESS"},
};

class EditedValue : public testing::TestWithParam<EditedCase> {};

TEST_P(EditedValue, IsNamedLeftOutAndSavingWorks) {
  const EditedCase &c = GetParam();
  ConfigFolders folders;
  // The account holds a child, so its start tag ends with ">", where an
  // unquoted value or a name ending in "/" would read back as "/>".
  const std::string file = Scrambled(std::string("<QNF_CONFIGURATION VENDOR=\"V\">\n\t<EMAIL_ACCOUNT ") +
                                     c.attributes + "><X/></EMAIL_ACCOUNT>\n</QNF_CONFIGURATION>\n");
  WriteWholeFile(folders.File(), file);
  Loaded first = Load(folders);
  EXPECT_EQ(first.status.State, ConfigLoadState::Recovered);
  EXPECT_TRUE(first.status.Saved) << first.status.SaveError;
  EXPECT_EQ(ReadWholeFile(first.status.SetAsidePath), file);
  ASSERT_EQ(first.status.Notices.size(), 1u) << first.status.Message();
  EXPECT_NE(first.status.Notices[0].find(c.notice), std::string::npos) << first.status.Notices[0];
  EXPECT_NE(first.status.Message().find(c.notice), std::string::npos);
  TalqElement *account = TalqFindPath(first.config->ConfigRoot, "EMAIL_ACCOUNT");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(GetAttributeText(account, c.attribute), "");

  // Saving works again, and the file it writes loads as it stands.
  EXPECT_TRUE(SaveConfiguration(*first.config));
  Loaded second = Load(folders);
  EXPECT_EQ(second.status.State, ConfigLoadState::Loaded) << second.status.Message();
  EXPECT_TRUE(second.status.Notices.empty());
  EXPECT_NE(TalqFindPath(second.config->ConfigRoot, "EMAIL_ACCOUNT/X"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Config, EditedValue, testing::ValuesIn(kEditedCases),
                         [](const testing::TestParamInfo<EditedCase> &info) { return info.param.name; });

// Texts between the accounts would join when an account between them is
// edited or deleted, after which no save could write the file: they go.
TEST(EditedValue, TextsBetweenTheAccountsGoSoEditingStillSaves) {
  ConfigFolders folders;
  WriteWholeFile(folders.File(), Scrambled("<QNF_CONFIGURATION VENDOR=\"V\">a<EMAIL_ACCOUNT DESCRIPTION=\"A\"/>b"
                                           "<EMAIL_ACCOUNT DESCRIPTION=\"B\"/></QNF_CONFIGURATION>\n"));
  Loaded loaded = Load(folders);
  EXPECT_EQ(loaded.status.State, ConfigLoadState::Recovered);
  ASSERT_EQ(loaded.status.Notices.size(), 2u);
  EXPECT_EQ(loaded.status.Notices[0], "A text in QNF_CONFIGURATION has no place there; it cannot be kept and was left out.");
  EmailAccount edited;
  edited.Description = "A2";
  const std::string previous = "A";
  PutEmailAccount(*loaded.config, edited, &previous);
  EXPECT_TRUE(SaveConfiguration(*loaded.config));
  EXPECT_TRUE(ClearEmailAccount(*loaded.config, "B"));
  EXPECT_TRUE(SaveConfiguration(*loaded.config));
  EXPECT_EQ(AccountList(*Load(folders).config), "A2");
}

TEST(EditedValue, PlainPasswordOfAnyBytesIsKept) {
  ConfigFolders folders;
  const std::string file = Scrambled(
      "<QNF_CONFIGURATION VENDOR=\"V\">\n\t<EMAIL_ACCOUNT DESCRIPTION=\"A\" PASSWORD=\"a\tb'\x01\"/>\n"
      "</QNF_CONFIGURATION>\n");
  WriteWholeFile(folders.File(), file);
  Loaded loaded = Load(folders);
  EXPECT_EQ(loaded.status.State, ConfigLoadState::Loaded) << loaded.status.Message();
  EXPECT_EQ(GetAttributeText(FindEmailAccount(*loaded.config, "A"), "PASSWORD"), "a\tb'\x01");
  EXPECT_TRUE(SaveConfiguration(*loaded.config));
}

}  // namespace
