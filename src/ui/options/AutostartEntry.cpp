/*
 * Keeps the per-user autostart entry on disk, with the file's presence as its only state and Path
 * as the single source of its location.
 */
#include "ui/options/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "ui/options/DesktopEntry.h"

namespace qnf {

QString AutostartEntry::Path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart/Quenfold.desktop");
}

bool AutostartEntry::Exists() { return QFile::exists(Path()); }

bool AutostartEntry::Write(const QString &programPath) {
  const QString path = Path();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quenfold\nExec=") +
                       DesktopEntry::QuoteExecArgument(programPath) + QStringLiteral("\n");
  // The result can go unchecked: after a failed write commit returns false and leaves an earlier
  // entry as it was.
  file.write(text.toUtf8());
  return file.commit();
}

bool AutostartEntry::Remove() {
  const QString path = Path();
  // A missing entry counts as removed.
  return !QFile::exists(path) || QFile::remove(path);
}

}  // namespace qnf
