// The account dialogs as the main window opens them: Account > Add...,
// Account > Edit..., the offer to create a first account, and a MAPI
// account made from the provider's profiles and then checked.

#include <QAction>
#include <QDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

#include "AccountsTestSupport.h"
#include "ui/accounts/TfrmAccountsList.h"
#include "ui/check/TfrmMessage.h"

using qnf::TfrmAccountsList;
using qnf::TfrmMain;
using qnf::TfrmNewAccount;

namespace {

// Reads the log pane one text block at a time and cuts the bracketed prefix, so that tests compare
// fixed wording. For "[x] Done" the "] " is found at 2 and the text from 4 on, "Done", is kept. A
// line without such a prefix is kept whole.
QStringList LogTexts(TfrmMain &main) {
  QStringList lines;
  QTextDocument *doc = main.findChild<QTextEdit *>("memoLogs")->document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const int close = block.text().indexOf("] ");
    lines << (block.text().startsWith('[') && close > 0 ? block.text().mid(close + 2) : block.text());
  }
  return lines;
}

// QFile::copy neither creates folders nor overwrites a file, so the target folder must exist and
// the target name must be free, or this returns false.
bool CopyFixture(const QString &name, const QString &to) {
  return QFile::copy(QString(QNF_TEST_FIXTURES) + "/accounts/" + name, to);
}

