#include "platform/os/FileText.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace qnf {

namespace {

// Closes `fd` and leaves errno as `error`; gives false for the caller.
bool Fail(int fd, int error) {
  ::close(fd);
  errno = error;
  return false;
}

}  // namespace

bool ReadFileStart(const std::string &path, std::string &text, std::size_t limit,
                   const std::function<bool(const std::string &text, std::size_t before)> &enough) {
  // Without O_NONBLOCK opening a named pipe would wait for a writer; on a
  // regular file the flag changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  text.clear();
  struct stat info;
  if (::fstat(fd, &info) != 0) return Fail(fd, errno);
  if (!S_ISREG(info.st_mode)) return Fail(fd, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  if (info.st_size > 0) text.reserve(std::min(std::size_t(info.st_size), limit));
  char buffer[65536];
  while (text.size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(fd, errno);
    }
    const std::size_t before = text.size();
    text.append(buffer, std::size_t(n));
    if (enough && enough(text, before)) break;
  }
  ::close(fd);
  return true;
}

bool ReadFileText(const std::string &path, std::string &text) {
  return ReadFileStart(path, text, std::numeric_limits<std::size_t>::max(), nullptr);
}

}  // namespace qnf
