#pragma once
// The start-with-the-desktop entry: $XDG_CONFIG_HOME/autostart/Quenfold.desktop,
// whose Exec is the program's full path, quoted.

#include <QString>

namespace qnf {

class AutostartEntry {
 public:
  static QString Path();
  static bool Exists();
  // Writes the entry for `programPath`. False when it cannot be written.
  static bool Write(const QString &programPath);
  // False when an existing entry cannot be removed.
  static bool Remove();
};

}  // namespace qnf
