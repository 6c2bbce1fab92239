// Missing required arguments stop the program with a message naming them,
// in every build type.
#include <gtest/gtest.h>

#include "xml/TalqXML.h"

namespace {

TEST(RequiredArgumentsDeathTest, StopWithTheArgumentsName) {
  TalqDocument root(TalqNewRoot());
  TalqElement *child = TalqAppendElement(root.get(), "C", 0, nGrowBy);
  int32_t cursor = 0;
  EXPECT_DEATH(TalqAppendElement(nullptr, "X", 0, nGrowBy), "pEntry");
  EXPECT_DEATH(TalqAppendAttribute(child, "X", nullptr, 0), "nGrowBy > 0");
  EXPECT_DEATH(TalqAppendText(nullptr, "t", nGrowBy), "pEntry");
  EXPECT_DEATH(TalqAppendVerbatim(child, "t", nullptr, nGrowBy), "pDelimiters");
  TalqDelimiters own{"<", ">"};
  EXPECT_DEATH(TalqAppendVerbatim(child, "t", &own, nGrowBy), "IsTableRow");
  EXPECT_DEATH(TalqGrowEntries(child, -1), "nGrowBy > 0");
  EXPECT_DEATH(TalqNextEntry(nullptr, &cursor), "pEntry");
  EXPECT_DEATH(TalqNextElement(child, nullptr), "pnIndex");
  cursor = -1;
  EXPECT_DEATH(TalqNextAttribute(child, &cursor), "pnIndex >= 0");
  EXPECT_DEATH(TalqClearElement(nullptr), "pEntry");
  EXPECT_DEATH(TalqFreeElement(child), "pParent == nullptr");
  EXPECT_DEATH(TalqFindOrCreatePath(nullptr, "a"), "pEntry");
  EXPECT_DEATH(TalqFindPath(root.get(), nullptr), "lpszPath");
  EXPECT_DEATH(GetAttributeText(child, nullptr), "name");
  EXPECT_DEATH(TalqParseText(nullptr, nullptr), "lpszText");
  EXPECT_DEATH(TalqWriteFile("/tmp/never-written", ""), "lpszData && \\*lpszData");
  EXPECT_DEATH(TalqToText(TalqDocument(TalqNewRoot()).get(), 1, nullptr), "nCount >= 1");
}

}  // namespace
