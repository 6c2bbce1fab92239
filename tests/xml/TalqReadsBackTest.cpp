// Which pieces the writer writes so that they read back, checked against
// the real thing: each piece is put in a tree, written and parsed again.
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "xml/TalqXML.h"

namespace {

// Writes root formatted or not, parses it and tells whether it came back
// the same.
bool WritesBack(const TalqElement *root, int bFormatted) {
  char *text = TalqToText(root, bFormatted, nullptr);
  TalqResults results{};
  TalqDocument back(TalqParseText(text, &results));
  // The text can go before the trees are compared, since the parsed tree holds its own copies.
  TalqFreeString(text);
  // A tree alone does not prove success, because the parser also accepts text that ends inside an
  // open tag. So the result must be complete as well as equal, and the null check comes first
  // because the comparison needs a tree.
  return back && results.bComplete && !TalqFirstDifference(root, back.get());
}

// A, holding what put puts, followed by B; and, for a name, the same with
// content after the start tag, where the tag ends with ">".
template <typename Put>
bool PieceWritesBack(Put put) {
  for (bool content : {false, true}) {
    for (int bFormatted : {0, 1}) {
      // Each of the four rounds starts from a new tree, so put runs up to four times and must add
      // the same piece every time.
      TalqDocument root(TalqNewRoot());
      TalqElement *a = TalqAppendElement(root.get(), "A", 0, nGrowBy);
      put(a);
      // The extra child makes the start tag end with ">" and not "/>". A value such as "a/" then
      // runs into the ">" and reads as a short close, which ends A too early.
      if (content) TalqAppendElement(a, "C", 0, nGrowBy);
      // B shows whether the piece upset what follows it, for example by swallowing the next tag or
      // closing one element too many.
      TalqAppendElement(root.get(), "B", 0, nGrowBy);
      if (!WritesBack(root.get(), bFormatted)) return false;
    }
  }
  return true;
}

// The four tables share this row type. Its flag is the expected answer of both the predicate and
// the real round trip.
struct PieceCase {
  const char *text;
  bool readsBack;
};

void PrintTo(const PieceCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class ValueTable : public testing::TestWithParam<PieceCase> {};

TEST_P(ValueTable, PredicateMatchesTheRoundTrip) {
  const PieceCase &c = GetParam();
  EXPECT_EQ(TalqValueReadsBack(c.text), c.readsBack);
  // Comparing the round trip with the same flag catches a predicate that is too strict as well as
  // one that is too lax.
  EXPECT_EQ(PieceWritesBack([&](TalqElement *a) { TalqAppendAttribute(a, "x", c.text, nGrowBy); }),
            c.readsBack);
}

// The empty value passes because the comparison treats it like no value. A quote inside a word is
// plain text, but a leading one opens a quoted token that must end at the last character: in "a"b
// the token stops after the second quote and b is left over as a word of its own.
INSTANTIATE_TEST_SUITE_P(ReadsBack, ValueTable,
                         testing::Values(PieceCase{"", true}, PieceCase{"1", true}, PieceCase{"\"a b\"", true},
                                         PieceCase{"'a\"b'", true}, PieceCase{"a\"b", true},
                                         PieceCase{"\"<!--\"", true}, PieceCase{"a/b", true},
                                         PieceCase{"a/", false}, PieceCase{"a b", false},
                                         PieceCase{"a>b", false}, PieceCase{"a=b", false},
                                         PieceCase{"a/>", false}, PieceCase{"\"a\"b", false},
                                         PieceCase{"\"a", false}, PieceCase{"<a", false},
                                         PieceCase{"'a'b'", false}, PieceCase{" a", false}));

class NameTable : public testing::TestWithParam<PieceCase> {};

TEST_P(NameTable, AttributeNamePredicateMatchesTheRoundTrip) {
  const PieceCase &c = GetParam();
  EXPECT_EQ(TalqNameReadsBack(c.text), c.readsBack);
  // With a value and without one: every form must read back.
  bool everyForm = true;
  // The cast gives both list entries the type const char *; a bare nullptr beside a string would
  // leave the list without a common type.
  for (const char *value : {static_cast<const char *>(nullptr), "1"})
    everyForm = everyForm &&
                PieceWritesBack([&](TalqElement *a) { TalqAppendAttribute(a, c.text, value, nGrowBy); });
  // A name passes only if it survives in both forms, since the predicate is not told whether a
  // value follows.
  EXPECT_EQ(everyForm, c.readsBack);
}

// A slash is harmless at the start of a name but not at its end, where a bare name would meet the
// ">" and form "/>". A "?" stays part of the name because A is not a declaration.
INSTANTIATE_TEST_SUITE_P(ReadsBack, NameTable,
                         testing::Values(PieceCase{"x", true}, PieceCase{"x?", true}, PieceCase{"a\"b", true},
                                         PieceCase{"/x", true}, PieceCase{"\xe9", true},
                                         PieceCase{"", false}, PieceCase{"x/", false},
                                         PieceCase{"a b", false}, PieceCase{"\"x\"", false},
                                         PieceCase{"'x", false}, PieceCase{"=", false},
                                         PieceCase{"a>", false}, PieceCase{"<x", false}));

class ElementNameTable : public testing::TestWithParam<PieceCase> {};

TEST_P(ElementNameTable, PredicateMatchesTheRoundTrip) {
  const PieceCase &c = GetParam();
  EXPECT_EQ(TalqElementNameReadsBack(c.text), c.readsBack);
  // Inside A: without entries, and with content after no attribute or
  // after one; every form must read back.
  bool everyForm = PieceWritesBack([&](TalqElement *a) { TalqAppendElement(a, c.text, 0, nGrowBy); });
  // The attribute matters for names like "pre": "<pre>" opens a verbatim section, whereas "<pre x"
  // does not match that opener. Trying one form alone could miss the failure.
  for (bool attribute : {false, true}) {
    everyForm = everyForm && PieceWritesBack([&](TalqElement *a) {
                  TalqElement *child = TalqAppendElement(a, c.text, 0, nGrowBy);
                  if (attribute) TalqAppendAttribute(child, "x", "1", nGrowBy);
                  // Text inside the child forces a start tag ending in ">" and a separate end tag.
                  TalqAppendText(child, "t", nGrowBy);
                });
  }
  EXPECT_EQ(everyForm, c.readsBack);
}

// "pre" and "SCRIPT" fail in any letter case because, with the ">", they spell an opener, while
// "pres" does not. "!--x" and "!doctype" begin with openers that need no ">", so what follows
// cannot save them. A leading "/" or "?" would turn the tag into an end tag or a declaration.
INSTANTIATE_TEST_SUITE_P(ReadsBack, ElementNameTable,
                         testing::Values(PieceCase{"X", true}, PieceCase{"!x", true}, PieceCase{"pres", true},
                                         PieceCase{"x?", true}, PieceCase{"", false},
                                         PieceCase{"a b", false}, PieceCase{"x/", false},
                                         PieceCase{"/x", false}, PieceCase{"?x", false},
                                         PieceCase{"pre", false}, PieceCase{"SCRIPT", false},
                                         PieceCase{"!--x", false}, PieceCase{"![CDATA[", false},
                                         PieceCase{"!doctype", false}, PieceCase{"\"x\"", false}));

class TextTable : public testing::TestWithParam<PieceCase> {};

TEST_P(TextTable, PredicateMatchesTheRoundTrip) {
  const PieceCase &c = GetParam();
  EXPECT_EQ(TalqTextReadsBack(c.text), c.readsBack);
  EXPECT_EQ(PieceWritesBack([&](TalqElement *a) { TalqAppendText(a, c.text, nGrowBy); }), c.readsBack);
}

// White space at either end is trimmed by the parser and so is lost, but inside a run it is kept.
// Quotes protect "<" and ">". An apostrophe within a word is plain, while in "it 's" it begins a
// word and opens a quote that nothing closes.
INSTANTIATE_TEST_SUITE_P(ReadsBack, TextTable,
                         testing::Values(PieceCase{"", true}, PieceCase{"x = y", true},
                                         PieceCase{"a\n\tb", true}, PieceCase{"\"a<b>\"", true},
                                         PieceCase{"a/b", true}, PieceCase{"it's 'x'", true},
                                         PieceCase{" a", false}, PieceCase{"a\n", false},
                                         PieceCase{"a>b", false}, PieceCase{"a<b", false},
                                         PieceCase{"a/>", false}, PieceCase{"it 's", false},
                                         PieceCase{"<!--c-->", false}));

TEST(ReadsBack, VerbatimTextWithoutItsClosingDelimiter) {
  const TalqDelimiters *table = TalqDelimiterTable();
  // The row picks the delimiters: 0 is CDATA, 1 is PRE, 3 is a comment and 4 is DOCTYPE. Text
  // ending in "]]" is fine for row 0, since in "]]]]>" the first full closer starts at the third
  // bracket. "</pre>" is fine in row 1 because closers are matched by exact letter case.
  struct Case {
    int row;
    const char *text;
    bool readsBack;
  } cases[] = {{0, "<b>]]", true}, {0, "a]]>b", false}, {3, " - -> ", true},
               {3, "a-->", false}, {4, " html", true}, {4, "a>", false}, {1, "</pre>", true}};
  for (const Case &c : cases) {
    // This record merely borrows a string literal and the table's delimiters, so it must not be
    // passed to code that changes or frees them.
    TalqVerbatim verbatim{table[c.row].lpszOpen, const_cast<char *>(c.text), table[c.row].lpszClose};
    EXPECT_EQ(TalqVerbatimReadsBack(&verbatim), c.readsBack) << c.text;
    EXPECT_EQ(PieceWritesBack([&](TalqElement *a) { TalqAppendVerbatim(a, c.text, &table[c.row], nGrowBy); }),
              c.readsBack)
        << c.text;
  }
}

TEST(ReadsBack, TextAtTheEndOfTheDocumentDoesNot) {
  const struct {
    const char *tree;  // what the root holds
    bool trailing;
  } cases[] = {{"<A/>x", true}, {"x<A/>", false}, {"<A>x</A>", false}, {"x<!--c-->", false}, {"<A/>", false}};
  for (const auto &c : cases) {
    // The recovering parse keeps a text run that a failed tag closed.
    const std::string text = std::string(c.tree) + "<";
    TalqDocument root(TalqRecoverText(text.c_str(), nullptr));
    const TalqEntry *trailing = TalqTrailingText(root.get());
    EXPECT_EQ(trailing != nullptr, c.trailing) << c.tree;
    if (trailing) {
      // The result points at the root's own last entry, not at a copy.
      EXPECT_EQ(trailing, &root->pEntries[root->nEntries - 1]);
    }
    // Nothing is written after trailing text, so on reading back the run is still open at the end
    // and is dropped, and the trees differ. A tag or a comment after the text closes it.
    EXPECT_EQ(WritesBack(root.get(), 1), !c.trailing) << c.tree;
  }
  // Inside an element the end tag closes the text.
  TalqDocument document = Parse("<A>x</A>");
  EXPECT_EQ(TalqTrailingText(TalqFindPath(document.get(), "A")), nullptr);
}

TEST(FirstDifference, WhatTheWriterLeavesOutDoesNotCount) {
  TalqDocument a = Parse("<A x=1 y><B/>t</A>");
  TalqDocument b = Parse("<A><B/>t</A>");
  TalqElement *ea = TalqFindPath(a.get(), "A");
  // The element given back belongs to the first tree, so the order of the arguments decides whose
  // element the caller gets.
  EXPECT_EQ(TalqFirstDifference(a.get(), b.get()), ea);
  // Attributes after content, an empty value, a cleared element, an empty
  // text and a declaration flag change nothing the writer writes.
  TalqElement *eb = TalqFindPath(b.get(), "A");
  TalqAppendAttribute(eb, "x", "1", nGrowBy);
  TalqAppendAttribute(eb, "y", "", nGrowBy);
  // The element is appended and cleared at once, which leaves an entry in b that the comparison
  // must pass over although a has nothing like it.
  TalqClearElement(TalqAppendElement(eb, "GONE", 0, nGrowBy));
  TalqAppendText(eb, "", nGrowBy);
  eb->bDeclaration = 1;
  EXPECT_EQ(TalqFirstDifference(a.get(), b.get()), nullptr);
  // Checked both ways, because the entries to pass over are now in the first tree.
  EXPECT_EQ(TalqFirstDifference(b.get(), a.get()), nullptr);
}

// A changed value or name is reported at the element itself, while a missing or extra entry is
// reported at its parent: without D the answer is A, and an extra E beside A gives the root.
TEST(FirstDifference, NamesTheElementWhereTheTreesPart) {
  TalqDocument a = Parse("<A><B><C v=1/></B><D/></A>");
  const struct {
    const char *other;
    const char *where;  // path in a; "" for the root
  } cases[] = {
      {"<A><B><C v=2/></B><D/></A>", "A/B/C"}, {"<A><B><C/></B><D/></A>", "A/B/C"},
      {"<A><B><C v=1/></B></A>", "A"},         {"<A><B><C v=1/>t</B><D/></A>", "A/B"},
      {"<A><B><X v=1/></B><D/></A>", "A/B/C"}, {"<Z/>", "A"},
      {"<A><B><C v=1/></B><D/></A><E/>", ""},  {"<A><B><C v=1/></B><!--c--><D/></A>", "A"},
  };
  for (const auto &c : cases) {
    TalqDocument b = Parse(c.other);
    // The root needs its own branch, because looking up an empty path gives null and not the
    // starting element.
    const TalqElement *expected = *c.where ? TalqFindPath(a.get(), c.where) : a.get();
    EXPECT_EQ(TalqFirstDifference(a.get(), b.get()), expected) << c.other;
  }
}

}  // namespace
