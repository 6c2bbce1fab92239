#include "platform/message/MessageFileHeader.h"

#include <algorithm>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/message/MailMessage.h"

namespace qnf {

namespace {

// Whether `raw` holds an empty line that ends a header block, looking only
// at what lies at or after `from` (and the line end just before it).
bool HasBlockEnd(const std::string &raw, std::size_t from) {
  if (raw.compare(0, 1, "\n") == 0 || raw.compare(0, 2, "\r\n") == 0) return true;
  const std::size_t start = from > 2 ? from - 2 : 0;
  return raw.find("\n\n", start) != std::string::npos || raw.find("\n\r\n", start) != std::string::npos;
}

// The file's first octets, up to the end of its header block or the limit.
bool ReadHeaderBlock(const std::string &path, std::string &raw) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[16384];
  while (ok && raw.size() < kMaxHeaderFileOctets) {
    const std::size_t wanted = std::min(sizeof buffer, kMaxHeaderFileOctets - raw.size());
    const ssize_t n = ::read(fd, buffer, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    const std::size_t before = raw.size();
    raw.append(buffer, std::size_t(n));
    if (HasBlockEnd(raw, before)) break;
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool LoadHeaderFromFile(const std::string &path, MailMessage &message) {
  message.Clear();
  std::string raw;
  if (!ReadHeaderBlock(path, raw)) return false;
  message.LoadHeader(raw);
  return true;
}

}  // namespace qnf
