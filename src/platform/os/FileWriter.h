#pragma once
// Writing files whole, in one place: the loop that goes on after short
// writes, and the three ways a file is written here.
//
// - WriteFileInPlace: create or truncate the file at its name and write it
//   (a file the user asked for, a scratch file); nothing is flushed.
// - WriteNewFile: a file that must not exist yet, flushed to the disk.
// - ReplaceFile: a file that must survive a crash: a temporary file beside
//   it, flushed, then renamed over it (or linked, to keep one already
//   there), and the folder flushed, so that a crash, a full disk or any
//   other failure leaves the old file or the new one, never a cut one.
//
// Every function returns false on failure with errno telling why and, where
// it takes one, a FileWriteError saying which step failed. Free functions;
// safe to call from any thread on different files.

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qnf {

// The write call WriteAll makes: ::write, or a test's stand-in that writes
// short or fails.
using WriteCall = ssize_t (*)(int fd, const void *data, std::size_t size);

// Writes every byte to fd: a short write goes on with the rest, and a write
// interrupted by a signal is made again. False on failure with errno set;
// a write that writes nothing without an error gives EIO. What was written
// before a failure stays written.
bool WriteAll(int fd, std::string_view bytes, WriteCall write = ::write);

// Flushes a folder's entries (the names made, renamed or removed in it) to
// the disk. False with errno set.
bool FlushFolder(const std::string &folder);

// Waits until the octets of the file at path, written earlier and not yet
// flushed, are on the disk; a symbolic link at path is not followed (the
// open fails with ELOOP). False with errno set.
bool FlushFile(const std::string &path);

// The folder part of a path: "." for a bare name, "/" for a name at the root.
std::string FolderOfPath(const std::string &path);

// Which step of a write failed, on which file, and why.
struct FileWriteError {
  // Place: the rename over the name; Link: the link to it (ExistingFile::Keep).
  enum class Step { None, Create, Write, Flush, Close, Place, Link };
  Step Failed = Step::None;
  std::string Path;  // the file of that step (the temporary file, until Place)
  int Errno = 0;

  // "cannot create \"<path>\": <reason>" (also for Link); likewise "cannot
  // write", "cannot flush", "cannot close" and, for Place, "cannot
  // replace". Empty for None.
  std::string Text() const;
};

// Creates or truncates the file at path (mode 0666 before the umask,
// following a link as any open does) and writes bytes as its whole
// content. Nothing is flushed, and a failed write leaves what was written.
bool WriteFileInPlace(const std::string &path, std::string_view bytes);

// Writes bytes to a new file at path with the given mode (before the
// umask), flushed to the disk. A name that exists already, a symbolic link
// too, is never opened: the create fails with EEXIST. On a failure after
// the create the new file is removed.
bool WriteNewFile(const std::string &path, std::string_view bytes, mode_t mode,
                  FileWriteError *error = nullptr);

// What ReplaceFile does with a file already at the name.
enum class ExistingFile {
  Replace,  // rename the new file over it
  Keep,     // keep it: the new file is linked to the name, and a name taken
            // already fails the Link step with EEXIST
};

// Puts bytes at path in one step: a new private temporary file beside it
// ("<path>.tmp-XXXXXX", mode 0600, made with O_EXCL, so nothing standing at
// a name is opened or written through), flushed to the disk, then renamed
// over path (or linked to it), and the folder flushed. The file at path is
// thus mode 0600. On failure the temporary file is gone and path is as it
// was. A failure to flush the folder at the end is not reported: the new
// file is in place either way.
bool ReplaceFile(const std::string &path, std::string_view bytes,
                 ExistingFile existing = ExistingFile::Replace, FileWriteError *error = nullptr);

}  // namespace qnf
