#include "platform/message/MessageFileHeader.h"

#include "platform/message/MailMessage.h"
#include "platform/os/FileText.h"

namespace qnf {

namespace {

// Whether `raw` holds an empty line that ends a header block, looking only
// at what lies at or after `from` (and the line end just before it).
bool HasBlockEnd(const std::string &raw, std::size_t from) {
  if (raw.compare(0, 1, "\n") == 0 || raw.compare(0, 2, "\r\n") == 0) return true;
  const std::size_t start = from > 2 ? from - 2 : 0;
  return raw.find("\n\n", start) != std::string::npos || raw.find("\n\r\n", start) != std::string::npos;
}

}  // namespace

bool LoadHeaderFromFile(const std::string &path, MailMessage &message) {
  message.Clear();
  std::string raw;
  if (!ReadFileStart(path, raw, kMaxHeaderFileOctets, HasBlockEnd)) return false;
  message.LoadHeader(raw);
  return true;
}

}  // namespace qnf
