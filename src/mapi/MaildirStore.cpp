#include "mapi/MaildirStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace qnf::mapi {
namespace {

constexpr const char *kMessageFolders[] = {"new", "cur"};
constexpr char kTrashFolder[] = ".Trash";

bool IsDirectory(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Splits a Maildir file name into its unique name and its "2," flags.
MaildirStore::Entry EntryFromName(const std::string &folder, const std::string &name) {
  MaildirStore::Entry entry;
  entry.Path = folder + "/" + name;
  const std::size_t colon = name.find(':');
  entry.Id = name.substr(0, colon);
  if (colon != std::string::npos && name.compare(colon + 1, 2, "2,") == 0)
    entry.Flags = name.substr(colon + 3);
  entry.Seen = entry.Flags.find('S') != std::string::npos;
  return entry;
}

// rename() that fails with EEXIST instead of replacing the target. Where
// the file system lacks the no-replace rename, a hard link and an unlink
// give the same guarantee.
int MoveWithoutReplacing(const std::string &from, const std::string &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

MapiResult ResultOfErrno(int error) {
  switch (error) {
    case ENOENT: return MAPI_E_INVALID_MESSAGE;
    case EACCES:
    case EPERM:
    case EROFS: return MAPI_E_ACCESS_DENIED;
    case ENOMEM: return MAPI_E_INSUFFICIENT_MEMORY;
    default: return MAPI_E_FAILURE;
  }
}

bool MakeFolder(const std::string &path) {
  return ::mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && IsDirectory(path));
}

}  // namespace

MaildirStore::MaildirStore(std::string root) : Root(std::move(root)) {}

bool MaildirStore::IsMaildir(const std::string &root) {
  return IsDirectory(root + "/cur") && IsDirectory(root + "/new");
}

bool MaildirStore::Scan() {
  Entries.clear();
  Scanned = false;
  for (const char *sub : kMessageFolders) {
    const std::string folder = Root + "/" + sub;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) {
      Entries.clear();
      return false;
    }
    while (const dirent *item = ::readdir(dir.get())) {
      if (item->d_name[0] == '\0' || item->d_name[0] == '.') continue;
      // Only plain files are messages; a link or a folder in a broken
      // Maildir is passed over.
      bool plain = item->d_type == DT_REG;
      if (item->d_type == DT_UNKNOWN) {
        struct stat st {};
        plain = ::fstatat(::dirfd(dir.get()), item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode);
      }
      if (!plain) continue;
      Entry entry = EntryFromName(folder, item->d_name);
      if (entry.Id.empty() || entry.Id.size() >= kLongMessageIdSize) continue;
      Entries.push_back(std::move(entry));
    }
  }
  std::stable_sort(Entries.begin(), Entries.end(),
                   [](const Entry &a, const Entry &b) { return a.Id < b.Id; });
  Scanned = true;
  return true;
}

MaildirStore::Entry *MaildirStore::Listed(const std::string &id) {
  const auto it = std::lower_bound(Entries.begin(), Entries.end(), id,
                                   [](const Entry &e, const std::string &key) { return e.Id < key; });
  return it != Entries.end() && it->Id == id ? &*it : nullptr;
}

MapiResult MaildirStore::FindNext(const std::string &seed, bool unreadOnly, Entry &found) {
  if ((seed.empty() || !Scanned) && !Scan()) return MAPI_E_FAILURE;
  auto it = std::upper_bound(Entries.begin(), Entries.end(), seed,
                             [](const std::string &key, const Entry &e) { return key < e.Id; });
  while (it != Entries.end() && unreadOnly && it->Seen) ++it;
  if (it == Entries.end()) return MAPI_E_NO_MESSAGES;
  found = *it;
  return SUCCESS_SUCCESS;
}

bool MaildirStore::Present(const std::string &id, Entry &found) {
  const Entry *entry = Listed(id);
  struct stat st {};
  if (entry == nullptr || ::lstat(entry->Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  found = *entry;
  return true;
}

MapiResult MaildirStore::Locate(const std::string &id, Entry &found) {
  // The listing first; when it lacks the message or has it where it no
  // longer is, the folder itself.
  const bool fresh = !Scanned;
  if (fresh && !Scan()) return MAPI_E_FAILURE;
  if (Present(id, found)) return SUCCESS_SUCCESS;
  if (fresh) return MAPI_E_INVALID_MESSAGE;
  if (!Scan()) return MAPI_E_FAILURE;
  return Present(id, found) ? SUCCESS_SUCCESS : MAPI_E_INVALID_MESSAGE;
}

MapiResult MaildirStore::ReadFile(const Entry &entry, std::size_t maxSize,
                                  std::string &text) const {
  const int fd = ::open(entry.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return ResultOfErrno(errno);
  struct stat st {};
  MapiResult result = SUCCESS_SUCCESS;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = MAPI_E_INVALID_MESSAGE;
  } else if (static_cast<unsigned long long>(st.st_size) > maxSize) {
    result = MAPI_E_TEXT_TOO_LARGE;
  } else {
    text.clear();
    text.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result = ResultOfErrno(errno);
        break;
      }
      if (got == 0) break;
      if (text.size() + static_cast<std::size_t>(got) > maxSize) {
        result = MAPI_E_TEXT_TOO_LARGE;  // grew while being read
        break;
      }
      text.append(chunk, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return result;
}

MapiResult MaildirStore::MarkSeen(const Entry &entry) {
  Entry current = entry;
  // Another program may move the file (new/ to cur/) between our look and
  // our rename; look once more before giving up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (current.Seen) return SUCCESS_SUCCESS;
    std::string flags = current.Flags + "S";
    std::sort(flags.begin(), flags.end());
    const std::string target = Root + "/cur/" + current.Id + ":2," + flags;
    const int error = MoveWithoutReplacing(current.Path, target);
    if (error == 0) {
      if (Entry *listed = Listed(current.Id)) {
        listed->Path = target;
        listed->Flags = flags;
        listed->Seen = true;
      }
      return SUCCESS_SUCCESS;
    }
    if (error != ENOENT) return ResultOfErrno(error);
    Scanned = false;  // moved by someone else: look at the folder again
    const MapiResult again = Locate(entry.Id, current);
    if (again != SUCCESS_SUCCESS) return again;
  }
  return MAPI_E_FAILURE;
}

MapiResult MaildirStore::MoveToTrash(const Entry &entry) {
  const std::string trash = Root + "/" + kTrashFolder;
  if (!MakeFolder(trash) || !MakeFolder(trash + "/cur") || !MakeFolder(trash + "/new") ||
      !MakeFolder(trash + "/tmp"))
    return ResultOfErrno(errno);
  // Marks the folder as a Maildir++ sub-folder for IMAP servers.
  const int marker = ::open((trash + "/maildirfolder").c_str(),
                            O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (marker >= 0) ::close(marker);

  const std::string suffix = ":2," + entry.Flags;
  std::string name = entry.Id;
  // A message of the same name already in the trash is kept: this one
  // takes a name of its own.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (attempt > 0) name = entry.Id + "-" + std::to_string(attempt);
    const int error = MoveWithoutReplacing(entry.Path, trash + "/cur/" + name + suffix);
    if (error == 0) {
      const auto it = std::find_if(Entries.begin(), Entries.end(),
                                   [&](const Entry &e) { return e.Path == entry.Path; });
      if (it != Entries.end()) Entries.erase(it);
      return SUCCESS_SUCCESS;
    }
    if (error == ENOENT) Scanned = false;
    if (error != EEXIST) return ResultOfErrno(error);
  }
  return MAPI_E_FAILURE;
}

}  // namespace qnf::mapi
