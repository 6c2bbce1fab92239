// The program's version block, placed in an ELF note of the executable and
// read back by GetFileVersionText. Linked into the program only.
#include <cstdint>

#include "platform/os/FileVersion.h"

namespace {

struct VersionNote {
  std::uint32_t NameSize;
  std::uint32_t DescSize;
  std::uint32_t Type;
  char Name[12];  // "Quenfold\0" padded to a multiple of four
  qnf::FixedFileInfo Info;
};
static_assert(sizeof(qnf::kVersionNoteName) <= 12, "note name fits");

constexpr std::uint32_t kMS = (std::uint32_t{QNF_VERSION_MAJOR} << 16) | QNF_VERSION_MINOR;
constexpr std::uint32_t kLS = (std::uint32_t{QNF_VERSION_PATCH} << 16) | QNF_VERSION_TWEAK;

[[gnu::used, gnu::section(".note.quenfold.version"), gnu::aligned(4)]]
const VersionNote kVersionNote = {
    sizeof(qnf::kVersionNoteName), sizeof(qnf::FixedFileInfo), qnf::kVersionNoteType,
    "Quenfold",
    {qnf::kFixedFileInfoSignature, 0x00010000u, kMS, kLS, kMS, kLS, 0x3Fu, 0u,
     0u /* any system */, 1u /* application */, 0u, 0u, 0u}};

}  // namespace
