// Whole-file read and write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "XmlTestSupport.h"
#include "xml/TalqXML.h"

namespace {

// Exercises whole-file reading and writing on real files in a temporary folder. Reading gives null
// for a missing, empty or oversized file and for a folder; otherwise it gives a buffer that the
// test hands back to TalqFreeString. Writing replaces the old content and reports 1 for success
// and 0 for failure.
TEST(ReadFile, MissingEmptyOrNotAFileGivesNull) {
  TempFolder folder;
  EXPECT_EQ(TalqReadFile(folder.File("missing").c_str()), nullptr);
  WriteWholeFile(folder.File("empty"), "");
  EXPECT_EQ(TalqReadFile(folder.File("empty").c_str()), nullptr);
  EXPECT_EQ(TalqReadFile(folder.Path().c_str()), nullptr);
}

TEST(ReadFile, ReadsTheWholeFile) {
  TempFolder folder;
  WriteWholeFile(folder.File("three"), std::string("\x01\x02\x03", 3));
  char *text = TalqReadFile(folder.File("three").c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::strlen(text), 3u);
  EXPECT_EQ(std::string(text), "\x01\x02\x03");
  TalqFreeString(text);
}

TEST(ReadFile, ZeroByteEndsTheText) {
  TempFolder folder;
  // The explicit length 5 keeps "cd" in the string; built from the literal alone, it would stop at
  // the zero byte.
  WriteWholeFile(folder.File("zero"), std::string("ab\0cd", 5));
  char *text = TalqReadFile(folder.File("zero").c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "ab");
  TalqFreeString(text);
  // The size tells the caller that the text is shorter than the file, and
  // the buffer still holds every byte.
  size_t size = 0;
  text = TalqReadFile(folder.File("zero").c_str(), &size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(text, size), std::string("ab\0cd", 5));
  TalqFreeString(text);
}

TEST(ReadFile, FileOverTheSizeCapGivesNull) {
  TempFolder folder;
  std::string path = folder.File("huge");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(TalqMaxFileSize) + 1), 0);  // sparse
  ::close(fd);
  EXPECT_EQ(TalqReadFile(path.c_str()), nullptr);
  // Shrinking by one byte lands exactly on the cap, which must still be readable: the limit is
  // inclusive.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(TalqMaxFileSize)), 0);
  char *text = TalqReadFile(path.c_str());
  EXPECT_NE(text, nullptr);
  TalqFreeString(text);
}

TEST(WriteFile, ReplacesTheWholeContent) {
  TempFolder folder;
  std::string path = folder.File("f");
  WriteWholeFile(path, "0123456789");
  // Five bytes over ten: without truncation the file would read "abcde56789".
  EXPECT_EQ(TalqWriteFile(path.c_str(), "abcde"), 1);
  EXPECT_EQ(ReadWholeFile(path), "abcde");
}

TEST(WriteFile, FailuresGiveZero) {
  TempFolder folder;
  EXPECT_EQ(TalqWriteFile(folder.File("no/such/folder").c_str(), "x"), 0);
  EXPECT_EQ(TalqWriteFile(folder.Path().c_str(), "x"), 0);
  // A full disk, which permissions cannot stand in for when running as root.
  if (::access("/dev/full", W_OK) == 0) {
    // Opening this device succeeds and the failure comes when data reaches it, so the result must
    // cover the write itself.
    EXPECT_EQ(TalqWriteFile("/dev/full", "x"), 0);
  }
}

}  // namespace
