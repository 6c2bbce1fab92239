/*
 * Checks the list file format, one entry per line, first as plain text conversion and then through
 * real files. Reading accepts CR, LF and CRLF, while writing puts CRLF after each entry, so a file
 * with other line ends is normalised once it is read and written back. The disk tests also pin
 * down the three read states: Read, Missing and Unreadable.
 */
#include "engine/ListFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnf {
namespace {

using Entries = std::vector<std::string>;
using std::string_literals::operator""s;

struct ParseCase {
  const char *Name;
  // A std::string and not a char pointer, so that a row can hold a NUL; such rows need the s
  // suffix, which keeps the bytes after it.
  std::string Text;
  Entries Expected;
};

// CRLF counts as one line end, but in "a\r\r\nb" the first CR stands alone, giving "a", "" and
// "b". A NUL ends the reading: "b" before it is kept as an entry, and the lines after it are
// dropped.
TEST(ListFile, ReadsEveryLineEnd) {
  const ParseCase cases[] = {
      {"Empty", "", {}},
      {"CrLf", "a@x.test\r\nx.test\r\n", {"a@x.test", "x.test"}},
      {"LoneLf", "a\nb\n", {"a", "b"}},
      {"LoneCr", "a\rb\r", {"a", "b"}},
      {"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
      {"EmptyLines", "\r\n\r\na\r\n\n", {"", "", "a", ""}},
      {"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
      {"OnlyLineEnd", "\r\n", {""}},
      {"KeptAsTheyStand", " A@X.test \r\nA@X.test\r\n", {" A@X.test ", "A@X.test"}},
      {"NulEndsReading", "a\r\nb\0c\r\nd"s, {"a", "b"}},
      {"NulAtLineStart", "a\r\n\0b"s, {"a"}},
  };
  for (const auto &c : cases) EXPECT_EQ(ParseListText(c.Text), c.Expected) << c.Name;
}

TEST(ListFile, WritesCrLfAfterEveryEntry) {
  EXPECT_EQ(ListText({}), "");
  EXPECT_EQ(ListText({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(ParseListText(ListText({"a", "", "b"})), (Entries{"a", "", "b"}));
}

// Each test gets its own new folder, so files left by one test can't affect another.
class ListFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qnf-listfile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    Dir_ = pattern;
  }
  void TearDown() override {
    std::system(("rm -rf '" + Dir_ + "'").c_str());
  }
  std::string Path(const char *name) const { return Dir_ + "/" + name; }
  static std::string Contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Dir_;
};

TEST_F(ListFileOnDisk, MissingFileIsAnEmptyListAndIsNotCreated) {
  // Starts with an entry so the test can tell a cleared list from one left untouched.
  Entries entries{"stale"};
  EXPECT_EQ(ReadListFile(Path("qnfFriends.dat"), entries), ListFileState::Missing);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(ReadListFile(Path("qnfFriends.dat")).empty());
  EXPECT_NE(::access(Path("qnfFriends.dat").c_str(), F_OK), 0);
}

TEST_F(ListFileOnDisk, WriteReplacesTheWholeFile) {
  const std::string path = Path("qnfFilters.dat");
  ASSERT_TRUE(WriteListFile(path, {"first", "second", "third"}));
  ASSERT_TRUE(WriteListFile(path, {"only"}));
  EXPECT_EQ(Contents(path), "only\r\n");
  Entries entries;
  EXPECT_EQ(ReadListFile(path, entries), ListFileState::Read);
  EXPECT_EQ(entries, Entries{"only"});
  // Writing an empty list leaves a file of zero bytes, which is reported as Read and not as
  // Missing.
  ASSERT_TRUE(WriteListFile(path, {}));
  EXPECT_EQ(Contents(path), "");
  EXPECT_EQ(ReadListFile(path, entries), ListFileState::Read);
  EXPECT_TRUE(entries.empty());
}

TEST_F(ListFileOnDisk, LoneLineEndsAreWrittenBackAsCrLf) {
  const std::string path = Path("qnfRejecting.dat");
  { std::ofstream(path, std::ios::binary) << "a.test\nb.test\rc.test"; }
  // The argument is evaluated first, so the old content is fully read before the same file is
  // written.
  ASSERT_TRUE(WriteListFile(path, ReadListFile(path)));
  EXPECT_EQ(Contents(path), "a.test\r\nb.test\r\nc.test\r\n");
}

TEST_F(ListFileOnDisk, FailedWriteKeepsTheOldFile) {
  const std::string path = Path("qnfFriends.dat");
  ASSERT_TRUE(WriteListFile(path, {"kept"}));
  EXPECT_FALSE(WriteListFile(Path("no-such-folder/qnfFriends.dat"), {"x"}));
  EXPECT_EQ(Contents(path), "kept\r\n");
}

TEST_F(ListFileOnDisk, AFolderIsUnreadable) {
  Entries entries;
  EXPECT_EQ(ReadListFile(Dir_, entries), ListFileState::Unreadable);
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace qnf
