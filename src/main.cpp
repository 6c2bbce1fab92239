// The Quenfold desktop program.

#include <QApplication>
#include <cstdio>
#include <exception>

#include "engine/RuleTablesWarmUp.h"
#include "platform/os/AppFolders.h"
#include "platform/os/DataFolderLock.h"
#include "ui/common/DisplayText.h"
#include "ui/common/Prompter.h"
#include "ui/main/RunningProgram.h"
#include "ui/main/TfrmMain.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quenfold"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quenfold"));
  try {
    std::string error;
    qnf::MainFolders folders;
    folders.Data = qnf::AppFolders::DataFolder(&error);
    if (folders.Data.empty()) {
      qnf::Prompter::ShowError(QStringLiteral("The data folder could not be made: %1").arg(qnf::ToDisplay(error)));
      return 1;
    }
    // One program per data folder: the lock is held for the whole run, from
    // before the configuration is read; a second start hands over to the
    // program that holds it.
    qnf::DataFolderLock lock;
    qnf::RunningProgram running;
    const qnf::RunningProgram::ClaimResult claim = running.ClaimFolder(folders.Data, lock);
    if (!claim.Message.isEmpty()) std::fprintf(stderr, "%s\n", claim.Message.toLocal8Bit().constData());
    if (claim.Kind == qnf::RunningProgram::Claim::HandedOver) return 0;
    if (claim.Kind == qnf::RunningProgram::Claim::InUse) {
      qnf::Prompter::ShowError(claim.Message);
      return 1;
    }
    // The first check should not wait for the rule tables: they are set
    // up meanwhile (the program's end waits for that to finish).
    qnf::RuleTablesWarmUp ruleTables;
    folders.Settings = qnf::AppFolders::SettingsFolder(&error);
    folders.Install = qnf::AppFolders::InstallFolder();
    folders.Program = qnf::FromDisplay(QCoreApplication::applicationFilePath());
    qnf::TfrmMain window(folders);
    window.show();
    running.Serve(&window);
    app.exec();
  } catch (const std::exception &e) {
    qnf::Prompter::ShowError(qnf::ToDisplay(e.what()));
  } catch (...) {
    qnf::Prompter::ShowError(QString());
  }
  return 0;
}
