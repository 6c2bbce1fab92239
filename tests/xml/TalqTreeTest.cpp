// The document tree: growth, cursor scans, clearing and replacing.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "xml/TalqXML.h"

namespace {

TEST(Tree, NewRootIsEmpty) {
  TalqDocument root(TalqNewRoot());
  EXPECT_EQ(root->lpszName, nullptr);
  EXPECT_EQ(root->pParent, nullptr);
  EXPECT_EQ(root->nEntries, 0);
  EXPECT_EQ(root->nCapacity, 0);
  EXPECT_EQ(root->pEntries, nullptr);
  EXPECT_EQ(root->bDeclaration, 0u);
}

TEST(Tree, CapacityGrowsInStepsAndKeepsOrder) {
  TalqDocument root(TalqNewRoot());
  TalqElement *e = TalqAppendElement(root.get(), "E", 0, nGrowBy);
  const int32_t expectedCapacity[] = {5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15};
  TalqAttribute *first = nullptr;
  for (int i = 0; i < 11; ++i) {
    std::string name = "a" + std::to_string(i);
    TalqAttribute *a = TalqAppendAttribute(e, name.c_str(), "\"v\"", nGrowBy);
    if (i == 0) first = a;
    EXPECT_EQ(e->nEntries, i + 1);
    EXPECT_EQ(e->nCapacity, expectedCapacity[i]);
  }
  // Growing moves entries, never the node records.
  EXPECT_EQ(e->pEntries[0].pAttribute, first);
  EXPECT_EQ(DumpTree(e), "E(@a0=\"v\" @a1=\"v\" @a2=\"v\" @a3=\"v\" @a4=\"v\" @a5=\"v\" @a6=\"v\" "
                         "@a7=\"v\" @a8=\"v\" @a9=\"v\" @a10=\"v\")");
}

TEST(Tree, AppendCopiesTheGivenTexts) {
  TalqDocument root(TalqNewRoot());
  std::string name = "N", value = "\"1\"", text = "t";
  TalqElement *e = TalqAppendElement(root.get(), name.c_str(), 1, nGrowBy);
  TalqAppendAttribute(e, name.c_str(), value.c_str(), nGrowBy);
  TalqAppendAttribute(e, "bare", nullptr, nGrowBy);
  TalqAppendText(e, text.c_str(), nGrowBy);
  TalqAppendVerbatim(e, text.c_str(), &TalqDelimiterTable()[0], nGrowBy);
  name = value = text = "changed";
  EXPECT_EQ(DumpTree(root.get()), "?N(@N=\"1\" @bare T't' V'<![CDATA[|t|]]>')");
  EXPECT_EQ(e->pParent, root.get());
}

TEST(Tree, NextElementSkipsClearedAndLeavesCursor) {
  TalqDocument root(TalqNewRoot());
  TalqElement *e = TalqAppendElement(root.get(), "E", 0, nGrowBy);
  TalqAppendAttribute(e, "x", "1", nGrowBy);
  TalqClearElement(TalqAppendElement(e, "gone", 0, nGrowBy));
  TalqElement *b = TalqAppendElement(e, "B", 0, nGrowBy);
  int32_t cursor = 0;
  EXPECT_EQ(TalqNextElement(e, &cursor), b);
  EXPECT_EQ(cursor, 3);
  EXPECT_EQ(TalqNextElement(e, &cursor), nullptr);
  EXPECT_EQ(cursor, 3);
}

TEST(Tree, NextAttributeScansAttributesOnly) {
  TalqDocument document = Parse("<E a=1><C/> b</E>");
  TalqElement *e = TalqFindPath(document.get(), "E");
  TalqAppendAttribute(e, "late", nullptr, nGrowBy);
  int32_t cursor = 0;
  TalqAttribute *a = TalqNextAttribute(e, &cursor);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->lpszName, "a");
  EXPECT_EQ(cursor, 1);
  a = TalqNextAttribute(e, &cursor);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->lpszName, "late");
  EXPECT_EQ(cursor, 4);
  EXPECT_EQ(TalqNextAttribute(e, &cursor), nullptr);
  EXPECT_EQ(cursor, 4);
}

