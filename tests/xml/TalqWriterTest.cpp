// The serialiser: formatted and unformatted output, measure = write.
#include <gtest/gtest.h>

#include <cstring>

#include "XmlTestSupport.h"
#include "xml/TalqXML.h"

namespace {

std::string Write(const TalqElement *element, int32_t depth) {
  size_t count = TalqWriteText(element, nullptr, depth);
  std::string buffer(count + 1, '#');
  EXPECT_EQ(TalqWriteText(element, buffer.data(), depth), count);
  EXPECT_EQ(buffer[count], '\0');
  buffer.resize(count);
  return buffer;
}

// A root holding A x="1" with an empty B inside.
TalqDocument SmallDocument() {
  TalqDocument root(TalqNewRoot());
  TalqElement *a = TalqAppendElement(root.get(), "A", 0, nGrowBy);
  TalqAppendAttribute(a, "x", "\"1\"", nGrowBy);
  TalqAppendElement(a, "B", 0, nGrowBy);
  return root;
}

TEST(Writer, FormattedAndUnformatted) {
  TalqDocument root = SmallDocument();
  EXPECT_EQ(Write(root.get(), 0), "<A x=\"1\">\n\t<B/>\n</A>\n");
  EXPECT_EQ(Write(root.get(), -1), "<A x=\"1\"><B/></A>");
  EXPECT_EQ(Write(root.get(), 2), "\t\t<A x=\"1\">\n\t\t\t<B/>\n\t\t</A>\n");
}

struct WriteCase {
  const char *name;
  const char *input;      // parsed, then changed by the case's edit
  const char *clear;      // path of an element to clear, or null
  const char *formatted;
  const char *unformatted;
};

const WriteCase kWriteCases[] = {
    {"BareAndEmptyValues", "<A x y=\"\"/>", nullptr, "<A x y=\"\"/>\n", "<A x y=\"\"/>"},
    {"OnlyChildCleared", "<A><B/></A>", "A/B", "<A>\n</A>\n", "<A></A>"},
    {"TopLevelCleared", "<A x=1/><C/>", "A", "<C/>\n", "<C/>"},
    {"RootText", "hello<A/>", nullptr, "\thello\n<A/>\n", "hello<A/>"},
    {"Comment", "<A><!-- x --></A>", nullptr, "<A>\n\t<!-- x -->\n</A>\n", "<A><!-- x --></A>"},
    {"EmptyCData", "<A><![CDATA[]]></A>", nullptr, "<A>\n\t<![CDATA[]]>\n</A>\n", "<A><![CDATA[]]></A>"},
    {"TextAndChildren", "<A>t<B><C/>u</B></A>", nullptr,
     "<A>\n\tt\n\t<B>\n\t\t<C/>\n\t\tu\n\t</B>\n</A>\n", "<A>t<B><C/>u</B></A>"},
    {"DeclarationWrittenPlain", "<?xml v=\"1\"?><R/>", nullptr, "<xml v=\"1\">\n\t<R/>\n</xml>\n",
     "<xml v=\"1\"><R/></xml>"},
    {"AttributesBeforeContentInOrder", "<A a=1>t</A>", nullptr, "<A a=1>\n\tt\n</A>\n", "<A a=1>t</A>"},
};

void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class WriteTable : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteTable, Output) {
  const WriteCase &c = GetParam();
  TalqDocument document = Parse(c.input);
  ASSERT_NE(document, nullptr);
  if (c.clear) TalqClearElement(TalqFindPath(document.get(), c.clear));
  EXPECT_EQ(Write(document.get(), 0), c.formatted);
  EXPECT_EQ(Write(document.get(), -1), c.unformatted);
  // What is written reads back to the same tree; a cleared slot is gone
  // afterwards, so those cases are not expected to write the same again.
  if (c.clear) return;
  TalqDocument again = Parse(c.formatted);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Write(again.get(), 0), c.formatted);
}

INSTANTIATE_TEST_SUITE_P(Writer, WriteTable, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase> &info) { return info.param.name; });

TEST(Writer, ToTextFormattedHasNoCarriageReturn) {
  TalqDocument root = SmallDocument();
  size_t length = 0;
  char *text = TalqToText(root.get(), 1, &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, std::strlen(text));
  EXPECT_EQ(std::strchr(text, '\r'), nullptr);
  EXPECT_EQ(text[length - 1], '\n');
  TalqFreeString(text);
  text = TalqToText(root.get(), 0, &length);
  EXPECT_STREQ(text, "<A x=\"1\"><B/></A>");
  TalqFreeString(text);
}

TEST(Writer, ToTextOfNoElementIsNull) {
  size_t length = 99;
  EXPECT_EQ(TalqToText(nullptr, 1, &length), nullptr);
  EXPECT_EQ(length, 99u);
}

TEST(Writer, ClearedElementWritesNothing) {
  TalqDocument document = Parse("<A><B/></A>");
  TalqElement *a = TalqFindPath(document.get(), "A");
  TalqClearElement(a);
  EXPECT_EQ(TalqWriteText(a, nullptr, 0), 0u);
  EXPECT_EQ(TalqWriteText(document.get(), nullptr, 0), 0u);
}

}  // namespace
