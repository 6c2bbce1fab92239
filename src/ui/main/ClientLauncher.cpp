#include "ui/main/ClientLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "ui/common/DisplayText.h"

namespace qnf {

bool ClientLauncher::Start(const std::string &command) {
  const QString text = ToDisplay(command).trimmed();
  if (text.isEmpty()) return false;
  if (text.contains(QLatin1String("://")) || text.startsWith(QLatin1String("mailto:"))) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && QDesktopServices::openUrl(url);
  }
  const QFileInfo file(text);
  if (file.isFile()) {
    if (file.isExecutable()) return QProcess::startDetached(file.absoluteFilePath(), {});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
  }
  QStringList arguments = QProcess::splitCommand(text);
  if (arguments.isEmpty()) return false;
  const QString program = arguments.takeFirst();
  return QProcess::startDetached(program, arguments);
}

}  // namespace qnf
