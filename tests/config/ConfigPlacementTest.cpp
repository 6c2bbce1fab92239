// Damage and hand edits before an account: each case is the smallest file
// that shows one way accounts were once lost. Every account whole in the
// text is listed, in file order, the options that are whole are found where
// the readers look, the file is kept byte for byte whenever what was loaded
// differs from it, and the next start reads the saved file as it stands.
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "config/OptionsValues.h"

using namespace qnf;

namespace {

struct PlacementCase {
  const char *name;
  std::string file;        // the bytes of the file
  ConfigLoadState state;   // at the first start
  const char *reason;      // part of the reason ("" for a file loaded as it stands)
  const char *accounts;    // listed afterwards, in order
  const char *notice;      // part of one notice, or ""
  const char *optionPath;  // an element of the options that must be found, or null
  const char *option;      // ... its attribute
  const char *value;       // ... and value
};

void PrintTo(const PlacementCase &c, std::ostream *os) { *os << c.name; }

// A file of text with one raw byte of the file (not of the text) between.
std::string WithFileByte(const std::string &before, char raw, const std::string &after) {
  return Scrambled(before) + raw + Scrambled(after);
}

const char kRoot[] = "<QNF_CONFIGURATION VENDOR=\"V\">\n";
const char kEnd[] = "</QNF_CONFIGURATION>\n";
const char kA[] = "\t<EMAIL_ACCOUNT DESCRIPTION=\"A\" ADDRESS=\"a@example.org\"/>\n";
const char kB[] = "\t<EMAIL_ACCOUNT DESCRIPTION=\"B\" ADDRESS=\"b@example.org\"/>\n";

std::string Text(std::initializer_list<const char *> pieces) {
  std::string text;
  for (const char *piece : pieces) text += piece;
  return text;
}

const ConfigLoadState kLoaded = ConfigLoadState::Loaded, kRecovered = ConfigLoadState::Recovered;

const PlacementCase kPlacementCases[] = {
    // 1. An end tag that lost its "/", or is gone: what follows nests.
    {"OptionsEndTagLostItsSlash",
     Scrambled(Text({kRoot, "\t<OPTIONS EMAIL_CLIENT=\"c\">\n\t\t<SMTP_SERVER SERVER_NAME=\"s\"/>\n\t<OPTIONS>\n", kA, kB,
                     kEnd})),
     kRecovered, "stood out of their place", "A B", "EMAIL_ACCOUNT \"B\" stood inside OPTIONS", "OPTIONS/SMTP_SERVER",
     "SERVER_NAME", "s"},
    {"OptionsEndTagRemoved",
     Scrambled(Text({kRoot, "\t<OPTIONS EMAIL_CLIENT=\"c\">\n\t\t<SMTP_SERVER SERVER_NAME=\"s\"/>\n", kA, kEnd})),
     kRecovered, "stood out of their place", "A", "EMAIL_ACCOUNT \"A\" stood inside OPTIONS", "OPTIONS",
     "EMAIL_CLIENT", "c"},
    {"AccountLostTheSlashOfItsEnd",
     Scrambled(Text({kRoot, "\t<EMAIL_ACCOUNT DESCRIPTION=\"A\" ADDRESS=\"a@example.org\">\n", kB,
                     "\t<EMAIL_ACCOUNT DESCRIPTION=\"C\"/>\n", kEnd})),
     kRecovered, "stood out of their place", "A B C", "EMAIL_ACCOUNT \"B\" stood inside EMAIL_ACCOUNT \"A\"", nullptr,
     nullptr, nullptr},
    {"LastAccountLostItsSlashBeforeTheOptions",
     Scrambled(Text({kRoot, "\t<EMAIL_ACCOUNT DESCRIPTION=\"A\">\n",
                     "\t<OPTIONS SIZE_LIMIT=\"100\">\n\t\t<FILTER_RULES DENY_CHINESE=\"YES\"/>\n\t</OPTIONS>\n", kEnd})),
     kRecovered, "stood out of their place", "A", "OPTIONS stood inside EMAIL_ACCOUNT \"A\"", "OPTIONS/FILTER_RULES",
     "DENY_CHINESE", "YES"},
    {"SmtpServerLostItsSlash",
     Scrambled(Text({kRoot, "\t<OPTIONS>\n\t\t<SMTP_SERVER SERVER_NAME=\"s\">\n\t\t<FILTER_RULES DENY_KOREAN=\"YES\"/>\n"
                     "\t</OPTIONS>\n", kA, kEnd})),
     kRecovered, "stood out of their place", "A", "FILTER_RULES stood inside OPTIONS/SMTP_SERVER",
     "OPTIONS/FILTER_RULES", "DENY_KOREAN", "YES"},
    // 2. Damage that does not parse: reading goes on after it.
    {"StrayCloseBeforeAnAccount", Scrambled(Text({kRoot, "\t>\n", kA, kEnd})), kRecovered, "error 7 at line 2", "A",
     "", nullptr, nullptr, nullptr},
    {"StrayQuoteBeforeAnAccount", Scrambled(Text({kRoot, "\t\"\n", kA, kEnd})), kRecovered, "error 11 at line 3", "A",
     "", nullptr, nullptr, nullptr},
    {"StrayQuoteAfterTheOptions",
     Scrambled(Text({kRoot, "\t<OPTIONS EMAIL_CLIENT=\"c\"/>'\n", kA, kB, kEnd})), kRecovered, "error 5", "A B", "",
     "OPTIONS", "EMAIL_CLIENT", "c"},
    {"ScrambleByteBeforeAnAccount", WithFileByte(kRoot, static_cast<char>(kScrambleByte), Text({kA, kEnd})),
     kRecovered, "reads as zero at line 2, column 1", "A", "", nullptr, nullptr, nullptr},
    {"ZeroByteBeforeAnAccount", WithFileByte(kRoot, '\0', Text({kA, kEnd})), kRecovered,
     "cannot be written back", "A", "", nullptr, nullptr, nullptr},
    {"ZeroedBlockInsideTheOptions",
     Scrambled(Text({kRoot, "\t<OPTIONS EMAIL_CLIENT=\"c\">\n\t\t<SMTP_SERVER SER"})) + std::string(40, '\0') +
         Scrambled(Text({"\"/>\n\t</OPTIONS>\n", kA, kB, kEnd})),
     kRecovered, "", "A B", "", "OPTIONS", "EMAIL_CLIENT", "c"},
    {"ZeroedBlockInsideTheOptionsInTheText",
     Scrambled(Text({kRoot, "\t<OPTIONS EMAIL_CLIENT=\"c\">\n\t\t<SMTP_SERVER SER"})) +
         std::string(40, static_cast<char>(kScrambleByte)) + Scrambled(Text({"\"/>\n\t</OPTIONS>\n", kA, kB, kEnd})),
     kRecovered, "reads as zero", "A B", "", "OPTIONS", "EMAIL_CLIENT", "c"},
    {"ValueLostItsClosingQuote",
     Scrambled(Text({kRoot, "\t<EMAIL_ACCOUNT DESCRIPTION=\"A\" SERVER_PORT=\"110/>\n", kB, kEnd})), kRecovered,
     "error 11 at line 3", "B", "", nullptr, nullptr, nullptr},
    // 3. Hand edits read as they stand; a damaged top name still reads.
    {"LeadingXmlDeclaration", Scrambled(Text({"<?xml version=\"1.0\"?>\n", kRoot, kA, kEnd})), kLoaded, "", "A", "",
     nullptr, nullptr, nullptr},
    {"CommentsAndInstructions",
     Scrambled(Text({"<!-- mine -->\n", kRoot, "\t<?app x?>\n\t<!-- <EMAIL_ACCOUNT DESCRIPTION=\"Old\"/> -->\n", kA,
                     kEnd})),
     kLoaded, "", "A", "", nullptr, nullptr, nullptr},
    {"DamagedTopElementName",
     Scrambled(Text({"<QNF_CONFIGURATIOM VENDOR=\"V\">\n", kA, "\t<OPTIONS EMAIL_CLIENT=\"c\"/>\n",
                     "</QNF_CONFIGURATIOM>\n"})),
     kRecovered, "the name of its QNF_CONFIGURATION element is damaged", "A", "", "OPTIONS", "EMAIL_CLIENT", "c"},
    {"TopStartTagGone", Scrambled(Text({kA, kB, kEnd})), kRecovered, "holds no QNF_CONFIGURATION element, only", "A B",
     "EMAIL_ACCOUNT \"A\" stood outside QNF_CONFIGURATION", nullptr, nullptr, nullptr},
    // 4. An account where accounts do not stand.
    {"AccountAfterTheEnd", Scrambled(Text({kRoot, kA, kEnd, kB})), kRecovered, "stood out of their place", "A B",
     "EMAIL_ACCOUNT \"B\" stood outside QNF_CONFIGURATION", nullptr, nullptr, nullptr},
    {"AccountAfterASelfClosedTop", Scrambled(Text({"<QNF_CONFIGURATION VENDOR=\"V\"/>\n", kA})), kRecovered,
     "stood out of their place", "A", "EMAIL_ACCOUNT \"A\" stood outside QNF_CONFIGURATION", nullptr, nullptr,
     nullptr},
    {"AccountInsideTheOptions",
     Scrambled(Text({kRoot, "\t<OPTIONS EMAIL_CLIENT=\"c\">\n", kA, "\t</OPTIONS>\n", kB, kEnd})), kRecovered,
     "stood out of their place", "A B", "EMAIL_ACCOUNT \"A\" stood inside OPTIONS", "OPTIONS", "EMAIL_CLIENT", "c"},
    {"SecondOptions",
     Scrambled(Text({kRoot, "\t<OPTIONS EMAIL_CLIENT=\"c\"/>\n", kA,
                     "\t<OPTIONS EMAIL_CLIENT=\"d\">\n\t\t<SMTP_SERVER SERVER_NAME=\"s\"/>\n\t</OPTIONS>\n", kEnd})),
     kRecovered, "stood out of their place", "A", "A second OPTIONS", "OPTIONS/SMTP_SERVER", "SERVER_NAME", "s"},
};

int OptionsCount(const Configuration &config) {
  int count = 0;
  int32_t cursor = 0;
  while (TalqElement *child = TalqNextElement(config.ConfigRoot, &cursor))
    if (std::string(child->lpszName) == "OPTIONS") ++count;
  return count;
}

void ExpectReadWhole(const PlacementCase &c, const LoadedConfig &loaded) {
  ASSERT_NE(loaded.config->ConfigRoot, nullptr);
  EXPECT_STREQ(loaded.config->ConfigRoot->lpszName, "QNF_CONFIGURATION");
  EXPECT_EQ(AccountList(*loaded.config), c.accounts);
  EXPECT_LE(OptionsCount(*loaded.config), 1);
  if (c.optionPath) {
    EXPECT_EQ(GetAttributeText(TalqFindPath(loaded.config->ConfigRoot, c.optionPath), c.option), c.value);
  }
}

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, EveryWholeAccountIsListedAndTheFileKept) {
  const PlacementCase &c = GetParam();
  ConfigFolders folders;
  WriteWholeFile(folders.File(), c.file);
  const LoadedConfig first = LoadFrom(folders.data.Path(), folders.settings.Path());
  EXPECT_EQ(first.status.State, c.state) << first.status.Message();
  EXPECT_NE(first.status.Reason.find(c.reason), std::string::npos) << first.status.Reason;
  EXPECT_TRUE(first.status.Saved) << first.status.SaveError;
  ExpectReadWhole(c, first);
  if (*c.notice) {
    EXPECT_NE(first.status.Message().find(c.notice), std::string::npos) << first.status.Message();
  }
  if (c.state == kLoaded) {
    EXPECT_EQ(first.status.Message(), "");
    EXPECT_EQ(ReadWholeFile(folders.File()), c.file);
    EXPECT_TRUE(SetAsideFiles(folders.data.Path()).empty());
  } else {
    EXPECT_EQ(ReadWholeFile(first.status.SetAsidePath), c.file);
    EXPECT_EQ(SetAsideFiles(folders.data.Path()).size(), 1u);
  }

  // Saved again (as after Options and OK) and read at the next start: the
  // same, as it stands.
  ASSERT_TRUE(SaveConfiguration(*first.config));
  const LoadedConfig next = LoadFrom(folders.data.Path(), folders.settings.Path());
  EXPECT_EQ(next.status.State, kLoaded) << next.status.Message();
  EXPECT_EQ(next.status.Message(), "");
  ExpectReadWhole(c, next);
}

