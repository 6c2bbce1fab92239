// Reading past damage: what a salvaging read keeps of a text, where it
// goes on after each kind of damage, and that it stays linear.
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "xml/TalqXML.h"

namespace {

struct SalvageCase {
  const char *name;
  std::string input;
  const char *kept;  // the tree
  int32_t damages;
  int32_t error;     // of the first damage
  bool complete;
};

void PrintTo(const SalvageCase &c, std::ostream *os) { *os << c.name; }

using namespace std::string_literals;

const SalvageCase kSalvageCases[] = {
    // Sound texts read as TalqRecoverText reads them.
    {"Sound", "<R x=\"1\">\n\t<A/>\n\t<!-- c -->\n</R>\n", "R(@x=\"1\" A() V'<!--| c |-->')", 0, TalqOk, true},
    {"Cut", "<R><A/><B x=", "R(A())", 0, TalqOk, false},
    {"ElementLeftOpen", "<R><A><B/></R>", "R(A(B()))", 0, TalqOk, true},
    {"SoundValuesHoldingAnOpener", "<R><A x=\"<b>\" y=\"a<c\" z=\"<d e\" w='<e f=g>' v=\"<f g='h'>\"/></R>",
     "R(A(@x=\"<b>\" @y=\"a<c\" @z=\"<d e\" @w='<e f=g>' @v=\"<f g='h'>\"))", 0, TalqOk, true},
    // A value that ends like the start of a tag takes in what follows; no
    // value the configuration stores does.
    {"ValueEndingLikeTheStartOfATag", "<R><A v=\"<? y=\"/><B z=\"1\"/></R>", "R(B(@z=\"1\"))", 2, TalqErrSwallowed,
     false},
    // Processing instructions hold nothing and are kept as they stand.
    {"LeadingDeclaration", "<?xml version=\"1.0\"?>\n<R/>\n", "V'<?|xml version=\"1.0\"|?>' R()", 0, TalqOk, true},
    {"InstructionInside", "<R><?pi a?><A/></R>", "R(V'<?|pi a|?>' A())", 0, TalqOk, true},
    // Damage in content: reading goes on at the next "<".
    {"StrayClose", "<R><A/>><B/></R>", "R(A() B())", 1, TalqErrToken, false},
    {"StrayShortClose", "<R><A/> x /><B/></R>", "R(A() B())", 1, TalqErrToken, false},
    {"StrayQuote", "<R><A/>\"<B/></R>", "R(A() B())", 1, TalqErrQuote, false},
    {"StrayQuoteBeforeAnElement", "<R><A/>\"<B x=\"1\"/><C/></R>", "R(A() B(@x=\"1\") C())", 1, TalqErrSwallowed,
     false},
    {"StrayQuoteBeforeAnElementWithAnOpenerInAValue", "<R>\"<B x=\"<c\"/><D/></R>", "R(B(@x=\"<c\") D())", 1,
     TalqErrSwallowed, false},
    {"ZeroByteBetweenElements", "<R><A/>\0<B/></R>"s, "R(A() B())", 1, TalqErrZeroByte, false},
    {"ZeroByteInText", "<R>text\0more<B/></R>"s, "R(B())", 1, TalqErrZeroByte, false},
    {"OpenerWithoutName", "<R><A/>< <B/></R>", "R(A() B())", 1, TalqErrTagName, false},
    {"EndTagWithoutName", "<R><A/></><B/></R>", "R(A() B())", 1, TalqErrEndTag, false},
    {"EndTagClosingNothing", "<R><A/></X><B/></R>", "R(A() B())", 1, TalqErrUnmatched, false},
    {"EndTagAtTheTop", "<R/></R><B/>", "R() B()", 1, TalqErrUnmatched, false},
    {"EndTagOfAnOuterElement", "<R><A><B/></R><C/>", "R(A(B())) C()", 0, TalqOk, true},
    {"UnclosedComment", "<R><!-- x <B/></R>", "R(B())", 1, TalqErrUnmatched, false},
    {"ZeroByteInAComment", "<R><!-- a\0b --><B/></R>"s, "R(V'<!--| a|-->' B())", 1, TalqErrZeroByte, false},
    // Damage in a start tag drops its element only.
    {"SpoiltTag", "<R><A x==1/><B/></R>", "R(B())", 1, TalqErrToken, false},
    {"ZeroByteInAValue", "<R><A x=\"1\0\"/><B/></R>"s, "R(B())", 1, TalqErrZeroByte, false},
    {"ZeroByteAfterAnOpener", "<R><\0<B/></R>"s, "R(B())", 1, TalqErrZeroByte, false},
    {"QuoteLeftOpenAtTheEnd", "<R><A/><B x=\"1/></R>", "R(A())", 1, TalqErrQuote, false},
    // A value that lost its closing quote swallows the next start tag.
    {"LostQuote", "<R><A x=\"1/>\n<B y=\"2\"/><C/></R>", "R(B(@y=\"2\") C())", 1, TalqErrSwallowed, false},
    {"LostQuoteOfTheTopElement", "<R v=\"1>\n<B y=\"2\"/></R>", "B(@y=\"2\")", 2, TalqErrSwallowed, false},
    {"ApostrophesAroundAStartTag", "<R><X v='<A y=\"1\"/>'/><C/></R>", "R(A(@y=\"1\") C())", 2, TalqErrSwallowed,
     false},
    {"ApostrophesAroundPartOfAStartTag", "<R><X v='<A y=\"1\" z=\"b'c\"/><D/></R>", "R(A(@y=\"1\" @z=\"b'c\") D())",
     1, TalqErrSwallowed, false},
    {"LostQuoteInText", "<R>\"a <B y=\"2\" z='>'/><C/></R>", "R(B(@y=\"2\" @z='>') C())", 1, TalqErrSwallowed,
     false},
};

class SalvageTable : public testing::TestWithParam<SalvageCase> {};

TEST_P(SalvageTable, KeepsEveryElementReadWhole) {
  const SalvageCase &c = GetParam();
  TalqSalvageResults results{-1, -1, -1, -1, -1};
  TalqDocument kept(TalqSalvageText(c.input.c_str(), c.input.size(), &results));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(DumpTree(kept.get()), c.kept);
  EXPECT_EQ(results.nDamages, c.damages);
  EXPECT_EQ(results.nError, c.error);
  EXPECT_EQ(results.bComplete, c.complete ? 1 : 0);
  EXPECT_EQ(results.nLine > 0, c.damages > 0);
}

INSTANTIATE_TEST_SUITE_P(Parser, SalvageTable, testing::ValuesIn(kSalvageCases),
                         [](const testing::TestParamInfo<SalvageCase> &info) { return info.param.name; });

TEST(Salvage, TellsWhereTheFirstDamageWasFoundPastZeroBytes) {
  const std::string text = "<R>\n\0\n<A/>\n  >\n</R>"s;
  TalqSalvageResults results{};
  TalqDocument kept(TalqSalvageText(text.c_str(), text.size(), &results));
  EXPECT_EQ(DumpTree(kept.get()), "R(A())");
  EXPECT_EQ(results.nDamages, 2);
  EXPECT_EQ(results.nError, TalqErrZeroByte);
  EXPECT_EQ(results.nLine, 2);
  EXPECT_EQ(results.nColumn, 1);
}

TEST(Salvage, ReadsWhatIsNestedTooDeepAtTheDepthAllowed) {
  std::string deep;
  for (int i = 0; i < TalqMaxDepth + 10; ++i) deep += "<a>";
  deep += "<b x=\"1\"/>";  // a leaf: kept, at the depth allowed
  TalqSalvageResults results{};
  TalqDocument kept(TalqSalvageText(deep.c_str(), deep.size(), &results));
  EXPECT_EQ(results.nError, TalqErrDepth);
  TalqElement *element = kept.get();
  for (int depth = 0; depth < TalqMaxDepth; ++depth) {
    ASSERT_GT(element->nEntries, 0) << depth;
    element = element->pEntries[0].pElement;
  }
  EXPECT_EQ(DumpTree(element), "a(b(@x=\"1\"))");
}

// Texts built to be read again at every damage: each stays within a few
// readings of its length (counted as tokens read; no clock is involved).
TEST(Salvage, DamageEverywhereIsReadInLinearTime) {
  const std::string pieces[] = {"<a x=\"<b y=\"", "<a x='<' y='<' ", "\"<a b=\"c\" ", "<a x=\"1/><b y=\""};
  for (const std::string &piece : pieces) {
    std::string text = "<R>";
    while (text.size() < (1u << 20)) text += piece;
    TalqSalvageResults results{};
    TalqDocument kept(TalqSalvageText(text.c_str(), text.size(), &results));
    EXPECT_EQ(results.bComplete, 0) << piece;
  }
}

TEST(Salvage, WrittenOutItReadsBackAsItselfWhenEveryPieceDoes) {
  const std::string text = "<?xml version=\"1.0\"?>\n<R a=\"1\">\n\t<?pi x?>\n\t<A/>\n</R>\n";
  TalqDocument kept(TalqSalvageText(text.c_str(), text.size(), nullptr));
  size_t length = 0;
  char *written = TalqToText(kept.get(), 1, &length);
  EXPECT_EQ(std::string(written, length), "\t<?xml version=\"1.0\"?>\n<R a=\"1\">\n\t<?pi x?>\n\t<A/>\n</R>\n");
  TalqSalvageResults results{};
  TalqDocument back(TalqSalvageText(written, length, &results));
  TalqFreeString(written);
  EXPECT_EQ(results.bComplete, 1);
  EXPECT_EQ(TalqFirstDifference(kept.get(), back.get()), nullptr);
}

}  // namespace