TEST(Tree, NextEntryYieldsEverySlotAndStopsAtCount) {
  TalqDocument document = Parse("<E a=1><C/>t</E>");
  TalqElement *e = TalqFindPath(document.get(), "E");
  TalqClearElement(TalqFindPath(e, "C"));
  int32_t cursor = 0;
  const uint8_t kinds[] = {TalqEntryAttribute, TalqEntryElement, TalqEntryText};
  for (uint8_t kind : kinds) {
    TalqEntry *entry = TalqNextEntry(e, &cursor);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nKind, kind);
  }
  EXPECT_EQ(TalqNextEntry(e, &cursor), nullptr);
  EXPECT_EQ(cursor, 3);
}

TEST(Tree, ClearingAChildKeepsItsSlot) {
  TalqDocument document = Parse("<P><C x=1><D/><![CDATA[v]]></C></P>");
  TalqElement *p = TalqFindPath(document.get(), "P");
  TalqElement *c = TalqFindPath(p, "C");
  TalqClearElement(c);
  EXPECT_EQ(p->nEntries, 1);
  EXPECT_EQ(p->pEntries[0].nKind, TalqEntryElement);
  EXPECT_EQ(p->pEntries[0].pElement, c);
  EXPECT_EQ(c->lpszName, nullptr);
  EXPECT_EQ(c->nEntries, 0);
  EXPECT_EQ(c->nCapacity, 0);
  EXPECT_EQ(c->pEntries, nullptr);
  EXPECT_EQ(c->pParent, p);
  // A second clear does nothing more.
  TalqClearElement(c);
  EXPECT_EQ(DumpTree(p), "P(~)");
  // The delimiters of the released section are still the table's.
  EXPECT_STREQ(TalqDelimiterTable()[0].lpszOpen, "<![CDATA[");
}

TEST(Tree, ReplacingMovesTheElementToTheEnd) {
  TalqDocument document = Parse("<R><A n=1/><B/><C/></R>");
  TalqElement *r = TalqFindPath(document.get(), "R");
  TalqClearElement(TalqFindPath(r, "A"));
  TalqElement *a = TalqAppendElement(r, "A", 0, nGrowBy);
  TalqAppendAttribute(a, "n", "2", nGrowBy);
  std::string order;
  int32_t cursor = 0;
  while (TalqElement *child = TalqNextElement(r, &cursor)) order += child->lpszName;
  EXPECT_EQ(order, "BCA");
  EXPECT_EQ(DumpTree(r), "R(~ B() C() A(@n=2))");
}

TEST(Tree, FreeEntryMarksTheSlotEmpty) {
  TalqDocument root(TalqNewRoot());
  TalqAppendText(root.get(), "t", nGrowBy);
  TalqFreeEntry(&root->pEntries[0]);
  EXPECT_EQ(root->pEntries[0].nKind, TalqEntryEmpty);
  EXPECT_EQ(root->pEntries[0].pNode, nullptr);
  TalqFreeEntry(&root->pEntries[0]);
  TalqFreeEntry(nullptr);
}

TEST(Tree, MoveEntriesEmptiesTheSource) {
  TalqDocument root(TalqNewRoot());
  TalqAppendText(root.get(), "a", nGrowBy);
  TalqAppendText(root.get(), "b", nGrowBy);
  TalqEntry target[2] = {};
  TalqText *first = root->pEntries[0].pText;
  TalqMoveEntries(target, root->pEntries, 2);
  EXPECT_EQ(target[0].nKind, TalqEntryText);
  EXPECT_EQ(target[0].pText, first);
  EXPECT_EQ(root->pEntries[0].nKind, TalqEntryEmpty);
  EXPECT_EQ(root->pEntries[1].pNode, nullptr);
  // Put them back so the root releases them.
  TalqMoveEntries(root->pEntries, target, 2);
}

TEST(Tree, CopyTextWithZeroCountIsEmpty) {
  char *copy = TalqCopyText("whole text", 0);
  EXPECT_STREQ(copy, "");
  TalqFreeString(copy);
  copy = TalqCopyText("whole text", 5);
  EXPECT_STREQ(copy, "whole");
  TalqFreeString(copy);
  EXPECT_EQ(TalqStrDup(nullptr), nullptr);
}

}  // namespace
