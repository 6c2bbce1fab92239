// The parser: resulting tree, error code and error position per input.
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "xml/TalqXML.h"

namespace {

// Pins down the parser's behaviour, from whole texts to single tokens. Most inputs are rows of a
// table: each is parsed, then either the tree, dumped as text, or the error code and position is
// compared. Separate tests cover what a dump cannot show, such as copied input, parent links,
// shared delimiters, the nesting limit and the growth of a long entry array. The tokenizer tests
// set up a parse state by hand and call the lower functions on it directly, so a failure there
// points below the tree building.
struct ParseCase {
  const char *name;
  std::string input;
  int32_t error;
  int32_t line;    // checked when error != TalqOk
  int32_t column;
  // In a dump, parentheses hold an element's entries, @ marks an attribute, T a text run and V a
  // verbatim section, whose opener, text and closer are parted by "|".
  const char *tree;  // checked when error == TalqOk
};

// An error column is one past the last character read: "</A>" has four characters and fails at
// column 5. An end tag closes an open element whose name begins the tag's name, so "</ABC>" closes
// A but "</A>" does not close ABC. The innermost match wins: in "<AB><A></AB><C/>" the end tag
// closes just the inner A, and C lands inside AB.
const ParseCase kParseCases[] = {
    // Empty input and white space only.
    {"Empty", "", TalqOk, 0, 0, ""},
    {"WhiteOnly", " \t\r\n ", TalqOk, 0, 0, ""},
    // Elements left open at the end of the text are kept.
    {"OpenAtEnd", "<A><B>", TalqOk, 0, 0, "A(B())"},
    {"NameAtEnd", "<A", TalqOk, 0, 0, "A()"},
    {"OpenTextRunDropped", "<A>text", TalqOk, 0, 0, "A()"},
    {"EndInsideTag", "<A x=", TalqOk, 0, 0, "A()"},
    // Attributes: unquoted, bare, quoted (quotes kept), apostrophes.
    {"UnquotedAndBare", "<A x=1 y>", TalqOk, 0, 0, "A(@x=1 @y)"},
    {"QuotedKeepsQuotes", "<A x=\"a b\">", TalqOk, 0, 0, "A(@x=\"a b\")"},
    {"Apostrophes", "<A x='1' >", TalqOk, 0, 0, "A(@x='1')"},
    {"SpacesAroundEquals", "<A x = \"1\" y=2/>", TalqOk, 0, 0, "A(@x=\"1\" @y=2)"},
    {"BareBeforeShortClose", "<A x/>", TalqOk, 0, 0, "A(@x)"},
    {"ValueBeforeShortClose", "<A x=1/>", TalqOk, 0, 0, "A(@x=1)"},
    {"WhiteAfterOpen", "<  A/>", TalqOk, 0, 0, "A()"},
    {"Siblings", "<A/><B/>", TalqOk, 0, 0, "A() B()"},
    {"HighBytesAreWordCharacters", "<\xC4\xE9 x=\xFF?\"/>", TalqOk, 0, 0, "\xC4\xE9(@x=\xFF?\")"},
    // End tags: any letter case, prefix match, one end tag closing several.
    {"EndTagLowerCase", "<A></a>", TalqOk, 0, 0, "A()"},
    {"EndTagLongerName", "<A></ABC>", TalqOk, 0, 0, "A()"},
    {"EndTagWhiteBeforeClose", "<A></A  >", TalqOk, 0, 0, "A()"},
    {"OneEndTagClosesThree", "<A><B><C></A>", TalqOk, 0, 0, "A(B(C()))"},
    {"EndTagBeginningWithInnerName", "<AB><A></AB><C/>", TalqOk, 0, 0, "AB(A() C())"},
    {"PendingEndTagConsumedByOuter", "<B><A></BA><C/>", TalqOk, 0, 0, "B(A()) C()"},
    {"EndTagShorterNameUnmatched", "<ABC></A>", TalqErrUnmatched, 1, 10, nullptr},
    {"EndTagReachesRoot", "<A><B></C></A>", TalqErrUnmatched, 1, 11, nullptr},
    {"EndTagAtTopLevel", "</A>", TalqErrUnmatched, 1, 5, nullptr},
    {"HighBytesNotCaseFolded", "<\xC4></\xE4>", TalqErrUnmatched, 1, 8, nullptr},
    {"EndTagWithoutName", "<A></>", TalqErrEndTag, 1, 7, nullptr},
    {"EndTagNameThenEnd", "</A", TalqErrEndTag, 1, 4, nullptr},
    {"EndTagNameThenWord", "<A></A B>", TalqErrEndTag, 1, 9, nullptr},
    // Text runs.
    {"TextRun", "<A>x = y</A>", TalqOk, 0, 0, "A(T'x = y')"},
    {"TextRunTrimmedBeforeTag", "<A>x = y \n\t<B/></A>", TalqOk, 0, 0, "A(T'x = y' B())"},
    {"TextRunKeepsInnerLines", "<A> a\n b </A>", TalqOk, 0, 0, "A(T'a\n b')"},
    {"CloseInsideQuotedText", "<A>x \">\" y</A>", TalqOk, 0, 0, "A(T'x \">\" y')"},
    {"SlashInText", "<A>a/b</A>", TalqOk, 0, 0, "A(T'a/b')"},
    {"TextAtTopLevel", "hello <A/>", TalqOk, 0, 0, "T'hello' A()"},
    // Tokens where they are not allowed.
    {"CloseInContent", "<A>>", TalqErrToken, 1, 5, nullptr},
    {"ShortCloseInContent", "<A>/>", TalqErrToken, 1, 6, nullptr},
    {"CloseExpectingValue", "<A x=>", TalqErrToken, 1, 7, nullptr},
    {"QuotedExpectingName", "<A \"v\">", TalqErrToken, 1, 7, nullptr},
    {"EqualsExpectingName", "<A =1>", TalqErrToken, 1, 5, nullptr},
    {"OpenInsideTag", "<A x <B>", TalqErrToken, 1, 7, nullptr},
    {"EqualsTwice", "<A x==1>", TalqErrToken, 1, 7, nullptr},
    {"VerbatimInsideTag", "<A <!-- c -->", TalqErrToken, 1, 8, nullptr},
    // Missing tag names.
    {"OpenAtEnd2", "<", TalqErrTagName, 1, 2, nullptr},
    {"DeclOpenAtEnd", "<?", TalqErrTagName, 1, 3, nullptr},
    {"OpenThenClose", "<A><>", TalqErrTagName, 1, 6, nullptr},
    // An unclosed quote read where a tag name belongs leaves TagName.
    {"UnclosedQuoteAsTagName", "<\"abc", TalqErrTagName, 1, 6, nullptr},
    {"UnclosedQuote", "<A x=\"abc", TalqErrQuote, 1, 10, nullptr},
    {"ApostropheInsideWord", "<A>it's</A>", TalqOk, 0, 0, "A(T'it's')"},
    {"UnclosedQuoteInText", "<A>it 's", TalqErrQuote, 1, 9, nullptr},
    // Verbatim sections.
    {"EmptyCData", "<A><![CDATA[]]></A>", TalqOk, 0, 0, "A(V'<![CDATA[||]]>')"},
    {"CDataKeepsMarkup", "<A><![CDATA[<b> & \"]]></A>", TalqOk, 0, 0, "A(V'<![CDATA[|<b> & \"|]]>')"},
    {"Comment", "<A><!-- x --></A>", TalqOk, 0, 0, "A(V'<!--| x |-->')"},
    {"PreLowerCaseOpener", "<A><pre>x</PRE></A>", TalqOk, 0, 0, "A(V'<PRE>|x|</PRE>')"},
    {"PreLowerCaseCloser", "<A><pre>x</pre></A>", TalqErrUnmatched, 1, 9, nullptr},
    {"ScriptMixedCase", "<A><SCRIPT>a<b</Script></A>", TalqOk, 0, 0, "A(V'<Script>|a<b|</Script>')"},
    {"Doctype", "<!DOCTYPE html><A/>", TalqOk, 0, 0, "V'<!DOCTYPE| html|>' A()"},
    {"TextBeforeVerbatim", "<A>t <!--c--></A>", TalqOk, 0, 0, "A(T't' V'<!--|c|-->')"},
    {"UnclosedComment", "<A><!-- x", TalqErrUnmatched, 1, 8, nullptr},
    // Declarations: the "?" of "?>" disappears; content follows inside.
    {"Declaration", "<?xml version=\"1.0\"?><R/>", TalqOk, 0, 0, "?xml(@version=\"1.0\" R())"},
    {"DeclarationUnquotedValue", "<?xml v=1.0?>", TalqOk, 0, 0, "?xml(@v=1.0)"},
    {"DeclarationBareName", "<?xml a?>", TalqOk, 0, 0, "?xml(@a)"},
    {"DeclarationValueOnlyMark", "<?xml a=? b=c?/>", TalqOk, 0, 0, "?xml(@a @b=c)"},
    {"QuestionMarkKeptOutsideDeclaration", "<x a?>", TalqOk, 0, 0, "x(@a?)"},
    // Error position counts lines at LF; CR and TAB are columns.
    {"PositionThirdLine", "<A>\n\n   >", TalqErrToken, 3, 5, nullptr},
    {"PositionCrTab", "<A>\r\n\t\r>", TalqErrToken, 2, 4, nullptr},
};

// GoogleTest finds this through the namespace of ParseCase and prints the row's name on failure;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, TreeErrorAndPosition) {
  const ParseCase &c = GetParam();
  // The fields start at -1, so one that the parser leaves unset fails the checks below, which
  // expect real codes and a line of 0 on success.
  TalqResults results{-1, -1, -1, -1};
  TalqDocument document = Parse(c.input, &results);
  EXPECT_EQ(results.nError, c.error);
  if (c.error == TalqOk) {
    // Must stop the test on null, since the dump below needs a tree.
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(DumpTree(document.get()), c.tree);
    EXPECT_EQ(results.nLine, 0);
  } else {
    EXPECT_EQ(document, nullptr);
    EXPECT_EQ(results.nLine, c.line);
    EXPECT_EQ(results.nColumn, c.column);
  }
  // Without a results record the outcome is the same.
  TalqDocument again(TalqParseText(c.input.c_str(), nullptr));
  EXPECT_EQ(again != nullptr, c.error == TalqOk);
}

