#include "platform/os/AppFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qnf {

namespace {

// An absolute, non-empty value of the variable, else "".
std::string AbsoluteEnv(const char *name) {
  const char *value = std::getenv(name);
  if (!value || value[0] != '/') return std::string();
  return value;
}

std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd *found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

std::string Prepare(std::string folder, std::string *error) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!AppFolders::MakeFolders(folder, 0700, error)) return std::string();
  return folder;
}

std::string UnderBase(const char *variable, const char *fallback, std::string *error) {
  std::string base = AbsoluteEnv(variable);
  if (base.empty()) {
    std::string home = HomeFolder();
    if (home.empty()) {
      if (error) *error = "the home folder is not known";
      return std::string();
    }
    base = home + "/" + fallback;
  }
  return Prepare(base + "/quenfold", error);
}

}  // namespace

bool AppFolders::MakeFolders(const std::string &path, unsigned mode, std::string *error) {
  if (path.empty()) {
    if (error) *error = "no folder given";
    return false;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    if (error) *error = "\"" + path + "\" is not a folder";
    return false;
  }
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode, error))
    return false;
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
    if (error) *error = "cannot create \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (error) *error = "\"" + path + "\" is not a folder";
    return false;
  }
  return true;
}

std::string AppFolders::DataFolder(std::string *error) {
  std::string home = AbsoluteEnv("QUENFOLD_HOME");
  if (!home.empty()) return Prepare(home, error);
  return UnderBase("XDG_DATA_HOME", ".local/share", error);
}

std::string AppFolders::SettingsFolder(std::string *error) {
  return UnderBase("XDG_CONFIG_HOME", ".config", error);
}

std::string AppFolders::RuntimeFolder(std::string *error) {
  std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
  while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
  struct stat info;
  // A folder that others may enter or that is not ours could hold a socket
  // planted under our name.
  if (!runtime.empty() && ::lstat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == ::geteuid() && (info.st_mode & 077) == 0)
    return runtime;
  return SettingsFolder(error);
}

std::string AppFolders::InstallFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(n));
      size_t slash = path.find_last_of('/');
      if (slash == std::string::npos) return std::string();
      return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace qnf
