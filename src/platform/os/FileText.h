#pragma once
// Reading a whole file into memory, octet for octet.

#include <string>

namespace qnf {

// Replaces `text` with the whole content of the file at `path`. False when
// it cannot be opened or read (errno tells why; `text` is then
// unspecified). Follows links like any open.
bool ReadFileText(const std::string &path, std::string &text);

}  // namespace qnf
