// Starting the mail client: a program file, a command with arguments, and
// a text that a shell would have turned into a second command.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/main/ClientLauncher.h"

namespace {

// A small program that writes its arguments into `marker`. The text goes
// to a side file first and is renamed into place, so `marker` never exists
// half written.
QString WriteProgram(const QTemporaryDir &dir, const QString &name, const QString &marker) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(QString("#!/bin/sh\necho \"ran $*\" > '%1.part'\nmv '%1.part' '%1'\n").arg(marker).toUtf8());
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

QString ReadAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

}  // namespace

class ClientLauncherTest : public QObject {
  Q_OBJECT
 private slots:
  void programPathWithBlanksRunsWithoutArguments() {
    QTemporaryDir dir;
    const QString marker = dir.filePath("marker");
    const QString program = WriteProgram(dir, "my mail", marker);
    QVERIFY(qnf::ClientLauncher::Start(program.toStdString()));
    QTRY_COMPARE(ReadAll(marker), QString("ran"));
  }

  void commandWithArguments() {
    QTemporaryDir dir;
    const QString marker = dir.filePath("marker");
    const QString program = WriteProgram(dir, "mail", marker);
    QVERIFY(qnf::ClientLauncher::Start((program + " -compose \"two words\"").toStdString()));
    QTRY_COMPARE(ReadAll(marker), QString("ran -compose two words"));
  }

  void noShellSeesTheText() {
    QTemporaryDir dir;
    const QString marker = dir.filePath("marker");
    const QString program = WriteProgram(dir, "mail", marker);
    const QString pwned = dir.filePath("pwned");
    // Through a shell this would also create the file "pwned".
    qnf::ClientLauncher::Start((program + ";touch " + pwned).toStdString());
    QVERIFY(qnf::ClientLauncher::Start((program + " $(touch " + pwned + ")").toStdString()));
    QTRY_VERIFY(QFile::exists(marker));
    QVERIFY(ReadAll(marker).contains("$(touch"));
    QVERIFY(!QFile::exists(pwned));
  }

  void emptyCommandStartsNothing() { QVERIFY(!qnf::ClientLauncher::Start("   ")); }
};

QTEST_MAIN(ClientLauncherTest)
#include "ClientLauncherTest.moc"
