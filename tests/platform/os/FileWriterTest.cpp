// The one file writer: the write loop through short writes, interrupted
// writes and failures (with a scripted write call), and each way of writing
// a file through the failures of each of its steps, leaving the old file as
// it was and nothing beside it.

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/FileWriter.h"
#include "support/TempDir.h"

namespace qnf {
namespace {

using Step = FileWriteError::Step;

// A write call that follows a script: each entry is how many bytes the next
// call writes (at most what it is asked), or a negated errno to fail with.
// Past the script every call writes all it is asked.
struct WriteScript {
  // Static because WriteAll takes a plain function, which can carry no state of its own. Each case
  // must therefore reset all three.
  static std::vector<long> Results;
  static std::size_t Next;
  static std::string Written;

  // The descriptor is ignored, which is why the tests can pass -1.
  static ssize_t Call(int, const void *data, std::size_t size) {
    long result = Next < Results.size() ? Results[Next] : static_cast<long>(size);
    // Goes on counting past the end of the script, so it doubles as the number of calls made.
    ++Next;
    if (result < 0) {
      errno = static_cast<int>(-result);
      return -1;
    }
    // An entry larger than the request is cut to it, as a real write never reports more than it
    // was asked for.
    const std::size_t n = std::min(size, static_cast<std::size_t>(result));
    Written.append(static_cast<const char *>(data), n);
    return static_cast<ssize_t>(n);
  }
};
std::vector<long> WriteScript::Results;
std::size_t WriteScript::Next = 0;
std::string WriteScript::Written;

TEST(WriteAll, GoesOnAfterShortAndInterruptedWritesAndStopsAtAFailure) {
  // In "short writes" the script takes 3 + 1 + 2 = 6 bytes and the fourth call, past the script,
  // takes the last 2. In "a write of nothing" the second call returns 0, which must end the loop
  // with EIO instead of repeating without progress.
  const struct {
    const char *Name;
    std::vector<long> Script;
    bool Ok;
    int Errno;             // when not Ok
    const char *Written;   // what reached the file
    std::size_t Calls;
  } cases[] = {
      {"one write", {}, true, 0, "abcdefgh", 1},
      {"short writes", {3, 1, 2}, true, 0, "abcdefgh", 4},
      {"one byte at a time", {1, 1, 1, 1, 1, 1, 1, 1}, true, 0, "abcdefgh", 8},
      {"interrupted, then whole", {-EINTR, -EINTR}, true, 0, "abcdefgh", 3},
      {"interrupted after a short write", {5, -EINTR}, true, 0, "abcdefgh", 3},
      {"a full disk part way", {5, -ENOSPC}, false, ENOSPC, "abcde", 2},
      {"an error at once", {-EBADF}, false, EBADF, "", 1},
      {"a write of nothing", {2, 0}, false, EIO, "ab", 2},
  };
  for (const auto &c : cases) {
    WriteScript::Results = c.Script;
    WriteScript::Next = 0;
    WriteScript::Written.clear();
    errno = 0;
    EXPECT_EQ(WriteAll(-1, "abcdefgh", &WriteScript::Call), c.Ok) << c.Name;
    if (!c.Ok) {
      EXPECT_EQ(errno, c.Errno) << c.Name;
    }
    EXPECT_EQ(WriteScript::Written, c.Written) << c.Name;
    EXPECT_EQ(WriteScript::Next, c.Calls) << c.Name;
  }
  // Nothing to write: no call at all.
  WriteScript::Results = {-EBADF};
  // The script now holds a failure, so even one call would show, both in the result and in the
  // count.
  WriteScript::Next = 0;
  EXPECT_TRUE(WriteAll(-1, "", &WriteScript::Call));
  EXPECT_EQ(WriteScript::Next, 0u);
}

// Files in the folder other than those named.
std::vector<std::string> Entries(const std::string &folder) {
  // Just "." and ".." are left out. Other dot names are listed, so a temporary file left behind
  // shows up whatever it is called.
  std::vector<std::string> names;
  if (DIR *dir = ::opendir(folder.c_str())) {
    while (struct dirent *entry = ::readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    ::closedir(dir);
  }
  // readdir gives no fixed order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Permission bits of the name itself, without following a link. A missing file gives 0, which no
// expected mode here equals.
unsigned ModeOf(const std::string &path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool IsLink(const std::string &path) {
  struct stat info;
  // lstat is essential: stat would follow the link and describe its target, or fail on a dangling
  // one.
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A file size limit while it lives: a write that reaches it fails part way,
// as on a full disk, for root too.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so an object of this type should live just around the
  // call under test.
  explicit FileSizeLimit(rlim_t octets) {
    struct sigaction ignore = {};
    // The default action of SIGXFSZ ends the process. With the signal ignored, before the limit is
    // set, the write fails with EFBIG instead.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &oldAction_);
    ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
    struct rlimit small = oldLimit_;
    // The hard limit stays as it was, so the destructor can raise the soft one again without
    // privileges.
    small.rlim_cur = octets;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undone in reverse: the signal is ignored until the small limit is gone.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
    ::sigaction(SIGXFSZ, &oldAction_, nullptr);
  }

 private:
  struct sigaction oldAction_ = {};
  struct rlimit oldLimit_ = {};
};

TEST(ReplaceFile, PutsThePrivateNewFileInPlaceOfTheOldOneOrLeavesTheOldOne) {
  test::TempDir dir;
  const std::string path = dir.File("f");
  // Longer than the new text, so leftovers of the old content would show.
  test::WriteWholeFile(path, "old content that is longer");
  // Wider than the 0600 expected afterwards, which shows that the old file's mode is not carried
  // over.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_TRUE(ReplaceFile(path, "new"));
  EXPECT_EQ(test::ReadWholeFile(path), "new");
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"f"});

  // A link at the name is replaced, never written through.
  const std::string target = dir.File("target");
  test::WriteWholeFile(target, "theirs");
  const std::string link = dir.File("link");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(ReplaceFile(link, "mine"));
  // The link itself has given way to a regular file. The target keeping its own text shows that
  // nothing went through it.
  EXPECT_FALSE(IsLink(link));
  EXPECT_EQ(test::ReadWholeFile(link), "mine");
  EXPECT_EQ(test::ReadWholeFile(target), "theirs");
}

TEST(ReplaceFile, EachFailedStepLeavesTheOldFileAndNoTemporaryFile) {
  // Well over the limit of 100 octets set below, so the write can't complete.
  const std::string big(4096, 'x');
  {
    test::TempDir dir;
    FileWriteError error;
    EXPECT_FALSE(ReplaceFile(dir.File("no/such/folder/f"), "x", ExistingFile::Replace, &error));
    EXPECT_EQ(error.Failed, Step::Create);
    EXPECT_EQ(error.Errno, ENOENT);
    // The temporary name goes on after ".tmp-" with a part the test can't know, so just the start
    // is compared: rfind with position 0 gives 0 when the text begins with it.
    EXPECT_EQ(error.Text().rfind("cannot create \"" + dir.File("no/such/folder/f.tmp-"), 0), 0u) << error.Text();
  }
  {
    test::TempDir dir;
    const std::string path = dir.File("f");
    test::WriteWholeFile(path, "old");
    FileWriteError error;
    bool written;
    {
      // The inner block lifts the limit before the checks, which may themselves write output that
      // must not be cut off.
      FileSizeLimit limit(100);
      written = ReplaceFile(path, big, ExistingFile::Replace, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error.Failed, Step::Write);
    EXPECT_EQ(error.Errno, EFBIG);
    EXPECT_EQ(error.Text().rfind("cannot write \"" + path + ".tmp-", 0), 0u) << error.Text();
    EXPECT_EQ(test::ReadWholeFile(path), "old");
    // The temporary file was created and partly written by then, so its absence shows the cleanup
    // after a failed write.
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"f"});
  }
  {
    test::TempDir dir;
    const std::string path = dir.File("f");
    // A folder at the target name lets the temporary file be created and written, and makes the
    // last step, the rename, fail.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    test::WriteWholeFile(path + "/inside", "kept");
    FileWriteError error;
    EXPECT_FALSE(ReplaceFile(path, "x", ExistingFile::Replace, &error));
    EXPECT_EQ(error.Failed, Step::Place);
    EXPECT_EQ(error.Text().rfind("cannot replace \"" + path + "\": ", 0), 0u) << error.Text();
    EXPECT_EQ(test::ReadWholeFile(path + "/inside"), "kept");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"f"});
  }
}

