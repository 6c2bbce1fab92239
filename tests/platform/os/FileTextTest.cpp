// Reading files whole or by their start: what is read, where a bounded
// read stops, and the kinds of file that are refused without waiting.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/os/FileText.h"
#include "support/TempDir.h"

namespace qnf {
namespace {

std::string Write(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(FileText, ReadsWholeOrUpToTheBoundOrWhereTheCallerHasEnough) {
  test::TempDir dir;
  const std::string big(200000, 'x');
  const std::string path = Write(dir.Path() + "/big", big + "END");
  std::string text;
  ASSERT_TRUE(ReadFileText(path, text));
  EXPECT_EQ(text, big + "END");

  ASSERT_TRUE(ReadFileStart(path, text, 1000, nullptr));
  EXPECT_EQ(text, std::string(1000, 'x'));

  // Asked after every piece: the read ends with the first piece that
  // satisfies it, long before the end of the file.
  std::size_t calls = 0;
  ASSERT_TRUE(ReadFileStart(path, text, big.size() + 3, [&](const std::string &so, std::size_t before) {
    EXPECT_LT(before, so.size());
    return ++calls == 2;
  }));
  EXPECT_EQ(calls, 2u);
  EXPECT_LT(text.size(), big.size());
  EXPECT_EQ(text, big.substr(0, text.size()));
}

TEST(FileText, RefusesWhatIsNoRegularFileWithoutWaiting) {
  test::TempDir dir;
  const std::string fifo = dir.Path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string Path;
    int Error;
  } cases[] = {{fifo, EINVAL}, {dir.Path(), EISDIR}, {dir.Path() + "/missing", ENOENT}};
  for (const auto &c : cases) {
    std::string text;
    errno = 0;
    EXPECT_FALSE(ReadFileText(c.Path, text)) << c.Path;  // the pipe has no writer: no wait
    EXPECT_EQ(errno, c.Error) << c.Path;
  }
}

}  // namespace
}  // namespace qnf
