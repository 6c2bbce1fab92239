#pragma once
// The program's version block: a fixed file-information record (the
// 0xFEEF04BD layout) carried in an ELF note of the program file, so that the
// version can be read from the file itself, like a version resource.

#include <cstdint>
#include <string>

namespace qnf {

// Name and type of the note that carries the record.
inline constexpr char kVersionNoteName[] = "Quenfold";
inline constexpr std::uint32_t kVersionNoteType = 1;
inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;

// The fixed file information, thirteen 32-bit words in file byte order.
struct FixedFileInfo {
  std::uint32_t Signature;
  std::uint32_t StrucVersion;
  std::uint32_t FileVersionMS;
  std::uint32_t FileVersionLS;
  std::uint32_t ProductVersionMS;
  std::uint32_t ProductVersionLS;
  std::uint32_t FileFlagsMask;
  std::uint32_t FileFlags;
  std::uint32_t FileOS;
  std::uint32_t FileType;
  std::uint32_t FileSubtype;
  std::uint32_t FileDateMS;
  std::uint32_t FileDateLS;
};
static_assert(sizeof(FixedFileInfo) == 52, "fixed file information is 13 words");

// "major.minor.release.build" of the file's version block, each number in
// decimal without leading zeros; "" when the file cannot be read, is not an
// ELF file, or carries no well-formed version note. Never throws.
std::string GetFileVersionText(const std::string &fileName);

// The same, from the bytes of a file already in memory.
std::string VersionTextFromImage(const std::string &image);

}  // namespace qnf
