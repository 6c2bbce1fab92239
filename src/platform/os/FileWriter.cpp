#include "platform/os/FileWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qnf {

namespace {

// Records a failed step (errno as it stands) and gives false; errno is kept.
bool Failed(FileWriteError *error, FileWriteError::Step step, const std::string &path) {
  if (error) {
    error->Failed = step;
    error->Path = path;
    error->Errno = errno;
  }
  return false;
}

// Closes fd and removes the file at path after a failure, keeping errno.
void Discard(int fd, const std::string &path) {
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  ::unlink(path.c_str());
  errno = saved;
}

// Writes, flushes and closes fd, the file at path; on failure the file is
// removed. The step that failed goes into error.
bool WriteFlushClose(int fd, const std::string &path, std::string_view bytes, FileWriteError *error) {
  using Step = FileWriteError::Step;
  if (!WriteAll(fd, bytes)) {
    Failed(error, Step::Write, path);
    Discard(fd, path);
    return false;
  }
  if (::fsync(fd) != 0) {
    Failed(error, Step::Flush, path);
    Discard(fd, path);
    return false;
  }
  if (::close(fd) != 0) {
    Failed(error, Step::Close, path);
    Discard(-1, path);
    return false;
  }
  return true;
}

// Opens what path names read-only (with `flags` besides) and waits until
// it is on the disk: a file's octets, a folder's entries. Keeps errno.
bool FlushOpened(const std::string &path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | flags);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return flushed;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes, WriteCall write) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool FlushFolder(const std::string &folder) { return FlushOpened(folder, O_DIRECTORY); }

bool FlushFile(const std::string &path) { return FlushOpened(path, O_NOFOLLOW); }

std::string FolderOfPath(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileWriteError::Text() const {
  const char *what = nullptr;
  switch (Failed) {
    case Step::None: return std::string();
    case Step::Create:
    case Step::Link: what = "cannot create"; break;
    case Step::Write: what = "cannot write"; break;
    case Step::Flush: what = "cannot flush"; break;
    case Step::Close: what = "cannot close"; break;
    case Step::Place: what = "cannot replace"; break;
  }
  return std::string(what) + " \"" + Path + "\": " + std::strerror(Errno);
}

bool WriteFileInPlace(const std::string &path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  if (!WriteAll(fd, bytes)) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return false;
  }
  return ::close(fd) == 0;
}

bool WriteNewFile(const std::string &path, std::string_view bytes, mode_t mode, FileWriteError *error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
  if (fd < 0) return Failed(error, FileWriteError::Step::Create, path);
  return WriteFlushClose(fd, path, bytes, error);
}

bool ReplaceFile(const std::string &path, std::string_view bytes, ExistingFile existing,
                 FileWriteError *error) {
  using Step = FileWriteError::Step;
  std::string temporary = path + ".tmp-XXXXXX";
  // mkostemp makes the file with O_EXCL and mode 0600.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Failed(error, Step::Create, temporary);
  if (!WriteFlushClose(fd, temporary, bytes, error)) return false;
  if (existing == ExistingFile::Replace) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      Failed(error, Step::Place, path);
      Discard(-1, temporary);
      return false;
    }
  } else {
    // link() never replaces a name that is taken, not even by a link.
    const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
    if (!linked) Failed(error, Step::Link, path);
    Discard(-1, temporary);
    if (!linked) return false;
  }
  FlushFolder(FolderOfPath(path));
  return true;
}

}  // namespace qnf
