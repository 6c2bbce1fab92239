// The Quenfold desktop program.

#include <QApplication>
#include <exception>

#include "platform/os/AppFolders.h"
#include "ui/common/DisplayText.h"
#include "ui/common/Prompter.h"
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
    folders.Settings = qnf::AppFolders::SettingsFolder(&error);
    folders.Install = qnf::AppFolders::InstallFolder();
    folders.Program = qnf::FromDisplay(QCoreApplication::applicationFilePath());
    qnf::TfrmMain window(folders);
    window.show();
    app.exec();
  } catch (const std::exception &e) {
    qnf::Prompter::ShowError(qnf::ToDisplay(e.what()));
  } catch (...) {
    qnf::Prompter::ShowError(QString());
  }
  return 0;
}
