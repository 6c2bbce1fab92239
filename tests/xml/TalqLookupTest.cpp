// Look-ups by path and attribute, attribute text and quoting.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "xml/TalqXML.h"

namespace {

// Checks how elements and attributes are found in a parsed tree, how missing steps of a path are
// created, and how quotes are added and removed. The Lookup tests share this text: the fixture
// parses it, keeps the top element and searches from there. Paths and attribute names match by
// prefix in any letter case with the first match winning, so the order of entries here decides
// results. FindElementByAttribute is stricter about the element name and the value. The later
// tests build their own roots or work on plain strings.
const char kConfig[] =
    "<QNF_CONFIGURATION VENDOR=\"V\">\n"
    "\t<EMAIL_ACCOUNT DESCRIPTION=\"Home\" ADDRESS=\"a@b\" SERVER_TYPE=\"0\" INCOMING_SERVER=\"pop\" "
    "ACCOUNT_NAME=\"u\" PASSWORD=\"pw\" SERVER_PORT=\"110\"/>\n"
    "\t<EMAIL_ACCOUNT DESCRIPTION=\"Work\" BARE EMPTY=\"\"/>\n"
    "\t<OPTIONS EMAIL_CLIENT=\"\" SIZE_LIMIT=\"100\">\n"
    "\t\t<SMTP_SERVER SERVER_NAME=\"\" SERVER_PORT=\"25\"/>\n"
    "\t</OPTIONS>\n"
    "\t<OPT2 X=\"later\"/>\n"
    "\t<P><Q/></P>\n"
    "\t<P><R/></P>\n"
    "</QNF_CONFIGURATION>\n";

// GoogleTest builds a new fixture for each test, so a test may clear or append elements without
// changing what the others see.
class Lookup : public testing::Test {
 protected:
  void SetUp() override {
    document_ = Parse(kConfig);
    ASSERT_NE(document_, nullptr);
    top_ = TalqFindPath(document_.get(), "QNF_CONFIGURATION");
    ASSERT_NE(top_, nullptr);
    // Values that the parser would not produce but a writer may store.
    TalqElement *work = FindElementByAttribute(top_, "EMAIL_ACCOUNT", "DESCRIPTION", "Work");
    ASSERT_NE(work, nullptr);
    // The raw value is x followed by two quotes. Reading takes one quote off the end and none off
    // the start, which leaves x and one quote.
    TalqAppendAttribute(work, "HALF", "x\"\"", nGrowBy);
    TalqAppendAttribute(work, "LEFT", "\"\"y", nGrowBy);
  }
  // Holds the tree that top_ points into, so top_ is usable just as long as this document is.
  TalqDocument document_;
  TalqElement *top_ = nullptr;
};

struct PathCase {
  const char *path;
  const char *found;  // the found element's name, or null
};

// Each step of a path settles on the first child it matches and does not go back. For "P/R" the
// first P is taken, it holds just Q, and the search ends with null although the second P has an R.
TEST_F(Lookup, FindPathCases) {
  const PathCase cases[] = {
      {"OPTIONS", "OPTIONS"},
      {"OPT", "OPTIONS"},             // prefix: the first match wins
      {"options", "OPTIONS"},         // letter case ignored
      {"OPTIONS/", "OPTIONS"},        // a trailing "/" is ignored
      {"OPTIONS/SMTP", "SMTP_SERVER"},
      {"opt/smtp_server/", "SMTP_SERVER"},
      {"OPT2", "OPT2"},
      {"OPTIONSX", nullptr},          // a longer step never matches a shorter name
      {"/OPTIONS", nullptr},
      {"OPTIONS//SMTP", nullptr},
      {"", nullptr},
      {"/", nullptr},
      {"P/Q", "Q"},
      {"P/R", nullptr},               // the first P is taken, the second never tried
      {"OPTIONS/SMTP_SERVER/X", nullptr},
  };
  for (const PathCase &c : cases) {
    TalqElement *found = TalqFindPath(top_, c.path);
    if (c.found) {
      // Stops the test here on null, since the next check reads the element's name.
      ASSERT_NE(found, nullptr) << c.path;
      EXPECT_STREQ(found->lpszName, c.found) << c.path;
    } else {
      EXPECT_EQ(found, nullptr) << c.path;
    }
  }
  EXPECT_EQ(TalqFindPath(nullptr, "OPTIONS"), nullptr);
  // The search starts among the children of the given element, so the top element itself is found
  // from the document.
  EXPECT_EQ(TalqFindPath(document_.get(), "qnf_conf"), top_);
}

TEST_F(Lookup, ClearedElementsAreInvisible) {
  TalqElement *options = TalqFindPath(top_, "OPTIONS");
  // Before this call "OPT" would find OPTIONS, the earlier match. Once that is cleared, the search
  // must pass over it and reach OPT2.
  TalqClearElement(options);
  TalqElement *found = TalqFindPath(top_, "OPT");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->lpszName, "OPT2");
}

