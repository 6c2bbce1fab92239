// The program's folders. Only the program's start-up calls these; every
// core function takes the folder it works in as a parameter.
#pragma once

#include <string>

namespace qnf {

class AppFolders {
 public:
  // $QUENFOLD_HOME, else $XDG_DATA_HOME/quenfold, else
  // ~/.local/share/quenfold (relative or empty variables are ignored, so it
  // is never the current directory). Created with mode 0700 when missing.
  // Empty on failure, with the reason in *error (may be null).
  static std::string DataFolder(std::string *error = nullptr);
  // $XDG_CONFIG_HOME/quenfold, else ~/.config/quenfold; created 0700.
  static std::string SettingsFolder(std::string *error = nullptr);
  // A folder of this user alone for the program's sockets: $XDG_RUNTIME_DIR
  // when it is an absolute path of a folder this user owns that no one else
  // may enter, else the settings folder. Empty on failure, with the reason
  // in *error (may be null).
  static std::string RuntimeFolder(std::string *error = nullptr);
  // The folder of the running program (/proc/self/exe); empty on failure.
  static std::string InstallFolder();

  // Creates path and its missing parents with the given mode; true when
  // path is a folder afterwards.
  static bool MakeFolders(const std::string &path, unsigned mode, std::string *error);
};

}  // namespace qnf
