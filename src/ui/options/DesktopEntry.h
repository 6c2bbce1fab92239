#pragma once
// The few parts of the freedesktop.org Desktop Entry format the program
// needs: reading the [Desktop Entry] group of a file, and quoting a program
// path for an Exec key.

#include <QMap>
#include <QString>

namespace qnf {

class DesktopEntry {
 public:
  // Reads the [Desktop Entry] group of `path`. Keys with a locale suffix
  // ("Name[de]") are skipped; values are unescaped (\s \n \t \r \\).
  // False when the file cannot be read or has no such group.
  bool Load(const QString &path);

  QString Value(const QString &key) const { return values_.value(key); }
  bool Has(const QString &key) const { return values_.contains(key); }
  // A list value ("a;b;") split at unescaped semicolons, empty items dropped.
  QStringList List(const QString &key) const;

  // The command of an Exec value: the field codes (%f, %U, ...) standing as
  // arguments of their own are removed, "%%" is kept as it stands.
  static QString CommandWithoutFieldCodes(const QString &exec);

  // One argument quoted for an Exec key and escaped for the file: the path
  // in double quotes with ", `, $ and \ escaped, then the string escapes.
  static QString QuoteExecArgument(const QString &argument);

 private:
  QMap<QString, QString> values_;
};

}  // namespace qnf