// Sorted by name, so the result can be compared with a fixed list. A folder that does not exist
// also gives an empty list.
QStringList FileNames(const QString &folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

// Each test drives a real main window over its own folders. A dialog handler is set up before the
// command that opens the dialog, because that command returns only once the dialog has closed.
class MainWindowAccountsTest : public QObject {
  Q_OBJECT
 private slots:
  void addAndEditCommandsOpenTheDialogs() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    WhenModal<TfrmNewAccount> add([&](TfrmNewAccount &wizard) {
      QCOMPARE(wizard.parentWidget(), static_cast<QWidget *>(&main));
      QVERIFY(!wizard.EditMode);
      // A failed check in here leaves only the lambda, not the test, so the code after the command
      // still runs.
      QVERIFY(AdvanceTo(wizard, 4, WizardEntries()));
      QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    });
    main.findChild<QAction *>("NewAccount1")->trigger();
    QVERIFY(add.Ran());
    QCOMPARE(boxes.TakeTexts(), QStringList{"New account Home saved."});
    QCOMPARE(MenuNames(main), QStringList{"Home"});

    // Filled inside the handler but compared after it, when the list dialog is gone and a failure
    // ends the test itself.
    QStringList rows;
    WhenModal<TfrmAccountsList> edit([&](TfrmAccountsList &list) {
      for (int i = 0; i < list.listAccounts->topLevelItemCount(); ++i)
        rows << list.listAccounts->topLevelItem(i)->text(0) + "|" + list.listAccounts->topLevelItem(i)->text(1) +
                    "|" + list.listAccounts->topLevelItem(i)->text(2);
      QTest::mouseClick(list.btnExit, Qt::LeftButton);
    });
    main.findChild<QAction *>("Edit1")->trigger();
    QVERIFY(edit.Ran());
    QCOMPARE(rows, QStringList{"Home|me@example.org|POP3"});
    QVERIFY(boxes.Seen.isEmpty());
  }

  void checkAllWithoutAccountOffersTheWizard() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    // Queued before the call, because the question is asked and answered while btnCheckAllClick is
    // still running.
    boxes.Answers = {true};
    WhenModal<TfrmNewAccount> add([&](TfrmNewAccount &wizard) {
      WizardEntries entries;
      entries.Description = "First";
      QVERIFY(AdvanceTo(wizard, 4, entries));
      QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    });
    main.btnCheckAllClick();
    QVERIFY(add.Ran());
    // Both boxes in order: the offer comes first, and the wizard it opens then reports the save.
    QCOMPARE(boxes.Texts(), (QStringList{"You have not created any email account,do you want to create one now?",
                                         "New account First saved."}));
    QCOMPARE(MenuNames(main), QStringList{"First"});
    // Checking must not stay set when the command ended in the wizard instead of a check.
    QVERIFY(!main.Checking);
  }

  void mapiAccountFromProviderProfilesIsChecked() {
    AccountFolders folders;
    Boxes boxes;
    // The provider's profiles: a Maildir with two unread messages and one
    // read one, and a second profile.
    const QString maildir = folders.Root() + "/mail box";
    for (const char *sub : {"cur", "new", "tmp"}) QVERIFY(QDir().mkpath(maildir + "/" + sub));
    QVERIFY(CopyFixture("unread-1.eml", maildir + "/new/1700000001.M1P1.host"));
    // Maildir keeps flags after ":2," and S means seen. This message lies in cur without S, so it
    // counts as unread just like the one in new.
    QVERIFY(CopyFixture("unread-2.eml", maildir + "/cur/1700000002.M2P1.host:2,"));
    QVERIFY(CopyFixture("read.eml", maildir + "/cur/1700000003.M3P1.host:2,S"));
    QVERIFY(QDir().mkpath(folders.Settings()));
    {
      QFile profiles(folders.Settings() + "/mapi-profiles");
      QVERIFY(profiles.open(QIODevice::WriteOnly));
      // One "name=folder" pair a line. Local comes first, and as the wizard's selection is never
      // changed below, it is the profile the account stores.
      profiles.write(("Local=" + maildir + "\nSpare=" + folders.Root() + "/spare\n").toUtf8());
    }
    {
      QFile friends(folders.Data() + "/qnfFriends.dat");
      QVERIFY(friends.open(QIODevice::WriteOnly));
      friends.write("friends.example\r\n");
    }
    qnf::MainFolders where = folders.Folders();
    where.Install = QNF_BIN_DIR;  // holds the provider library
    TfrmMain main(where);
    main.show();

    QStringList listed;
    WhenModal<TfrmNewAccount> add([&](TfrmNewAccount &wizard) {
      WizardEntries entries;
      entries.Description = "Local mail";
      entries.ServerType = TfrmNewAccount::Mapi;
      // Stops on page 3 to look at the profile list and the disabled account field; the second
      // AdvanceTo goes on from there to page 4.
      QVERIFY(AdvanceTo(wizard, 3, entries));
      for (int i = 0; i < wizard.cbxProfileName->count(); ++i) listed << wizard.cbxProfileName->itemText(i);
      QVERIFY(!wizard.edtAccount->isEnabled());
      QVERIFY(AdvanceTo(wizard, 4, entries));
      QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    });
    main.findChild<QAction *>("NewAccount1")->trigger();
    QVERIFY(add.Ran());
    QCOMPARE(listed, (QStringList{"Local", "Spare"}));
    QCOMPARE(boxes.TakeTexts(), QStringList{"New account Local mail saved."});
    TalqDocument saved = ParseConfigFile(folders.Data());
    TalqElement *account = TalqFindPath(saved.get(), "QNF_CONFIGURATION/EMAIL_ACCOUNT");
    QVERIFY(account);
    // The type is stored as its number, and MAPI is 3, the last entry of the wizard's list.
    QCOMPARE(GetAttributeText(account, "SERVER_TYPE"), std::string("3"));
    QCOMPARE(GetAttributeText(account, "MAPI_PROFILE"), std::string("Local"));
    QCOMPARE(AttributeNames(account).last(), QString("MAPI_PROFILE"));

    // Checked through the main window: the two unread messages are found,
    // examined whole and so marked read; nothing is spam.
    main.btnCheckAllClick();
    const QStringList log = LogTexts(main);
    QVERIFY2(log.contains("Check account Local mail"), qPrintable(log.join('\n')));
    QVERIFY2(log.contains("2 Message(s)"), qPrintable(log.join('\n')));
    QVERIFY2(log.contains("0 spam, 0 skipped, 0 failed."), qPrintable(log.join('\n')));
    QCOMPARE(log.last(), QString("Completed"));
    // Reading a message marks it seen by renaming it: new/1700000001.M1P1.host becomes
    // cur/1700000001.M1P1.host:2,S, and the unread one already in cur gains its S.
    QCOMPARE(FileNames(maildir + "/new"), QStringList());
    QCOMPARE(FileNames(maildir + "/cur"), (QStringList{"1700000001.M1P1.host:2,S", "1700000002.M2P1.host:2,S",
                                                       "1700000003.M3P1.host:2,S"}));
    QCOMPARE(main.findChild<QTreeWidget *>("listMessages")->topLevelItemCount(), 0);
    QVERIFY2(boxes.Seen.isEmpty(), qPrintable(boxes.Texts().join('|')));
  }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(MainWindowAccountsTest)
#include "MainWindowAccountsTest.moc"
