#include "engine/ListFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os/FileText.h"

namespace qnf {

std::vector<std::string> ParseListText(const std::string &text) {
  std::vector<std::string> entries;
  std::string entry;
  bool open = false;  // characters seen since the last line end
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') break;
    if (c == '\r' || c == '\n') {
      entries.push_back(entry);
      entry.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    entry += c;
    open = true;
  }
  if (open) entries.push_back(entry);
  return entries;
}

std::string ListText(const std::vector<std::string> &entries) {
  std::string text;
  for (const auto &entry : entries) {
    text += entry;
    text += "\r\n";
  }
  return text;
}

ListFileState ReadListFile(const std::string &path, std::vector<std::string> &entries) {
  entries.clear();
  std::string text;
  if (!ReadFileText(path, text))
    return errno == ENOENT ? ListFileState::Missing : ListFileState::Unreadable;
  entries = ParseListText(text);
  return ListFileState::Read;
}

std::vector<std::string> ReadListFile(const std::string &path) {
  std::vector<std::string> entries;
  ReadListFile(path, entries);
  return entries;
}

bool WriteListFile(const std::string &path, const std::vector<std::string> &entries) {
  const std::string text = ListText(entries);
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) return false;
  auto fail = [&]() {
    const int saved = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
  };
  // mkostemp makes the file 0600, which suits a private list.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::fsync(fd) != 0) return fail();
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  return true;
}

}  // namespace qnf
