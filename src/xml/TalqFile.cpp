// Whole-file read and write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/FileWriter.h"
#include "xml/TalqInternal.h"

namespace {

// Reads exactly n bytes unless the file ends or fails first.
bool ReadAll(int fd, char *lpszBuffer, size_t n) {
  size_t nDone = 0;
  while (nDone < n) {
    ssize_t nRead = ::read(fd, lpszBuffer + nDone, n - nDone);
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead <= 0) return false;
    nDone += static_cast<size_t>(nRead);
  }
  return true;
}

}  // namespace

char *TalqReadFile(const char *lpszPath) { return TalqReadFile(lpszPath, nullptr); }

char *TalqReadFile(const char *lpszPath, size_t *pnSize) {
  TALQ_REQUIRE(lpszPath);
  int fd = ::open(lpszPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      static_cast<unsigned long long>(info.st_size) > TalqMaxFileSize) {
    ::close(fd);
    return nullptr;
  }
  const size_t nSize = static_cast<size_t>(info.st_size);
  auto *lpszBuffer = static_cast<char *>(std::malloc(nSize + 1));
  if (!lpszBuffer) {
    ::close(fd);
    return nullptr;
  }
  lpszBuffer[nSize] = '\0';
  bool bRead = ReadAll(fd, lpszBuffer, nSize);
  ::close(fd);
  if (!bRead) {
    std::free(lpszBuffer);
    return nullptr;
  }
  if (pnSize) *pnSize = nSize;
  return lpszBuffer;
}

int TalqWriteFile(const char *lpszPath, const char *lpszData) {
  TALQ_REQUIRE(lpszPath);
  TALQ_REQUIRE(lpszData && *lpszData);
  return qnf::WriteFileInPlace(lpszPath, lpszData) ? 1 : 0;
}
