#pragma once
// Reading a file into memory, octet for octet: the whole of it, or its
// start up to a bound.

#include <cstddef>
#include <functional>
#include <string>

namespace qnf {

// Replaces `text` with the first octets of the regular file at `path`: the
// whole file, unless `limit` octets are read first or `enough` (given the
// text so far and its size before the last piece read) says the text
// already holds what the caller needs. False when it cannot be opened or
// read, or is no regular file (a folder gives EISDIR, another kind EINVAL;
// a named pipe is never waited on, not even by the open); errno tells why
// and `text` is then unspecified. Follows links like any open.
bool ReadFileStart(const std::string &path, std::string &text, std::size_t limit,
                   const std::function<bool(const std::string &text, std::size_t before)> &enough);

// The whole regular file at `path`, as ReadFileStart without a bound.
bool ReadFileText(const std::string &path, std::string &text);

}  // namespace qnf
