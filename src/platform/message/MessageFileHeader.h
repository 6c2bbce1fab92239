#pragma once
// The header block of a stored message file, read without its body: the
// message list needs only a few header fields of every stored message, and
// a message file can be large.

#include <cstddef>
#include <string>

namespace qnf {

class MailMessage;

// At most this many octets of a file are read for its header block; a
// longer block is parsed as far as it was read.
constexpr std::size_t kMaxHeaderFileOctets = 256 * 1024;

// Fills `message` from the header block of the regular file at `path`
// (MailMessage::LoadHeader; its body fields stay empty). False, with the
// message empty, when the file cannot be opened or read or is no regular
// file (a named pipe is never waited on).
bool LoadHeaderFromFile(const std::string &path, MailMessage &message);

}  // namespace qnf
