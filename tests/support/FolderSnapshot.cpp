#include "support/FolderSnapshot.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "support/TempDir.h"

namespace qnf::test {

std::map<std::string, std::string> FolderSnapshot(const std::string &root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  std::error_code error;
  fs::recursive_directory_iterator it(root, error), end;
  if (error) throw std::runtime_error("cannot read " + root + ": " + error.message());
  for (; it != end; it.increment(error)) {
    if (error) throw std::runtime_error("cannot read " + root + ": " + error.message());
    struct stat info;
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    std::string value = std::to_string(info.st_mode) + ":";
    if (S_ISREG(info.st_mode)) value += ReadWholeFile(it->path().string());
    entries[fs::relative(it->path(), root).string()] = value;
  }
  return entries;
}

}  // namespace qnf::test