// The row names become test names, so they must be unique and hold just letters, digits and
// underscores. "OpenAtEnd" is taken, hence "OpenAtEnd2" for the lone "<".
INSTANTIATE_TEST_SUITE_P(Parser, ParseTable, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase> &info) { return info.param.name; });

TEST(Parser, QuotedValueKeepsBothQuoteCharacters) {
  TalqDocument document = Parse("<A x=\"a b c\"/>");
  ASSERT_NE(document, nullptr);
  TalqAttribute *pAttribute = TalqFindAttribute(TalqFindPath(document.get(), "A"), "x");
  ASSERT_NE(pAttribute, nullptr);
  // Five characters of text and the two quotes make 7.
  EXPECT_EQ(std::string(pAttribute->lpszValue).size(), 7u);
}

TEST(Parser, TreeHoldsCopiesOfTheInput) {
  std::string text = "<A x=1>hello<![CDATA[v]]></A>";
  TalqDocument document = Parse(text);
  // Overwrites the characters after parsing. A tree that still pointed into this string would show
  // "#" in the dump.
  text.assign(text.size(), '#');
  EXPECT_EQ(DumpTree(document.get()), "A(@x=1 T'hello' V'<![CDATA[|v|]]>')");
}

TEST(Parser, ParentLinksAndVerbatimDelimitersPointIntoTheTable) {
  TalqDocument document = Parse("<A><B/><!--c--></A>");
  TalqElement *a = TalqFindPath(document.get(), "A");
  TalqElement *b = TalqFindPath(a, "B");
  EXPECT_EQ(a->pParent, document.get());
  EXPECT_EQ(b->pParent, a);
  // Entry 0 is B, so the comment is entry 1.
  const TalqVerbatim *pVerbatim = a->pEntries[1].pVerbatim;
  // Both sides are char pointers, so this compares addresses and not text: an equal copy of the
  // delimiter would fail. Row 3 of the table is the comment row.
  EXPECT_EQ(pVerbatim->lpszOpen, TalqDelimiterTable()[3].lpszOpen);
  EXPECT_EQ(pVerbatim->lpszClose, TalqDelimiterTable()[3].lpszClose);
}