TEST(ReplaceFile, KeepingAnExistingFileNeverReplacesItNorALinkAtItsName) {
  test::TempDir dir;
  const std::string path = dir.File("key");
  // With a free name, Keep succeeds and gives the same private mode as Replace.
  ASSERT_TRUE(ReplaceFile(path, "first", ExistingFile::Keep));
  EXPECT_EQ(test::ReadWholeFile(path), "first");
  EXPECT_EQ(ModeOf(path), 0600u);

  const std::string dangling = dir.File("dangling");
  // Nothing exists at the target, so a check that follows links would call this name free. The
  // name is taken all the same.
  ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dangling.c_str()), 0);
  for (const std::string &taken : {path, dangling}) {
    FileWriteError error;
    EXPECT_FALSE(ReplaceFile(taken, "second", ExistingFile::Keep, &error)) << taken;
    // The failure comes when the finished file is given its final name, not when the temporary one
    // is made. Hence the message names the final path, without ".tmp-".
    EXPECT_EQ(error.Failed, Step::Link) << taken;
    EXPECT_EQ(error.Errno, EEXIST) << taken;
    EXPECT_EQ(error.Text().rfind("cannot create \"" + taken + "\": ", 0), 0u) << error.Text();
  }
  EXPECT_EQ(test::ReadWholeFile(path), "first");
  EXPECT_TRUE(IsLink(dangling));
  // Both refusals have also removed their temporary files.
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"dangling", "key"}));
}