INSTANTIATE_TEST_SUITE_P(Config, Placement, testing::ValuesIn(kPlacementCases),
                         [](const testing::TestParamInfo<PlacementCase> &info) { return info.param.name; });

// The accounts that stood inside another account are its own again: editing
// or deleting the outer one leaves them, and so does changing the options.
TEST(Placement, NestedAccountsOutliveEditsOfTheOuterOne) {
  ConfigFolders folders;
  WriteWholeFile(folders.File(),
                 Scrambled(Text({kRoot, "\t<OPTIONS EMAIL_CLIENT=\"c\">\n\t<OPTIONS>\n",
                                 "\t<EMAIL_ACCOUNT DESCRIPTION=\"A\" ADDRESS=\"a@example.org\">\n", kB,
                                 "\t<EMAIL_ACCOUNT DESCRIPTION=\"C\"/>\n", kEnd})));
  LoadedConfig loaded = LoadFrom(folders.data.Path(), folders.settings.Path());
  ASSERT_EQ(AccountList(*loaded.config), "A B C");
  Configuration &config = *loaded.config;
  EmailAccount edited = ReadEmailAccount(FindEmailAccount(config, "A"));
  edited.Address = "new@example.org";
  PutEmailAccount(config, edited, &edited.Description);
  ASSERT_TRUE(SaveConfiguration(config));
  EXPECT_EQ(AccountList(*LoadFrom(folders.data.Path(), folders.settings.Path()).config), "B C A");
  WriteOptions(config, OptionsValues());
  ASSERT_TRUE(SaveConfiguration(config));
  ASSERT_TRUE(ClearEmailAccount(config, "A"));
  ASSERT_TRUE(SaveConfiguration(config));
  const LoadedConfig next = LoadFrom(folders.data.Path(), folders.settings.Path());
  EXPECT_EQ(next.status.State, kLoaded) << next.status.Message();
  EXPECT_EQ(AccountList(*next.config), "B C");
  EXPECT_EQ(GetAttributeText(TalqFindPath(next.config->ConfigRoot, "OPTIONS"), "SIZE_LIMIT"), "100");
  EXPECT_EQ(OptionsCount(*next.config), 1);
}

}  // namespace