// No end tags are needed, because the parser keeps elements that are still open when the text
// ends.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  return text;
}

TEST(Parser, NestingUpToTheLimitIsAccepted) {
  TalqResults results{};
  TalqDocument document = Parse(Nested(TalqMaxDepth), &results);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(results.nError, TalqOk);
}

TEST(Parser, DeeperNestingFailsWithItsOwnCode) {
  // The far deeper input must give the same column as the one a single level too deep, which shows
  // that parsing stops at the first element over the limit.
  for (int depth : {TalqMaxDepth + 1, 100000}) {
    TalqResults results{};
    TalqDocument document = Parse(Nested(depth), &results);
    EXPECT_EQ(document, nullptr) << depth;
    EXPECT_EQ(results.nError, TalqErrDepth) << depth;
    EXPECT_EQ(results.nLine, 1);
    // Just past the name of the first element too deep.
    EXPECT_EQ(results.nColumn, 3 * TalqMaxDepth + 3);
  }
}

// A quarter of the siblings that a file of the largest size read can hold:
// growing the entry array must not move every entry at each step (that
// would not end in any reasonable time).
TEST(Parser, LongFlatTextParses) {
  // "<B/>" is 4 bytes, so a file of the largest size holds about a fourth of that number of
  // siblings, and a quarter of those is a sixteenth.
  const int32_t count = static_cast<int32_t>(TalqMaxFileSize / 16);
  std::string text = "<A>";
  text.reserve(TalqMaxFileSize / 4);
  // One sibling fewer leaves room for the 3 bytes of "<A>", so the text stays within the space
  // reserved.
  for (int32_t i = 0; i < count - 1; ++i) text += "<B/>";
  TalqDocument document = Parse(text);
  ASSERT_NE(document, nullptr);
  TalqElement *a = TalqFindPath(document.get(), "A");
  EXPECT_EQ(a->nEntries, count - 1);
  // The capacity is the entry count rounded up to a multiple of 5: 7 entries would give (7 + 4) /
  // 5 * 5 = 10.
  EXPECT_EQ(a->nCapacity, (count - 1 + 4) / 5 * 5);
}

