// Keeps a configuration file that cannot be used as it stands under a new
// name beside it, "<file>.unreadable-<time>" (mode 0600), so that nothing
// the user had is lost when the program starts anew from what it could
// read.
#pragma once

#include <string>

namespace qnf {

class SetAsideFile {
 public:
  // Writes bytes (the file exactly as it was read) to a new name beside
  // path, and leaves path itself for the next save to replace: a save that
  // then fails leaves the file in place, read again at the next start. A
  // file beside path that already holds exactly these bytes is kept instead
  // of a new copy, so the same content is set aside once however often it
  // is met. False, with the reason, when no copy could be made.
  static bool Keep(const std::string &path, const std::string &bytes, std::string *keptPath,
                   std::string *error);
  // Renames path to a new name beside it: for what could not be read at
  // all (a folder, a file that cannot be opened or is too large), which
  // cannot be copied and would not be replaced by a save.
  static bool Move(const std::string &path, std::string *keptPath, std::string *error);
};

}  // namespace qnf
