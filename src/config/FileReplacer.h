// Replaces a file's content so that a crash, a full disk or any other
// failure leaves either the old file or the new one, never a cut one.
#pragma once

#include <cstddef>
#include <string>

namespace qnf {

class FileReplacer {
 public:
  // Writes data to a temporary file (mode 0600) in the same folder, flushes
  // it to disk and renames it over path. False, with the reason, on any
  // failure; the old file is then untouched and the temporary file gone.
  static bool Replace(const std::string &path, const char *data, size_t size, std::string *error);
};

}  // namespace qnf