// Tokens, read one after another from one text.
TEST(Tokenizer, KindsStartsAndLengths) {
  const char *text = " <a x=\"q q\" y='z'>w1 w2</a><?d?/><!--c-->/ />";
  TalqParseState state{};
  state.lpszInput = text;
  // The state is set up by hand here, so the first-call mark and the delimiter table must be
  // filled in before the first token is asked for.
  state.bFirstCall = 1;
  state.pDelimiters = TalqDelimiterTable();
  struct Expected {
    int32_t kind;
    const char *text;
  };
  // The tokenizer gives just the opener of a verbatim section and does not skip its body, so "c--"
  // and ">" follow as ordinary tokens. It also leaves the "?" on "d?". A lone "/" is a word, while
  // "/>" is one token. The end token may be asked for again.
  const Expected expected[] = {
      {TalqTokOpen, "<"},         {TalqTokWord, "a"},      {TalqTokWord, "x"},
      {TalqTokEquals, "="},       {TalqTokQuoted, "\"q q\""}, {TalqTokWord, "y"},
      {TalqTokEquals, "="},       {TalqTokQuoted, "'z'"},  {TalqTokClose, ">"},
      {TalqTokWord, "w1"},        {TalqTokWord, "w2"},     {TalqTokEndOpen, "</"},
      {TalqTokWord, "a"},         {TalqTokClose, ">"},     {TalqTokDeclOpen, "<?"},
      {TalqTokWord, "d?"},        {TalqTokShortClose, "/>"}, {TalqTokVerbatim, "<!--"},
      {TalqTokWord, "c--"},       {TalqTokClose, ">"},     {TalqTokWord, "/"},
      {TalqTokShortClose, "/>"},  {TalqTokEnd, ""},        {TalqTokEnd, ""},
  };
  for (const Expected &e : expected) {
    TalqToken token = TalqNextToken(&state);
    EXPECT_EQ(token.nKind, e.kind) << e.text;
    // A token is a start and a length within the input, with no zero byte after it, so the string
    // must be built from both.
    EXPECT_EQ(std::string(token.lpszStart, static_cast<size_t>(token.nLength)), e.text);
  }
  EXPECT_EQ(state.nError, TalqOk);
  // The second end token must not move the position past the text.
  EXPECT_EQ(state.nPosition, static_cast<int32_t>(std::string(text).size()));
}