struct AttributeCase {
  const char *element;  // description of the account
  const char *name;
  const char *attribute;  // the name found, or null
  const char *text;       // GetAttributeText
};

// A missing attribute and an empty one both read as "", so the pointer from TalqFindAttribute is
// checked too: it is null for MAPI_PROFILE but not for BARE or EMPTY.
TEST_F(Lookup, AttributeCases) {
  const AttributeCase cases[] = {
      {"Home", "SERVER", "SERVER_TYPE", "0"},  // written before SERVER_PORT
      {"Home", "PASS", "PASSWORD", "pw"},
      {"Home", "password", "PASSWORD", "pw"},
      {"Home", "SERVER_PORT", "SERVER_PORT", "110"},
      {"Home", "MAPI_PROFILE", nullptr, ""},
      {"Home", "PASSWORDS", nullptr, ""},
      {"Work", "BARE", "BARE", ""},            // no "="
      {"Work", "EMPTY", "EMPTY", ""},          // two double quotes
      {"Work", "HALF", "HALF", "x\""},         // one pair removed, ends independent
      {"Work", "LEFT", "LEFT", "\"y"},
  };
  for (const AttributeCase &c : cases) {
    TalqElement *account = FindElementByAttribute(top_, "EMAIL_ACCOUNT", "DESCRIPTION", c.element);
    ASSERT_NE(account, nullptr) << c.element;
    TalqAttribute *attribute = TalqFindAttribute(account, c.name);
    if (c.attribute) {
      ASSERT_NE(attribute, nullptr) << c.name;
      EXPECT_STREQ(attribute->lpszName, c.attribute) << c.name;
    } else {
      EXPECT_EQ(attribute, nullptr) << c.name;
    }
    EXPECT_EQ(GetAttributeText(account, c.name), c.text) << c.name;
  }
  EXPECT_EQ(TalqFindAttribute(nullptr, "X"), nullptr);
  EXPECT_EQ(GetAttributeText(nullptr, "X"), "");
  EXPECT_EQ(GetAttributeText(TalqFindPath(top_, "OPTIONS"), "SIZE"), "100");
  // The failed path gives null, and the null element then reads as empty text, so the two calls
  // can be chained without a check between them.
  EXPECT_EQ(GetAttributeText(TalqFindPath(top_, "NOTHING"), "SIZE"), "");
}

TEST_F(Lookup, FindElementByAttributeIsExact) {
  EXPECT_NE(FindElementByAttribute(top_, "EMAIL_ACCOUNT", "DESCRIPTION", "Home"), nullptr);
  // The attribute name still follows the loose rule, so "desc" finds DESCRIPTION. The element name
  // and the value must agree in full and in letter case, as the next checks show.
  EXPECT_NE(FindElementByAttribute(top_, "EMAIL_ACCOUNT", "desc", "Home"), nullptr);
  EXPECT_EQ(FindElementByAttribute(top_, "email_account", "DESCRIPTION", "Home"), nullptr);
  EXPECT_EQ(FindElementByAttribute(top_, "EMAIL_ACC", "DESCRIPTION", "Home"), nullptr);
  EXPECT_EQ(FindElementByAttribute(top_, "EMAIL_ACCOUNT", "DESCRIPTION", "home"), nullptr);
  EXPECT_EQ(FindElementByAttribute(top_, "EMAIL_ACCOUNT", "DESCRIPTION", "Hom"), nullptr);
  EXPECT_EQ(FindElementByAttribute(nullptr, "EMAIL_ACCOUNT", "DESCRIPTION", "Home"), nullptr);
  // An empty wanted text finds an account whose attribute reads as empty.
  EXPECT_NE(FindElementByAttribute(top_, "EMAIL_ACCOUNT", "EMPTY", ""), nullptr);
}

