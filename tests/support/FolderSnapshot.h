#pragma once
// What a folder holds, to show that something left it as it was.

#include <map>
#include <string>

namespace qnf::test {

// Every entry below `root` (sub-folders included, links not followed), by
// its path relative to `root`: its mode and, for a regular file, its
// content. Throws std::runtime_error when `root` cannot be read.
std::map<std::string, std::string> FolderSnapshot(const std::string &root);

}  // namespace qnf::test
