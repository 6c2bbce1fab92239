#pragma once
// Reading a whole file into memory, octet for octet.

#include <string>

namespace qnf {

// Replaces `text` with the whole content of the regular file at `path`.
// False when it cannot be opened or read, or is no regular file (a folder
// gives EISDIR, another kind EINVAL); errno tells why and `text` is then
// unspecified. Follows links like any open.
bool ReadFileText(const std::string &path, std::string &text);

}  // namespace qnf