TEST(WriteNewFile, MakesOnlyANewFileAndRemovesWhatAFailedWriteLeft) {
  test::TempDir dir;
  const std::string path = dir.File("new");
  ASSERT_TRUE(WriteNewFile(path, "bytes", 0600));
  EXPECT_EQ(test::ReadWholeFile(path), "bytes");
  EXPECT_EQ(ModeOf(path), 0600u);

  // A name that is taken, by a file or by a link, is never opened.
  const std::string target = dir.File("target");
  test::WriteWholeFile(target, "theirs");
  const std::string link = dir.File("link");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  for (const std::string &taken : {path, link}) {
    FileWriteError error;
    // The name must be refused at creation, before any byte is written. For the link this also
    // protects the file it points at.
    EXPECT_FALSE(WriteNewFile(taken, "other", 0600, &error)) << taken;
    EXPECT_EQ(error.Failed, Step::Create) << taken;
    EXPECT_EQ(error.Errno, EEXIST) << taken;
  }
  EXPECT_EQ(test::ReadWholeFile(path), "bytes");
  EXPECT_EQ(test::ReadWholeFile(target), "theirs");

  FileWriteError error;
  // Declared outside the block so that it outlives the limit and can be checked once writing is
  // unrestricted again.
  bool written;
  {
    FileSizeLimit limit(100);
    written = WriteNewFile(dir.File("cut"), std::string(4096, 'x'), 0600, &error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error.Failed, Step::Write);
  EXPECT_EQ(error.Errno, EFBIG);
  // There is no temporary name here, so the whole text can be compared.
  EXPECT_EQ(error.Text(), "cannot write \"" + dir.File("cut") + "\": " + std::strerror(EFBIG));
  // "cut" is missing from the list: the part written before the limit was reached has been
  // removed.
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"link", "new", "target"}));
}