TEST(Tokenizer, NextCharStopsAtTheEnd) {
  TalqParseState state{};
  state.lpszInput = "a";
  EXPECT_EQ(TalqNextChar(&state), 'a');
  EXPECT_EQ(TalqNextChar(&state), '\0');
  EXPECT_EQ(TalqNextChar(&state), '\0');
  // Reading at the end gives zero and does not advance, so repeated calls cannot run past the
  // terminator.
  EXPECT_EQ(state.nPosition, 1);
}

TEST(Tokenizer, TrimEndAndWhiteAreAsciiOnly) {
  // The result is the length that remains: four trailing white characters of 6 leave 2.
  EXPECT_EQ(TalqTrimEnd("ab \t\r\n", 6), 2);
  EXPECT_EQ(TalqTrimEnd("   ", 3), 0);
  // 0xA0 and 0x85 are white space in some code pages, never here.
  EXPECT_EQ(TalqTrimEnd("a\xA0\x85", 3), 3);
  TalqParseState state{};
  state.lpszInput = "\xA0x";
  // Skipping gives the first character that is not white, here the very first one.
  EXPECT_EQ(TalqSkipWhite(&state), '\xA0');
}

TEST(Tokenizer, DelimiterTableRowsInOrder) {
  const TalqDelimiters *table = TalqDelimiterTable();
  const char *rows[][2] = {{"<![CDATA[", "]]>"}, {"<PRE>", "</PRE>"}, {"<Script>", "</Script>"},
                           {"<!--", "-->"},      {"<!DOCTYPE", ">"}};
  // The order counts, because other tests pick rows by number, such as 3 for comments.
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(table[i].lpszOpen, rows[i][0]);
    EXPECT_STREQ(table[i].lpszClose, rows[i][1]);
  }
  // A row of null pointers ends the table, so a loop over it needs no count.
  EXPECT_EQ(table[5].lpszOpen, nullptr);
  EXPECT_EQ(table[5].lpszClose, nullptr);
}

TEST(Parser, ErrorPositionOfTheThirdLine) {
  TalqResults results{};
  // Position 10 is the end of the text. The character given back is the one just before it, h, the
  // fourth on its line, and the column is again one further.
  EXPECT_EQ(TalqErrorPosition("ab\ncd\nefgh", 10, &results), 'h');
  EXPECT_EQ(results.nLine, 3);
  EXPECT_EQ(results.nColumn, 5);
}

}  // namespace
