/*
 * Preserves a file under a new name beside it, made of its path, ".unreadable-" and the local
 * time. Keep writes given bytes to such a file unless an earlier one already holds them; Move
 * renames the file itself. Both try numbered names until one is free and leave it to the system
 * call to refuse a taken name, so no existing file is overwritten.
 */
#include "config/SetAsideFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/os/FileWriter.h"

namespace qnf {

namespace {

// The loops count from 1 and stop below this, so 999 names are tried.
constexpr int kMaxAttempts = 1000;

std::string Errno(const std::string &what) { return what + ": " + std::strerror(errno); }

std::string Stamp() {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // The stamp is exact to the second, so files set aside within one second get the same one and
  // are told apart by Candidate's number.
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

// The n-th name tried for a file set aside now.
std::string Candidate(const std::string &path, const std::string &stamp, int attempt) {
  std::string candidate = path + ".unreadable-" + stamp;
  // The first name has no number; the second ends in "-2".
  if (attempt > 1) candidate += "-" + std::to_string(attempt);
  return candidate;
}


bool HoldsExactly(const std::string &path, const std::string &bytes) {
  // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a FIFO; fstat
  // then rejects it as not regular.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<unsigned long long>(info.st_size) == bytes.size();
  char buffer[65536];
  size_t done = 0;
  while (same) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) same = false;
    if (n <= 0) break;
    const size_t got = static_cast<size_t>(n);
    // The length is tested before memcmp, which would otherwise read past bytes if the file grew
    // after fstat.
    same = done + got <= bytes.size() && std::memcmp(buffer, bytes.data() + done, got) == 0;
    done += got;
  }
  ::close(fd);
  // The count catches a file that shrank after fstat: what was read matched, but it is not all of
  // bytes.
  return same && done == bytes.size();
}

// A file set aside before that holds exactly bytes, or "".
std::string EarlierCopy(const std::string &path, const std::string &bytes) {
  const std::string folder = FolderOfPath(path);
  // For a path without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the
  // name.
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string prefix = name + ".unreadable-";
  DIR *dir = ::opendir(folder.c_str());
  // A folder that cannot be listed counts as holding no copy, so Keep goes on to write one.
  if (!dir) return std::string();
  std::string found;
  while (struct dirent *entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const std::string candidate = folder + "/" + entry->d_name;
    if (HoldsExactly(candidate, bytes)) {
      found = candidate;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

bool SetAsideFile::Keep(const std::string &path, const std::string &bytes, std::string *keptPath,
                        std::string *error) {
  // Looked for first, so that setting aside the same content again and again does not pile up
  // copies.
  std::string earlier = EarlierCopy(path, bytes);
  if (!earlier.empty()) {
    if (keptPath) *keptPath = earlier;
    return true;
  }
  const std::string stamp = Stamp();
  for (int attempt = 1; attempt < kMaxAttempts; ++attempt) {
    const std::string candidate = Candidate(path, stamp, attempt);
    FileWriteError failure;
    if (!WriteNewFile(candidate, bytes, 0600, &failure)) {
      // Only a taken name leads to another attempt; any other failure, such as a full disk, is
      // reported at once.
      if (failure.Failed == FileWriteError::Step::Create && failure.Errno == EEXIST) continue;
      if (error) *error = failure.Text();
      return false;
    }
    if (keptPath) *keptPath = candidate;
    return true;
  }
  if (error) *error = "cannot find a free name beside \"" + path + "\"";
  return false;
}

bool SetAsideFile::Move(const std::string &path, std::string *keptPath, std::string *error) {
  const std::string stamp = Stamp();
  for (int attempt = 1; attempt < kMaxAttempts; ++attempt) {
    const std::string candidate = Candidate(path, stamp, attempt);
    // RENAME_NOREPLACE makes the test for a free name and the rename one step, so a file created
    // in between is not lost.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      struct stat info;
      // chmod follows symbolic links, so lstat first makes sure that the moved entry is a regular
      // file and not a link to some other file. The result of chmod is not checked, as the move
      // itself is already done.
      if (::lstat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::chmod(candidate.c_str(), 0600);
      if (keptPath) *keptPath = candidate;
      return true;
    }
    if (errno != EEXIST) {
      if (error) *error = Errno("cannot rename \"" + path + "\"");
      return false;
    }
  }
  if (error) *error = "cannot find a free name beside \"" + path + "\"";
  return false;
}

}  // namespace qnf
