// How an input of the mail client targets reads. Its first octet chooses
// a short password (ShortPassword); the rest is the server's side of the
// session, greeting and replies, octet for octet, with one exception: a
// line over the socket's line limit (a megabyte) cannot be spelt out in an
// input of kMaxInput octets, so a run marker stands for one:
//
//   FF FE <k> <n> <pattern: n % 8 + 1 octets>
//
// becomes the pattern repeated to TcpSocket::kMaxLineLength - 64 + k
// octets, a run from just under the limit to just over it. An LF in the
// pattern becomes "~" (the run is meant to be one line). At most
// kMaxRuns markers are expanded; later ones, and a marker cut short by the
// input's end, stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ReplayInput {
 public:
  static constexpr std::size_t kMaxInput = 64 * 1024;
  static constexpr int kMaxRuns = 2;

  // False for an empty input or one over kMaxInput octets, which the
  // targets do not run.
  bool Read(const std::uint8_t *data, std::size_t size);

  // What the server sends.
  const std::string &ServerOctets() const { return server_; }

  // One to three octets of `alphabet`, chosen by the first octet: every
  // short length is met, each with its own octets.
  std::string ShortPassword(std::string_view alphabet) const;

 private:
  unsigned char seed_ = 0;
  std::string server_;
};
