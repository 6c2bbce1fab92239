#pragma once
// What is known of a spam message's copy before its deletion is sent: its
// length in octets and a digest of its octets. The deletion journal keeps
// it beside the entry, written once the copy is on the disk, so that the
// store can tell a whole copy from one cut short by a crash (an empty file,
// half a file) and lists only the first kind. It also recognises a message
// that has no Message-Id by its octets.

#include <cstdint>
#include <string>
#include <string_view>

namespace qnf {

struct CopyRecord {
  std::uint64_t Length = 0;
  // BLAKE2b of the octets, 32 bytes as 64 lower-case hexadecimal digits;
  // "" when nothing is known (an entry written by an older version).
  std::string Digest;

  bool Known() const { return !Digest.empty(); }
  // The record of `octets`.
  static CopyRecord Of(std::string_view octets);
  // Whether `octets` are the very octets recorded: same length, same digest.
  // Never true for an unknown record.
  bool Matches(std::string_view octets) const;

  // The length as the journal stores it (decimal digits, "" when unknown)
  // and back; a text that is not plain decimal digits reads as unknown.
  std::string LengthText() const;
  static CopyRecord FromText(const std::string &length, const std::string &digest);

  friend bool operator==(const CopyRecord &a, const CopyRecord &b) {
    return a.Length == b.Length && a.Digest == b.Digest;
  }
};

}  // namespace qnf
