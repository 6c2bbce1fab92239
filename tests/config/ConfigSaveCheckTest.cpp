// A save never replaces a file that loads with one that would not load
// back as the same document: each case puts into the document one piece
// that the file could not carry, and the save is refused, naming it.
#include <gtest/gtest.h>

#include <functional>

#include "ConfigTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"

using namespace qnf;

namespace {

struct RefusedPiece {
  const char *name;
  std::function<void(TalqElement *account)> put;  // into the account "A"
  const char *reason;                             // how the reason begins
};

void PrintTo(const RefusedPiece &c, std::ostream *os) { *os << c.name; }

TalqElement *Child(TalqElement *account) { return TalqAppendElement(account, "X", 0, nGrowBy); }

const RefusedPiece kRefusedPieces[] = {
    // Written as the last attribute before the ">" of an element with
    // content, "a/" would read back as "a" and "/>".
    {"ValueEndingInSlash",
     [](TalqElement *account) {
       TalqAppendAttribute(account, "ADDRESS", "a/", nGrowBy);
       Child(account);
     },
     "the value of ADDRESS of EMAIL_ACCOUNT \"A\" is not quoted and would not read back"},
    {"AttributeNameEndingInSlash",
     [](TalqElement *account) {
       TalqAppendAttribute(account, "X/", nullptr, nGrowBy);
       Child(account);
     },
     "the attribute name \"X/\" of EMAIL_ACCOUNT \"A\" would not read back"},
    {"AttributeNameWithABlank",
     [](TalqElement *account) { TalqAppendAttribute(account, "SERVER PORT", "\"1\"", nGrowBy); },
     "the attribute name \"SERVER PORT\" of EMAIL_ACCOUNT \"A\" would not read back"},
    {"ElementNameWithABlank", [](TalqElement *account) { TalqAppendElement(account, "MY X", 0, nGrowBy); },
     "the element name \"MY X\" in EMAIL_ACCOUNT \"A\" would not read back"},
    {"ElementNameOfAVerbatimOpener",
     [](TalqElement *account) { TalqAppendText(TalqAppendElement(account, "pre", 0, nGrowBy), "t", nGrowBy); },
     "the element name \"pre\" in EMAIL_ACCOUNT \"A\" would not read back"},
    {"ElementNameMakingAnEndTag", [](TalqElement *account) { TalqAppendElement(account, "/X", 0, nGrowBy); },
     "the element name \"/X\" in EMAIL_ACCOUNT \"A\" would not read back"},
    {"ElementNameWithAControlCharacter",
     [](TalqElement *account) { TalqAppendElement(account, "X\x01", 0, nGrowBy); },
     "the element name \"X?\" in EMAIL_ACCOUNT \"A\" holds a control character"},
    {"ElementDeeperDown",
     [](TalqElement *account) { TalqAppendAttribute(Child(account), "V", "\"a\tb\"", nGrowBy); },
     "the value of V of EMAIL_ACCOUNT \"A\"/X holds a control character"},
    {"TextWithWhiteSpaceAtItsEnd", [](TalqElement *account) { TalqAppendText(account, "t ", nGrowBy); },
     "a text in EMAIL_ACCOUNT \"A\" would not read back"},
    // Read past damage (the loader does), each would begin a start tag
    // that takes in what follows it.
    {"ValueEndingLikeAStartTag",
     [](TalqElement *account) { TalqAppendAttribute(account, "ADDRESS", "\"<x y=\"", nGrowBy); },
     "the value of ADDRESS of EMAIL_ACCOUNT \"A\" would not read back"},
    {"TextHoldingAnOpener", [](TalqElement *account) { TalqAppendText(account, "\"a <b\"", nGrowBy); },
     "a text in EMAIL_ACCOUNT \"A\" would not read back"},
    {"SectionHoldingItsClosingDelimiter",
     [](TalqElement *account) { TalqAppendVerbatim(account, "a-->b", &TalqDelimiterTable()[3], nGrowBy); },
     "a verbatim section in EMAIL_ACCOUNT \"A\" holds its own closing delimiter"},
    // Each piece reads back alone, but not the two together.
    {"TwoTextsInARow",
     [](TalqElement *account) {
       TalqAppendText(account, "a", nGrowBy);
       TalqAppendText(account, "b", nGrowBy);
     },
     "a text in EMAIL_ACCOUNT \"A\" would not read back"},
    // Every piece reads back, but the parser reads no deeper than it
    // allows: only reading the whole text back shows it.
    {"NestedDeeperThanTheParserReads",
     [](TalqElement *account) {
       for (int depth = 0; depth <= TalqMaxDepth; ++depth) account = Child(account);
     },
     "the configuration would not read back as it is, at EMAIL_ACCOUNT \"A\"/X/X/X"},
};

class RefusedSave : public testing::TestWithParam<RefusedPiece> {};

TEST_P(RefusedSave, NamesThePieceAndLeavesTheFile) {
  const RefusedPiece &c = GetParam();
  ConfigFolders folders;
  Configuration config(folders.data.Path(), folders.settings.Path());
  ASSERT_EQ(LoadConfiguration(config).State, ConfigLoadState::FirstRun);
  EmailAccount values;
  values.Description = "A";
  TalqElement *account = PutEmailAccount(config, values);
  ASSERT_TRUE(SaveConfiguration(config));
  const std::string before = ReadWholeFile(folders.File());

  c.put(account);
  ConfigSaveStatus saved = SaveConfiguration(config);
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.Reason.rfind(c.reason, 0), 0u) << saved.Reason;
  EXPECT_EQ(ReadWholeFile(folders.File()), before);

  Configuration again(folders.data.Path(), folders.settings.Path());
  EXPECT_EQ(LoadConfiguration(again).State, ConfigLoadState::Loaded);
  EXPECT_NE(FindEmailAccount(again, "A"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Config, RefusedSave, testing::ValuesIn(kRefusedPieces),
                         [](const testing::TestParamInfo<RefusedPiece> &info) { return info.param.name; });

// A cleared element is never written, so what it held is not checked.
TEST(RefusedSave, ClearedElementsAreNotChecked) {
  ConfigFolders folders;
  Configuration config(folders.data.Path(), folders.settings.Path());
  ASSERT_EQ(LoadConfiguration(config).State, ConfigLoadState::FirstRun);
  EmailAccount values;
  values.Description = "A";
  TalqElement *account = PutEmailAccount(config, values);
  TalqAppendElement(account, "MY X", 0, nGrowBy);
  ASSERT_FALSE(SaveConfiguration(config));
  TalqClearElement(account);
  EXPECT_TRUE(SaveConfiguration(config));
}

}  // namespace
