#include "platform/os/DeleteFolderFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace qnf {

namespace {

std::string CurrentFolder() {
  std::string buffer(4096, '\0');
  for (;;) {
    if (::getcwd(&buffer[0], buffer.size())) return std::string(buffer.c_str());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

struct DirCloser {
  void operator()(DIR *dir) const { ::closedir(dir); }
};

// Whether an entry is a real sub-folder (not a link to one).
bool IsFolder(int folderFd, const dirent &entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat info;
  return ::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool DeleteFolderFiles(const std::string &folder) {
  if (folder.size() < 4 || folder.find('/') == std::string::npos) return false;
  std::string path = folder;
  if (path.back() != '/') path += '/';

  const std::string current = CurrentFolder();
  if (!current.empty() && current + (current.back() == '/' ? "" : "/") == path) {
    // The process does not hold on to the folder it empties, so that the
    // folder can be removed or unmounted afterwards. Staying where we are
    // keeps no entry from going, so a failure here changes nothing.
    const std::string parent = current + "/..";
    const int moved = ::chdir(parent.c_str());
    (void)moved;
  }

  // Entries are removed relative to the opened folder, so a folder that
  // is renamed or replaced meanwhile never redirects a removal elsewhere.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  std::unique_ptr<DIR, DirCloser> listing(::fdopendir(fd));
  if (!listing) {
    ::close(fd);
    return true;
  }
  bool allRemoved = true;
  while (const dirent *entry = ::readdir(listing.get())) {
    if (entry->d_name[0] == '.') continue;
    if (!allRemoved) continue;
    const int flags = IsFolder(fd, *entry) ? AT_REMOVEDIR : 0;
    allRemoved = ::unlinkat(fd, entry->d_name, flags) == 0;
  }
  return allRemoved;
}

}  // namespace qnf
