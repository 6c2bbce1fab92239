#include "platform/os/FileVersion.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace qnf {
namespace {

// Bounds-checked little-endian reads: every offset comes from the file.
struct Image {
  const std::string &bytes;
  bool Has(std::uint64_t offset, std::uint64_t size) const {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  }
  std::uint64_t Read(std::uint64_t offset, int width) const {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
      value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
  }
};

std::string FormatVersion(const FixedFileInfo &info) {
  return std::to_string(info.FileVersionMS >> 16) + "." +
         std::to_string(info.FileVersionMS & 0xFFFF) + "." +
         std::to_string(info.FileVersionLS >> 16) + "." +
         std::to_string(info.FileVersionLS & 0xFFFF);
}

// Walks the notes of one SHT_NOTE section; "" when none is ours.
std::string VersionFromNotes(const Image &image, std::uint64_t offset, std::uint64_t size) {
  const std::uint64_t end = offset + size;
  const std::uint32_t wantedNameSize = sizeof(kVersionNoteName);
  while (offset + 12 <= end) {
    const std::uint64_t nameSize = image.Read(offset, 4);
    const std::uint64_t descSize = image.Read(offset + 4, 4);
    const std::uint64_t type = image.Read(offset + 8, 4);
    const std::uint64_t nameAt = offset + 12;
    const std::uint64_t descAt = nameAt + ((nameSize + 3) & ~std::uint64_t{3});
    const std::uint64_t next = descAt + ((descSize + 3) & ~std::uint64_t{3});
    if (next > end || next <= offset) return "";
    if (type == kVersionNoteType && nameSize == wantedNameSize &&
        std::memcmp(image.bytes.data() + nameAt, kVersionNoteName, wantedNameSize) == 0 &&
        descSize == sizeof(FixedFileInfo)) {
      FixedFileInfo info;
      std::uint32_t *words = &info.Signature;
      for (int i = 0; i < 13; ++i)
        words[i] = static_cast<std::uint32_t>(image.Read(descAt + 4 * i, 4));
      if (info.Signature != kFixedFileInfoSignature) return "";
      return FormatVersion(info);
    }
    offset = next;
  }
  return "";
}

}  // namespace

std::string VersionTextFromImage(const std::string &bytes) {
  const Image image{bytes};
  constexpr std::uint32_t kSectionNote = 7;
  if (!image.Has(0, 16) || bytes.compare(0, 4, "\x7f" "ELF") != 0) return "";
  const int elfClass = static_cast<unsigned char>(bytes[4]);  // 1: 32-bit, 2: 64-bit
  if (static_cast<unsigned char>(bytes[5]) != 1) return "";   // little-endian only
  const bool wide = elfClass == 2;
  if (!wide && elfClass != 1) return "";
  const int word = wide ? 8 : 4;
  if (!image.Has(0, wide ? 64 : 52)) return "";
  const std::uint64_t sectionTable = image.Read(wide ? 0x28 : 0x20, word);
  const std::uint64_t entrySize = image.Read(wide ? 0x3A : 0x2E, 2);
  const std::uint64_t count = image.Read(wide ? 0x3C : 0x30, 2);
  if (entrySize < (wide ? 64u : 40u)) return "";
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t header = sectionTable + i * entrySize;
    if (!image.Has(header, entrySize)) return "";
    if (image.Read(header + 4, 4) != kSectionNote) continue;
    const std::uint64_t offset = image.Read(header + (wide ? 0x18 : 0x10), word);
    const std::uint64_t size = image.Read(header + (wide ? 0x20 : 0x14), word);
    if (!image.Has(offset, size)) continue;
    std::string text = VersionFromNotes(image, offset, size);
    if (!text.empty()) return text;
  }
  return "";
}

std::string GetFileVersionText(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return "";
  // A program file is a few megabytes; refuse to read anything absurd.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > (std::streamoff{1} << 30)) return "";
  in.seekg(0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(&bytes[0], size)) return "";
  return VersionTextFromImage(bytes);
}

}  // namespace qnf