TEST_F(Lookup, FindElementByAttributeSkipsAClearedFirstAccount) {
  TalqElement *home = FindElementByAttribute(top_, "EMAIL_ACCOUNT", "DESCRIPTION", "Home");
  TalqClearElement(home);
  TalqElement *again = TalqAppendElement(top_, "EMAIL_ACCOUNT", 0, nGrowBy);
  // The value is stored with its quotes, as the parser would keep them, while the search below
  // compares the text without them.
  TalqAppendAttribute(again, "DESCRIPTION", "\"Home\"", nGrowBy);
  EXPECT_EQ(FindElementByAttribute(top_, "EMAIL_ACCOUNT", "DESCRIPTION", "Home"), again);
}

TEST_F(Lookup, DescriptionReadBackFindsItsOwnAccount) {
  // The cursor must start at 0; TalqNextElement moves it on and gives null after the last child,
  // which ends the loop.
  int32_t cursor = 0;
  while (TalqElement *child = TalqNextElement(top_, &cursor)) {
    if (std::string(child->lpszName) != "EMAIL_ACCOUNT") continue;
    std::string description = GetAttributeText(child, "DESCRIPTION");
    // This holds because the descriptions in kConfig differ. With two equal ones, the search would
    // give the first account for both.
    EXPECT_EQ(FindElementByAttribute(top_, "EMAIL_ACCOUNT", "DESCRIPTION", description), child);
  }
}

TEST(FindOrCreatePath, CreatesOnceThenFinds) {
  TalqDocument root(TalqNewRoot());
  TalqElement *top = TalqFindOrCreatePath(root.get(), "QNF_CONFIGURATION");
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->lpszName, "QNF_CONFIGURATION");
  EXPECT_EQ(top->bDeclaration, 0u);
  EXPECT_EQ(TalqFindOrCreatePath(root.get(), "QNF_CONFIGURATION"), top);
  // A prefix in another letter case counts as found, so nothing new is made and the root still has
  // one entry.
  EXPECT_EQ(TalqFindOrCreatePath(root.get(), "qnf"), top);
  EXPECT_EQ(root->nEntries, 1);
}

TEST(FindOrCreatePath, CreatesEachMissingStepAsWritten) {
  TalqDocument root(TalqNewRoot());
  // The missing steps are made with the letter case given, and the trailing "/" adds no fourth,
  // nameless element.
  TalqElement *c = TalqFindOrCreatePath(root.get(), "a/Bb/c/");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(DumpTree(root.get()), "a(Bb(c()))");
  EXPECT_EQ(TalqFindOrCreatePath(root.get(), "A/bB/C"), c);
}

TEST(FindOrCreatePath, EmptyStepGivesNullAndKeepsWhatWasMade) {
  TalqDocument root(TalqNewRoot());
  // Steps are made from left to right, so x already exists when the empty step stops the call. A
  // null result therefore does not mean an unchanged tree.
  EXPECT_EQ(TalqFindOrCreatePath(root.get(), "x//y"), nullptr);
  EXPECT_EQ(DumpTree(root.get()), "x()");
  EXPECT_EQ(TalqFindOrCreatePath(root.get(), ""), nullptr);
  EXPECT_EQ(TalqFindOrCreatePath(root.get(), "/x"), nullptr);
}

TEST(Quote, Cases) {
  EXPECT_EQ(TalqQuote(""), "\"\"");
  EXPECT_EQ(TalqQuote(static_cast<const char *>(nullptr)), "\"\"");
  EXPECT_EQ(TalqQuote("110"), "\"110\"");
  EXPECT_EQ(TalqQuote(std::string("a b")), "\"a b\"");
  EXPECT_EQ(TalqQuote("\"x"), "\"\"x\"");  // nothing escaped
}

// At most one double quote goes from each end, independently. A lone quote is removed once and
// leaves "", three quotes leave one, and apostrophes stay.
TEST(Unquote, Cases) {
  const std::pair<const char *, const char *> cases[] = {
      {"\"110\"", "110"}, {"\"", ""}, {"\"\"", ""}, {"abc\"", "abc"}, {"\"abc", "abc"},
      {"abc", "abc"},     {"", ""},   {"\"\"\"", "\""}, {"'a'", "'a'"},
  };
  for (const auto &c : cases) EXPECT_EQ(TalqUnquote(c.first), c.second) << c.first;
  EXPECT_EQ(TalqUnquote(nullptr), "");
}

}  // namespace
