// Whether a parse read the whole text, and what recovering keeps of a text
// that ends early or does not parse past some point.
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "xml/TalqXML.h"

namespace {

struct RecoverCase {
  const char *name;
  std::string input;
  int32_t error;     // of both parses
  bool complete;
  const char *kept;  // the tree TalqRecoverText gives
};

const RecoverCase kRecoverCases[] = {
    // Whole texts, whatever follows the last element.
    {"Empty", "", TalqOk, true, ""},
    {"OneElement", "<A x=1/>\n", TalqOk, true, "A(@x=1)"},
    {"CommentAfterTheElement", "<A/>\n<!-- c -->\n", TalqOk, true, "A() V'<!--| c |-->'"},
    {"ElementAfterTheElement", "<A></A><B/>", TalqOk, true, "A() B()"},
    {"OneEndTagClosingThree", "<A><B><C></A>", TalqOk, true, "A(B(C()))"},
    // Ending early: open elements keep what they hold whole; an element
    // whose start tag was being read is dropped.
    {"OpenElements", "<A><B/>", TalqOk, false, "A(B())"},
    {"SelfClosedThenOpen", "<A/><B><C/>", TalqOk, false, "A() B(C())"},
    {"NameAtEnd", "<A><B", TalqOk, false, "A()"},
    {"InsideAStartTag", "<A><B x=1 y=", TalqOk, false, "A()"},
    {"AfterAQuotedValue", "<A><B x=\"1\"", TalqOk, false, "A()"},
    {"BeforeTheLastSlash", "<A><B x=\"1\"/", TalqOk, false, "A()"},
    {"OpenTextRun", "<A/>text", TalqOk, false, "A()"},
    {"OpenTextRunInside", "<A><B/>text", TalqOk, false, "A(B())"},
    {"InAQuotedValue", "<A><B/><C x=\"1", TalqErrQuote, false, "A(B())"},
    {"InAQuotedText", "<A><B/>it 's", TalqErrQuote, false, "A(B())"},
    {"InAnEndTag", "<A><B/></A", TalqErrEndTag, false, "A(B())"},
    {"AfterAnEndTagOpener", "<A><B/></", TalqErrEndTag, false, "A(B())"},
    {"AfterAnOpener", "<A><B/><", TalqErrTagName, false, "A(B())"},
    {"InAComment", "<A><B/><!-- c", TalqErrUnmatched, false, "A(B())"},
    // Errors in the middle: what came before is kept, nothing after.
    {"SpoiltStartTag", "<A><B/><C x==1/><D/></A>", TalqErrToken, false, "A(B())"},
    {"CloseInContent", "<A><B/>></A>", TalqErrToken, false, "A(B())"},
    {"UnmatchedEndTag", "<A><B/></C><D/>", TalqErrUnmatched, false, "A(B())"},
    {"EndTagAtTopLevel", "<A/></A><B/>", TalqErrUnmatched, false, "A()"},
};

void PrintTo(const RecoverCase &c, std::ostream *os) { *os << c.name; }

class RecoverTable : public testing::TestWithParam<RecoverCase> {};

TEST_P(RecoverTable, KeepsWhatWasReadWhole) {
  const RecoverCase &c = GetParam();
  TalqResults results{-1, -1, -1, -1};
  TalqDocument kept(TalqRecoverText(c.input.c_str(), &results));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(DumpTree(kept.get()), c.kept);
  EXPECT_EQ(results.nError, c.error);
  EXPECT_EQ(results.bComplete, c.complete ? 1 : 0);

  // TalqParseText tells the same, and gives the same tree whenever it
  // gives one for a whole text.
  TalqResults parsed{-1, -1, -1, -1};
  TalqDocument document = Parse(c.input, &parsed);
  EXPECT_EQ(parsed.nError, results.nError);
  EXPECT_EQ(parsed.bComplete, results.bComplete);
  EXPECT_EQ(parsed.nLine, results.nLine);
  EXPECT_EQ(parsed.nColumn, results.nColumn);
  EXPECT_EQ(document != nullptr, c.error == TalqOk);
  if (c.complete) {
    EXPECT_EQ(DumpTree(document.get()), c.kept);
  }
  EXPECT_NE(TalqDocument(TalqRecoverText(c.input.c_str(), nullptr)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Parser, RecoverTable, testing::ValuesIn(kRecoverCases),
                         [](const testing::TestParamInfo<RecoverCase> &info) { return info.param.name; });

// However a text is cut, the kept tree never holds an element that was not
// in the whole text, and it is whole itself when written and read back.
TEST(Recover, EveryCutOfADocumentReadsBackWhole) {
  const std::string text =
      "<R v=\"1\">\n\t<A x=\"a\" y=b/>\n\t<B>\n\t\t<C z='c'/>\n\t\tsome text\n"
      "\t\t<!-- note -->\n\t</B>\n\t<D/>\n</R>\n";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    TalqResults results{};
    TalqDocument kept(TalqRecoverText(text.substr(0, cut).c_str(), &results));
    EXPECT_EQ(results.bComplete == 1, cut == 0 || cut >= text.find("</R>") + 4);
    if (!kept->nEntries) continue;
    char *written = TalqToText(kept.get(), 1, nullptr);
    TalqResults back{};
    TalqDocument again(TalqRecoverText(written, &back));
    TalqFreeString(written);
    EXPECT_EQ(back.bComplete, 1);
    EXPECT_EQ(DumpTree(again.get()), DumpTree(kept.get()));
  }
}

TEST(Recover, TooDeepTextKeepsTheLevelsAllowed) {
  std::string deep;
  for (int i = 0; i <= TalqMaxDepth; ++i) deep += "<a>";
  TalqResults results{};
  TalqDocument kept(TalqRecoverText(deep.c_str(), &results));
  EXPECT_EQ(results.nError, TalqErrDepth);
  int depth = 0;
  for (TalqElement *element = kept.get(); element->nEntries; element = element->pEntries[0].pElement) ++depth;
  EXPECT_EQ(depth, TalqMaxDepth);
}

}  // namespace
