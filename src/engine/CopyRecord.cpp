#include "engine/CopyRecord.h"

#include <sodium.h>

#include <stdexcept>

#include "platform/text/DecimalText.h"

namespace qnf {

CopyRecord CopyRecord::Of(std::string_view octets) {
  // The hash itself needs no set-up; the call only makes libsodium ready
  // for whatever else of it runs in the process (safe to repeat).
  if (sodium_init() < 0) throw std::runtime_error("The digest library cannot be used.");
  unsigned char hash[32];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(octets.data()),
                     octets.size(), nullptr, 0);
  static const char kHex[] = "0123456789abcdef";
  CopyRecord record;
  record.Length = octets.size();
  record.Digest.reserve(2 * sizeof hash);
  for (unsigned char c : hash) {
    record.Digest += kHex[c >> 4];
    record.Digest += kHex[c & 15];
  }
  return record;
}

bool CopyRecord::Matches(std::string_view octets) const {
  return Known() && octets.size() == Length && Of(octets).Digest == Digest;
}

std::string CopyRecord::LengthText() const { return Known() ? std::to_string(Length) : std::string(); }

CopyRecord CopyRecord::FromText(const std::string &length, const std::string &digest) {
  CopyRecord record;
  if (length.empty() || length.size() > 19 || digest.size() != 64) return record;
  std::int64_t value = 0;
  if (!ParseDecimal(length, value)) return record;
  for (char c : digest)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return record;
  record.Length = static_cast<std::uint64_t>(value);
  record.Digest = digest;
  return record;
}

}  // namespace qnf
