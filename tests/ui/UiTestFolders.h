#pragma once
// Private folders for one interface test: the data folder and every XDG
// folder point into a temporary folder, so nothing of the user's desktop
// is read or written. Create one per test function (or per test case).

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "ui/main/TfrmMain.h"

class UiTestFolders {
 public:
  UiTestFolders() {
    const QString root = dir_.path();
    for (const char *sub : {"home", "data", "config", "share", "sys"}) QDir(root).mkpath(sub);
    qputenv("HOME", (root + "/home").toUtf8());
    qputenv("QUENFOLD_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/share").toUtf8());
    qputenv("XDG_DATA_DIRS", (root + "/sys").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/home/.cache").toUtf8());
  }

  QString Root() const { return dir_.path(); }
  QString Data() const { return dir_.path() + "/data"; }
  QString Config() const { return dir_.path() + "/config"; }
  QString Settings() const { return dir_.path() + "/config/quenfold"; }

  qnf::MainFolders Folders() const {
    QDir().mkpath(Settings());
    qnf::MainFolders f;
    f.Data = Data().toStdString();
    f.Settings = Settings().toStdString();
    f.Install = (dir_.path() + "/install").toStdString();
    f.Program = (dir_.path() + "/install/quenfold").toStdString();
    return f;
  }

 private:
  QTemporaryDir dir_;
};
