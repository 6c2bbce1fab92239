// Whole-file read and write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

bool WriteAll(int fd, const char *lpszData, size_t n) {
  size_t nDone = 0;
  while (nDone < n) {
    ssize_t nWritten = ::write(fd, lpszData + nDone, n - nDone);
    if (nWritten < 0 && errno == EINTR) continue;
    if (nWritten <= 0) return false;
    nDone += static_cast<size_t>(nWritten);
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
  int fd = ::open(lpszPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return 0;
  bool bWritten = WriteAll(fd, lpszData, std::strlen(lpszData));
  if (::close(fd) != 0) bWritten = false;
  return bWritten ? 1 : 0;
}
