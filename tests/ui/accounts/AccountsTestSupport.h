#pragma once
// Shared by the account tests: the recorded message boxes, the steps of a
// wizard run, and the driving of a dialog that another dialog shows modally.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigFileReader.h"
#include "PromptedBoxes.h"
#include "UiTestFolders.h"
#include "WhenModal.h"
#include "config/EmailAccount.h"
#include "ui/common/Prompter.h"
#include "ui/main/TfrmMain.h"
#include "ui/accounts/TfrmNewAccount.h"

// The private folders of one test, the runtime folder included.
class AccountFolders : public UiTestFolders {
 public:
  AccountFolders() {
    const QString runtime = Root() + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  }
};

// The values a run of the wizard types, page by page.
struct WizardEntries {
  QString Description = "Home";
  QString Address = "me@example.org";
  int ServerType = qnf::TfrmNewAccount::Pop3;
  QString IncomingServer = "pop.example.org";
  QString Port;  // empty: leave the type's default
  QString Account = "me";
  QString Password = "secret";
};

// Chooses a server type as the user does: the list's selection changes and
// its activation runs the change handler.
inline void ChooseServerType(qnf::TfrmNewAccount &wizard, int type) {
  wizard.cbxServerType->setCurrentIndex(type);
  emit wizard.cbxServerType->activated(type);
}

// Fills the current page from `entries` (only the fields of that page).
inline void FillPage(qnf::TfrmNewAccount &wizard, const WizardEntries &entries) {
  switch (wizard.CurrentPage()) {
    case 0: wizard.edtDescription->setText(entries.Description); break;
    case 1: wizard.edtEmailAddress->setText(entries.Address); break;
    case 2:
      if (wizard.cbxServerType->currentIndex() != entries.ServerType) ChooseServerType(wizard, entries.ServerType);
      wizard.edtIncomingServer->setText(entries.IncomingServer);
      if (!entries.Port.isEmpty()) wizard.edtServerPort->setText(entries.Port);
      break;
    case 3:
      if (wizard.edtAccount->isEnabled()) wizard.edtAccount->setText(entries.Account);
      wizard.edtPassword->setText(entries.Password);
      break;
    default: break;
  }
}

// Fills and passes pages until `page` is in view; false when a page check
// refused.
inline bool AdvanceTo(qnf::TfrmNewAccount &wizard, int page, const WizardEntries &entries) {
  while (wizard.CurrentPage() < page) {
    const int before = wizard.CurrentPage();
    FillPage(wizard, entries);
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    if (wizard.CurrentPage() == before) return false;
  }
  return true;
}

// Clicks Next, keeping what the fields hold, until `page` is in view;
// false when a page check refused.
inline bool PassTo(qnf::TfrmNewAccount &wizard, int page) {
  while (wizard.CurrentPage() < page) {
    const int before = wizard.CurrentPage();
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    if (wizard.CurrentPage() == before) return false;
  }
  return true;
}

inline QStringList AccountNamesInFile(const QString &dataFolder) {
  QStringList names;
  TalqDocument saved = ParseConfigFile(dataFolder);
  if (!saved) return names;
  int32_t cursor = 0;
  TalqElement *root = TalqFindPath(saved.get(), "QNF_CONFIGURATION");
  while (TalqElement *child = TalqNextElement(root, &cursor))
    if (std::string(child->lpszName) == "EMAIL_ACCOUNT")
      names << QString::fromStdString(GetAttributeText(child, "DESCRIPTION"));
  return names;
}

inline QStringList MenuNames(const qnf::TfrmMain &main) {
  QStringList names;
  for (const std::string &description : main.AccountDescriptions()) names << QString::fromStdString(description);
  return names;
}

inline QByteArray ConfigFileBytes(const QString &dataFolder) {
  QFile file(dataFolder + "/qnfConf.dat");
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts accounts into the main window's configuration, saves and refreshes.
inline void AddAccounts(qnf::TfrmMain &main, const std::vector<qnf::EmailAccount> &accounts) {
  for (const qnf::EmailAccount &account : accounts) qnf::PutEmailAccount(main.Config(), account);
  QVERIFY(main.SaveConfigurationReported());
  main.RefreshFromConfiguration();
}

inline qnf::EmailAccount Account(const std::string &description, int type = 0,
                                 const std::string &port = "110") {
  qnf::EmailAccount account;
  account.Description = description;
  account.Address = description + "@example.org";
  account.ServerType = type;
  account.IncomingServer = "mail.example.org";
  account.AccountName = "user";
  account.Password = "pw";
  account.ServerPort = port;
  return account;
}

// A lister that hands out fixed names and counts how often it was asked.
struct FakeProfiles {
  std::vector<std::string> Names;
  bool Succeeds = true;
  std::shared_ptr<int> Calls = std::make_shared<int>(0);
  qnf::MapiProfileLister Lister() const {
    auto names = Names;
    auto succeeds = Succeeds;
    auto calls = Calls;
    return [names, succeeds, calls](std::vector<std::string> &out) {
      ++*calls;
      out = succeeds ? names : std::vector<std::string>();
      return succeeds;
    };
  }
};
