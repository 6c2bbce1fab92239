#pragma once
// The lock of a data folder, so that one process at a time works in it: the
// program for its whole run, and anything else (a tool, a benchmark) while
// it reads or writes the folder's configuration or store. The openers of
// both (LoadConfiguration, SaveConfiguration, the store's database) take it
// themselves and refuse to go on while another process holds it.
//
// It is an exclusive flock() on the file "quenfold.lock" in the folder. The
// kernel drops it when its process ends, however it ends, so a lock left by
// a killed process never blocks the next one; the file itself stays and
// means nothing by its presence. The descriptor is close-on-exec, so a child
// program never inherits the lock.
//
// Within one process the lock is shared: every DataFolderLock of the same
// folder (the same folder on disk, however its path is spelt) counts as a
// holder, and the file is unlocked when the last holder goes. So code that
// opens the store or the configuration inside the program, which holds the
// lock from its start, goes on as before. Thread-safe.

#include <string>

namespace qnf {

class DataFolderLock {
 public:
  static constexpr char kLockFileName[] = "quenfold.lock";

  enum class State {
    None,    // nothing was asked for, or it was released
    Held,    // this process holds the lock
    InUse,   // another process holds it
    Failed,  // the lock file could not be opened or locked (Reason says why)
  };

  DataFolderLock() = default;
  ~DataFolderLock() { Release(); }
  DataFolderLock(DataFolderLock &&other) noexcept;
  DataFolderLock &operator=(DataFolderLock &&other) noexcept;
  DataFolderLock(const DataFolderLock &) = delete;
  DataFolderLock &operator=(const DataFolderLock &) = delete;

  // Takes the lock of `folder`, an existing folder, without waiting; the
  // lock file is made (0600) when missing. Never throws.
  static DataFolderLock Take(const std::string &folder);

  State Status() const { return state_; }
  bool Held() const { return state_ == State::Held; }
  bool InUse() const { return state_ == State::InUse; }
  // The folder's canonical path (symbolic links resolved); the path as
  // given when it cannot be resolved.
  const std::string &Folder() const { return folder_; }
  // Why the lock is not held, as a clause naming the folder ("the data
  // folder "…" is in use by another program"); empty while held.
  const std::string &Reason() const { return reason_; }

  // Gives this holder up; the file is unlocked when it was the last one of
  // this process. Does nothing when nothing is held.
  void Release() noexcept;

  // The clause of Reason for a folder in use.
  static std::string InUseReason(const std::string &folder);

 private:
  State state_ = State::None;
  std::string folder_;
  std::string reason_;
  // Identity of the folder on disk while held (the key of the shared entry).
  unsigned long long device_ = 0, inode_ = 0;
};

}  // namespace qnf
