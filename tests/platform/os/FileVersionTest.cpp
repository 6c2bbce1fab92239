/*
 * Builds tiny ELF images in memory and checks the version text read back from the note inside
 * them. A NoteSpec describes one note, Note turns it into bytes, and ElfWithNotes wraps one or
 * more notes in a header and section table. The defaults of NoteSpec describe a usable note, so a
 * failing case is made by changing one field or by damaging the finished bytes. Damage and absence
 * are both expected to give empty text, not an error. The last tests read real files by path,
 * among them the running test program.
 */
#include "platform/os/FileVersion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Writes the low width bytes of value, lowest first, and grows the image with zeros if needed.
// Put(image, 0x3A, 64, 2) stores 40 00. The 64-bit value keeps the shift by 56 for an 8-byte field
// defined.
void Put(std::string &image, std::size_t at, std::uint64_t value, int width) {
  if (image.size() < at + width) image.resize(at + width, '\0');
  for (int i = 0; i < width; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct NoteSpec {
  // The length 9 takes in the closing NUL after the eight letters, since an ELF note's name size
  // counts it.
  std::string name = std::string("Quenfold", 9);
  std::uint32_t type = qnf::kVersionNoteType;
  std::uint32_t signature = qnf::kFixedFileInfoSignature;
  // Both the size stated in the note's header and the number of descriptor bytes Note produces.
  std::uint32_t descSize = sizeof(qnf::FixedFileInfo);
  std::uint32_t ms = 0, ls = 0;
};

// A minimal 64-bit ELF image: header, one SHT_NOTE section holding `notes`,
// and the section table.
std::string ElfWithNotes(const std::string &notes) {
  std::string image(64, '\0');
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x
  // escape.
  image.replace(0, 4, "\x7f" "ELF");
  image[4] = 2;  // 64-bit
  image[5] = 1;  // little-endian
  image[6] = 1;
  const std::size_t notesAt = image.size();
  image += notes;
  while (image.size() % 8) image += '\0';
  // Padding has brought this to a multiple of 8. With no notes the table starts at 64, right after
  // the header.
  const std::size_t tableAt = image.size();
  image.resize(tableAt + 2 * 64, '\0');  // a null section, then the note section
  Put(image, tableAt + 64 + 4, 7, 4);          // sh_type SHT_NOTE
  Put(image, tableAt + 64 + 0x18, notesAt, 8);  // sh_offset
  // The exact length of the notes, without the padding added before the table.
  Put(image, tableAt + 64 + 0x20, notes.size(), 8);
  Put(image, 0x28, tableAt, 8);  // e_shoff
  Put(image, 0x3A, 64, 2);       // e_shentsize
  Put(image, 0x3C, 2, 2);        // e_shnum
  return image;
}

// Lays out three 4-byte header fields, the name and the descriptor, the last two padded to 4
// bytes. With the default name, 12 + 9 = 21 is padded to 24, where the descriptor starts.
std::string Note(const NoteSpec &spec) {
  std::string note;
  Put(note, 0, spec.name.size(), 4);
  Put(note, 4, spec.descSize, 4);
  Put(note, 8, spec.type, 4);
  note += spec.name;
  while (note.size() % 4) note += '\0';
  const std::size_t desc = note.size();
  Put(note, desc, spec.signature, 4);
  Put(note, desc + 4, 0x00010000, 4);
  Put(note, desc + 8, spec.ms, 4);
  Put(note, desc + 12, spec.ls, 4);
  // Fills the rest of the descriptor with zeros. The size must be at least 16, or this would cut
  // off fields just written.
  note.resize(desc + spec.descSize, '\0');
  while (note.size() % 4) note += '\0';
  return note;
}

// Two 16-bit numbers in one word: Pack(1, 5) is 0x00010005. low must stay below 65536 or it would
// spill into high.
std::uint32_t Pack(std::uint32_t high, std::uint32_t low) { return (high << 16) | low; }

TEST(FileVersion, ReadsTheFixedVersionOfAnImage) {
  struct Case {
    std::uint32_t major, minor, release, build;
    const char *text;
  } cases[] = {
      {1, 5, 0, 0, "1.5.0.0"},
      {10, 0, 1234, 5, "10.0.1234.5"},
      {65535, 65535, 65535, 65535, "65535.65535.65535.65535"},
      {0, 0, 0, 0, "0.0.0.0"},
  };
  // For 10.0.1234.5, ms becomes 0x000A0000 and ls 0x04D20005.
  for (const Case &c : cases) {
    NoteSpec spec;
    spec.ms = Pack(c.major, c.minor);
    spec.ls = Pack(c.release, c.build);
    EXPECT_EQ(qnf::VersionTextFromImage(ElfWithNotes(Note(spec))), c.text);
  }
}

TEST(FileVersion, SkipsForeignNotesBeforeItsOwn) {
  NoteSpec foreign;
  // Type and signature stay those of a usable note, so the name alone tells it apart. A reader
  // that ignored the name would answer 9.9.0.0.
  foreign.name = std::string("GNU", 4);
  foreign.ms = Pack(9, 9);
  NoteSpec ours;
  ours.ms = Pack(2, 3);
  ours.ls = Pack(4, 5);
  EXPECT_EQ(qnf::VersionTextFromImage(ElfWithNotes(Note(foreign) + Note(ours))), "2.3.4.5");
}

TEST(FileVersion, GivesEmptyTextWithoutAUsableBlock) {
  NoteSpec wrongSignature;
  wrongSignature.signature = 0x12345678;
  NoteSpec wrongType;
  wrongType.type = 3;
  NoteSpec shortDesc;
  shortDesc.descSize = 20;
  std::string truncated = ElfWithNotes(Note(NoteSpec{}));
  // The image ends with two 64-byte table entries. Cutting 70 bytes removes the note section's
  // entry and 6 bytes of the null one, while the header still announces both.
  truncated.resize(truncated.size() - 70);
  std::string hugeNote = Note(NoteSpec{});
  // Added to the descriptor's offset 24 in 32 bits, this size would wrap round to 8 and seem to
  // fit.
  Put(hugeNote, 4, 0xFFFFFFF0u, 4);  // descriptor size far beyond the section

  const std::string images[] = {
      "",
      "not an ELF file at all",
      std::string("\x7f" "ELF", 4),
      ElfWithNotes(""),
      ElfWithNotes(Note(wrongSignature)),
      ElfWithNotes(Note(wrongType)),
      ElfWithNotes(Note(shortDesc)),
      ElfWithNotes(hugeNote),
      truncated,
  };
  for (const std::string &image : images) EXPECT_EQ(qnf::VersionTextFromImage(image), "");
}

TEST(FileVersion, ReadsTheVersionLinkedIntoAProgram) {
  // This test program links the same version note as the desktop program.
  const std::string expected = std::to_string(QNF_VERSION_MAJOR) + "." +
                               std::to_string(QNF_VERSION_MINOR) + "." +
                               std::to_string(QNF_VERSION_PATCH) + "." +
                               std::to_string(QNF_VERSION_TWEAK);
  EXPECT_EQ(qnf::GetFileVersionText("/proc/self/exe"), expected);
}

TEST(FileVersion, MissingOrPlainFilesGiveEmptyText) {
  EXPECT_EQ(qnf::GetFileVersionText("/nonexistent/quenfold"), "");
  const std::string plain = testing::TempDir() + "plain-file.txt";
  // The unnamed stream is closed at the end of this statement, so the text is in the file before
  // it is read.
  std::ofstream(plain) << "hello";
  EXPECT_EQ(qnf::GetFileVersionText(plain), "");
  std::remove(plain.c_str());
}

}  // namespace
