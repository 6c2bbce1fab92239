#include "platform/os/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace qnf {

namespace {

// The lock descriptors of this process, one per folder, with their count of
// holders. flock() locks belong to an open file description, so a second
// descriptor of the same file in this process would be refused like another
// process; every holder of a folder therefore shares the one descriptor.
struct HeldFolder {
  int Fd = -1;
  int Holders = 0;
};

using FolderKey = std::pair<unsigned long long, unsigned long long>;  // device, inode

std::mutex &RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<FolderKey, HeldFolder> &Registry() {
  static std::map<FolderKey, HeldFolder> held;
  return held;
}

std::string Canonical(const std::string &folder) {
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved)) return resolved;
  return folder;
}

std::string Quoted(const std::string &text) { return "\"" + text + "\""; }

}  // namespace

std::string DataFolderLock::InUseReason(const std::string &folder) {
  return "the data folder " + Quoted(folder) + " is in use by another program";
}

DataFolderLock::DataFolderLock(DataFolderLock &&other) noexcept
    : state_(other.state_),
      folder_(std::move(other.folder_)),
      reason_(std::move(other.reason_)),
      device_(other.device_),
      inode_(other.inode_) {
  other.state_ = State::None;
}

DataFolderLock &DataFolderLock::operator=(DataFolderLock &&other) noexcept {
  if (this != &other) {
    Release();
    state_ = other.state_;
    folder_ = std::move(other.folder_);
    reason_ = std::move(other.reason_);
    device_ = other.device_;
    inode_ = other.inode_;
    other.state_ = State::None;
  }
  return *this;
}

DataFolderLock DataFolderLock::Take(const std::string &folder) {
  DataFolderLock lock;
  lock.folder_ = Canonical(folder);
  auto fail = [&lock](State state, std::string reason) {
    lock.state_ = state;
    lock.reason_ = std::move(reason);
    return std::move(lock);
  };
  struct stat info;
  if (folder.empty()) return fail(State::Failed, "no data folder was given");
  if (::stat(folder.c_str(), &info) != 0)
    return fail(State::Failed, "the data folder " + Quoted(lock.folder_) +
                                   " cannot be examined: " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode))
    return fail(State::Failed, "the data folder " + Quoted(lock.folder_) + " is not a folder");
  const FolderKey key{static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};

  std::lock_guard<std::mutex> guard(RegistryMutex());
  auto found = Registry().find(key);
  if (found == Registry().end()) {
    const std::string path = lock.folder_ + "/" + kLockFileName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
      return fail(State::Failed,
                  "the lock file " + Quoted(path) + " cannot be opened: " + std::strerror(errno));
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return fail(State::InUse, InUseReason(lock.folder_));
      return fail(State::Failed,
                  "the lock file " + Quoted(path) + " cannot be locked: " + std::strerror(error));
    }
    found = Registry().emplace(key, HeldFolder{fd, 0}).first;
  }
  ++found->second.Holders;
  lock.state_ = State::Held;
  lock.device_ = key.first;
  lock.inode_ = key.second;
  return lock;
}

void DataFolderLock::Release() noexcept {
  if (state_ == State::Held) {
    std::lock_guard<std::mutex> guard(RegistryMutex());
    auto found = Registry().find(FolderKey{device_, inode_});
    if (found != Registry().end() && --found->second.Holders == 0) {
      ::close(found->second.Fd);
      Registry().erase(found);
    }
  }
  state_ = State::None;
}

}  // namespace qnf
