/*
 * Turns a fuzz input into the server's octets and a short password. Read copies the input from
 * left to right, expanding run markers on the way, and keeps the first octet, from which
 * ShortPassword later derives its choice.
 */
#include "support/ReplayInput.h"

#include <algorithm>

#include "platform/net/TcpSocket.h"

namespace {

constexpr std::string_view kRunMarker = "\xff\xfe";

}  // namespace

bool ReplayInput::Read(const std::uint8_t *data, std::size_t size) {
  if (size == 0 || size > kMaxInput) return false;
  seed_ = data[0];
  const std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
  server_.clear();
  int runs = 0;
  std::size_t at = 0;
  while (runs < kMaxRuns) {
    const std::size_t marker = rest.find(kRunMarker, at);
    if (marker == std::string_view::npos) break;
    const std::size_t fields = marker + kRunMarker.size();
    if (fields + 2 > rest.size()) break;
    const std::size_t patternLength = static_cast<unsigned char>(rest[fields + 1]) % 8 + 1;
    if (fields + 2 + patternLength > rest.size()) break;
    std::string pattern(rest.substr(fields + 2, patternLength));
    for (char &c : pattern)
      if (c == '\n') c = '~';
    // With k = 64 the run is exactly at the limit; 0 gives 64 octets under it and 255 gives 191
    // over.
    const std::size_t length =
        qnf::TcpSocket::kMaxLineLength - 64 + static_cast<unsigned char>(rest[fields]);
    server_.append(rest.substr(at, marker - at));
    // Doubled in place, not appended pattern by pattern: a megabyte per
    // input must cost next to nothing.
    const std::size_t begin = server_.size();
    server_.reserve(begin + length + (rest.size() - at));
    server_ += pattern;
    // The last append is trimmed: for 3 octets grown to 10 the sizes go 3, 6, 10.
    while (server_.size() - begin < length)
      server_.append(server_, begin,
                     std::min(server_.size() - begin, length - (server_.size() - begin)));
    at = fields + 2 + patternLength;
    ++runs;
  }
  server_.append(rest.substr(at));
  return true;
}

std::string ReplayInput::ShortPassword(std::string_view alphabet) const {
  // Seed 7 gives length 2 and choice 2, so octets 2 and 7 of the alphabet, which must not be
  // empty.
  const unsigned length = 1 + seed_ % 3;
  const unsigned choice = seed_ / 3;
  std::string password;
  for (unsigned i = 0; i < length; ++i) password += alphabet[(choice + i * 5) % alphabet.size()];
  return password;
}