TEST(WriteFileInPlace, TruncatesOrCreatesAndReportsAFailureWithErrno) {
  test::TempDir dir;
  const std::string path = dir.File("f");
  test::WriteWholeFile(path, "a longer old text");
  ASSERT_TRUE(WriteFileInPlace(path, "short"));
  EXPECT_EQ(test::ReadWholeFile(path), "short");
  // Empty text still creates the file, although there is nothing to write.
  ASSERT_TRUE(WriteFileInPlace(dir.File("made"), ""));
  EXPECT_EQ(test::ReadWholeFile(dir.File("made")), "");

  errno = 0;
  // No FileWriteError is passed here. errno alone tells the reason and must survive whatever is
  // done after the failure.
  EXPECT_FALSE(WriteFileInPlace(dir.File("no/such/folder/f"), "x"));
  EXPECT_EQ(errno, ENOENT);
  // This Linux device can be opened, but writes to it fail with ENOSPC, so the failure falls after
  // the open. Where it is absent or not writable the check is skipped.
  if (::access("/dev/full", W_OK) == 0) {
    errno = 0;
    EXPECT_FALSE(WriteFileInPlace("/dev/full", "x"));
    EXPECT_EQ(errno, ENOSPC);
  }
}

TEST(FileWriteError, TextNamesTheStepTheFileAndTheReason) {
  // Create and Link share their wording, so the text alone doesn't tell them apart; Failed does.
  const struct {
    Step Failed;
    const char *Begins;
  } cases[] = {{Step::Create, "cannot create"}, {Step::Write, "cannot write"}, {Step::Flush, "cannot flush"},
               {Step::Close, "cannot close"},   {Step::Place, "cannot replace"}, {Step::Link, "cannot create"}};
  for (const auto &c : cases) {
    FileWriteError error;
    error.Failed = c.Failed;
    error.Path = "/x/f";
    error.Errno = ENOSPC;
    EXPECT_EQ(error.Text(), std::string(c.Begins) + " \"/x/f\": " + std::strerror(ENOSPC));
  }
  // A default error, with no failure recorded, has no text.
  EXPECT_EQ(FileWriteError().Text(), "");
}

// The flushes of what was written unflushed: a file, never through a link
// at its name, and a folder; each failure with errno telling why.
TEST(Flush, FlushesAFileOrAFolderAndRefusesLinksAndWhatIsMissing) {
  test::TempDir dir;
  const std::string file = dir.File("copy");
  test::WriteWholeFile(file, "octets");
  ASSERT_EQ(::symlink(file.c_str(), dir.File("link").c_str()), 0);
  // ELOOP is what open reports for a link when told not to follow it. A flush that followed the
  // link would succeed on the file behind it.
  struct Case {
    const char *Name;
    bool Folder;
    std::string Path;
    int Errno;  // 0: flushed
  } cases[] = {
      {"file", false, file, 0},
      {"link to a file", false, dir.File("link"), ELOOP},
      {"missing file", false, dir.File("gone"), ENOENT},
      {"folder", true, dir.Path(), 0},
      {"file as a folder", true, file, ENOTDIR},
      {"missing folder", true, dir.File("none"), ENOENT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    errno = 0;
    const bool flushed = c.Folder ? FlushFolder(c.Path) : FlushFile(c.Path);
    EXPECT_EQ(flushed, c.Errno == 0);
    // errno has a meaning just after a failure, so a successful flush leaves it unchecked.
    if (c.Errno) {
      EXPECT_EQ(errno, c.Errno);
    }
  }
  // Flushing must not truncate or alter the file.
  EXPECT_EQ(test::ReadWholeFile(file), "octets");
}

// The root keeps its slash, and a bare name gives "." rather than empty text, so the result can
// itself be opened as a folder.
TEST(FolderOfPath, IsTheFolderPartOfAPath) {
  EXPECT_EQ(FolderOfPath("/a/b/c"), "/a/b");
  EXPECT_EQ(FolderOfPath("/c"), "/");
  EXPECT_EQ(FolderOfPath("c"), ".");
  EXPECT_EQ(FolderOfPath("a/c"), "a");
}

}  // namespace
}  // namespace qnf
