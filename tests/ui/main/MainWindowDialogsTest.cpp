// The main window's tray commands, with and without a notification area,
// and the dialogs its menus open: the about box and the three lists.

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include "DialogsTestSupport.h"
#include "ui/tray/TTrayIcon.h"
#include "ui/about/TfrmAbout.h"
#include "ui/lists/TfrmFilters.h"
#include "ui/lists/TfrmFriendsList.h"
#include "ui/main/TfrmMain.h"

using qnf::TfrmMain;

namespace {

// Drives a TfrmMain through its own actions, found by object name, and checks what the window, the
// desktop icon and the dialogs do in response. The tests build UiTestFolders before the window
// that takes its paths from them, so the folders outlive the window. Tests that hide to the tray
// first set TrayUnavailable, which decides between hiding and minimizing. Where a command will
// open a box or a dialog, the answer or the handler is set up before the trigger, because the
// command runs to its end inside trigger().
QAction *Action(TfrmMain &main, const char *name) {
  auto *action = main.findChild<QAction *>(name);
  // Stops the whole test program with the missing name in the message, so callers can use the
  // result without a null check.
  if (!action) qFatal("no action %s", name);
  return action;
}

// Callers use the result unchecked: the icon has to be a child of the window even while it is not
// shown.
QSystemTrayIcon *DesktopIcon(TfrmMain &main) { return main.findChild<QSystemTrayIcon *>("sysTray"); }

// The window with a notification area, as on a desktop that has one.
void PretendTray(TfrmMain &main) { main.TrayIcon().TrayUnavailable = false; }

// Notes every request to end the program's event loop.
class QuitWatcher : public QObject {
 public:
  // A filter on the application object sees the events of other objects too, hence the test for
  // qApp below. The list must outlive the watcher, which keeps only a pointer to it.
  explicit QuitWatcher(QStringList *steps) : steps_(steps) { qApp->installEventFilter(this); }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == qApp && event->type() == QEvent::Quit) *steps_ << "quit";
    // False passes the event on, so noting a quit does not prevent it.
    return false;
  }

 private:
  QStringList *steps_;
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. No window or folder is shared between tests.
class MainWindowDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void trayCommandsAndMenu() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    QAction *minimize = Action(main, "Minimizetosystemtray1");
    QCOMPARE(minimize->text(), QString("Minimize to system tray"));
    QCOMPARE(minimize->shortcut(), QKeySequence(Qt::Key_F2));
    auto *menu = main.findChild<QMenu *>("meuSysTray");
    QVERIFY(menu);
    const QList<QAction *> items = menu->actions();
    // The separator is an action as well, so two commands make three items.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->objectName(), QString("RestoreQuenfold1"));
    QCOMPARE(items[0]->text(), QString("Restore Quenfold"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->objectName(), QString("Exit2"));
    QCOMPARE(items[2]->text(), QString("Exit"));

    qnf::TTrayIcon &tray = main.TrayIcon();
    QVERIFY(!tray.AutoPopup);
    QCOMPARE(tray.Hint(), QString("Quenfold"));
    QVERIFY(!tray.Icon().isNull());
    QVERIFY(!tray.Visible());
    QVERIFY(!DesktopIcon(main)->isVisible());
  }

  void withoutNotificationAreaMinimizes() {
    // This test relies on the value TrayUnavailable has after construction, so it can't run where
    // a real area exists.
    if (QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("this desktop has a notification area");
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    main.show();
    QVERIFY(main.TrayIcon().TrayUnavailable);
    Action(main, "Minimizetosystemtray1")->trigger();
    // The window state may change only once events are processed, so this polls.
    QTRY_VERIFY(main.isMinimized());
    QVERIFY(main.isVisible());  // nothing could bring a hidden window back
    QVERIFY(!DesktopIcon(main)->isVisible());
  }

  void hideToTrayAndRestore() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    main.show();
    PretendTray(main);
    Action(main, "Minimizetosystemtray1")->trigger();
    QVERIFY(!main.isVisible());
    QSystemTrayIcon *icon = DesktopIcon(main);
    QVERIFY(icon->isVisible());
    QCOMPARE(icon->toolTip(), QString("Quenfold"));
    QVERIFY(!icon->icon().isNull());
    QVERIFY(!qnf::TTrayIcon::GetAppVisible());

    // A double click on the icon brings the window back and removes it.
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    // Checked without waiting: the restore has to be finished by the time the emit returns.
    QVERIFY(main.isVisible());
    QVERIFY(!icon->isVisible());
    QVERIFY(!main.TrayIcon().Visible());

    // So does the tray menu's "Restore Quenfold".
    Action(main, "Minimizetosystemtray1")->trigger();
    // Hiding a second time shows that a restore leaves the command usable.
    QVERIFY(!main.isVisible());
    Action(main, "RestoreQuenfold1")->trigger();
    QVERIFY(main.isVisible());
    QVERIFY(!icon->isVisible());
  }

  void rightClickOpensTheTrayMenu() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    main.show();
    PretendTray(main);
    Action(main, "Minimizetosystemtray1")->trigger();
    auto *menu = main.findChild<QMenu *>("meuSysTray");
    emit DesktopIcon(main)->activated(QSystemTrayIcon::Context);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!main.isVisible());  // the window stays hidden
    // Closed here so that the last check can tell a menu opened by the left click from this one.
    menu->close();
    // A single left click does nothing.
    emit DesktopIcon(main)->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!main.isVisible());
    QVERIFY(!menu->isVisible());
  }

  void trayExitAnsweredNoChangesNothing() {
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    PretendTray(main);
    Action(main, "Minimizetosystemtray1")->trigger();
    // Queued before the trigger, since the question is asked and answered within it.
    boxes.Answers << false;
    Action(main, "Exit2")->trigger();
    QCOMPARE(boxes.Texts(), QStringList{"Are you sure to exit Quenfold?"});
    QVERIFY(!main.isVisible());
    QVERIFY(DesktopIcon(main)->isVisible());
  }

  void trayExitAnsweredYesEndsTheProgram() {
    UiTestFolders folders;
    Boxes boxes;
    QStringList steps;
    QuitWatcher watcher(&steps);
    QTimer guard;
    guard.setSingleShot(true);
    // If no quit arrives, exec() would block forever. After 20 seconds this ends the loop and
    // leaves "guard" in the steps, so the comparison fails instead of hanging.
    connect(&guard, &QTimer::timeout, [&steps] {
      steps << "guard";
      QCoreApplication::quit();
    });
    guard.start(20000);
    {
      TfrmMain main(folders.Folders());
      main.show();
      PretendTray(main);
      // Runs once exec() is processing events; a quit requested before the loop starts would have
      // no effect.
      QTimer::singleShot(0, [&] {
        Action(main, "Minimizetosystemtray1")->trigger();
        boxes.Answers << true;
        Action(main, "Exit2")->trigger();
      });
      QCoreApplication::exec();
      guard.stop();
      QCOMPARE(boxes.Texts(), QStringList{"Are you sure to exit Quenfold?"});
      // Exactly one request: a second one would give two entries, and a timeout would add "guard".
      QCOMPARE(steps, QStringList{"quit"});
    }
  }

  void trayExitDuringACheckRestores() {
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    PretendTray(main);
    Action(main, "Minimizetosystemtray1")->trigger();
    main.Checking = true;
    // No answer is queued, because during a check the command restores the window instead of
    // asking.
    Action(main, "Exit2")->trigger();
    QVERIFY(boxes.Seen.isEmpty());  // no question
    QVERIFY(main.isVisible());
    QVERIFY(!DesktopIcon(main)->isVisible());
    main.Checking = false;
  }

  void trayExitDuringACheckWithoutTrayRestoresTheMinimizedWindow() {
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    // Set by hand, so this case also runs on a desktop that has a notification area.
    main.TrayIcon().TrayUnavailable = true;
    Action(main, "Minimizetosystemtray1")->trigger();
    QTRY_VERIFY(main.isMinimized());
    main.Checking = true;
    Action(main, "Exit2")->trigger();
    QTRY_VERIFY(!main.isMinimized());
    QVERIFY(main.isVisible());
    QVERIFY(boxes.Seen.isEmpty());
    main.Checking = false;
  }

  void aboutBoxFromTheHelpMenu() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    main.show();
    QAction *about = Action(main, "About1");
    QCOMPARE(about->text(), QString("&About Quenfold"));
    QString version;
    // Has to exist before the trigger, which returns only after the modal dialog closes; the
    // handler therefore clicks OK itself. The version is copied out because the dialog is gone
    // afterwards.
    WhenModal<qnf::TfrmAbout> box([&](qnf::TfrmAbout &dialog) {
      version = dialog.findChild<QLabel *>("lblVersion")->text();
      QTest::mouseClick(dialog.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    });
    about->trigger();
    QVERIFY(box.Ran());
    // The test's program path holds no program: no version.
    QCOMPARE(version, QString("Quenfold Version "));
    QVERIFY(!main.findChild<qnf::TfrmAbout *>());  // freed after it closed
  }

  void listDialogsFromTheMenus_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");  // -1: the filters
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::newRow("friends menu") << "FriendsList1" << 0 << "Friends List" << "qnfFriends.dat";
    // The button names are looked up as actions too, so both rows of a list must lead to the same
    // dialog and file.
    QTest::newRow("friends button") << "btnFriendsList" << 0 << "Friends List" << "qnfFriends.dat";
    QTest::newRow("rejecting menu") << "RejectingList1" << 1 << "Rejecting List" << "qnfRejecting.dat";
    QTest::newRow("rejecting button") << "btnRejectingList" << 1 << "Rejecting List" << "qnfRejecting.dat";
    QTest::newRow("filters menu") << "CustomFilters1" << -1 << "Custom Filters" << "qnfFilters.dat";
    QTest::newRow("filters button") << "btnFilters" << -1 << "Custom Filters" << "qnfFilters.dat";
  }
  void listDialogsFromTheMenus() {
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, file);
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    main.show();
    const QString path = folders.Data() + "/" + file;
    // Written after the window is built and shown, so the row can appear only if the file is read
    // later than that.
    WriteBytes(path, "kept\n");
    QString seenTitle;
    // Matches no row's kind, so the test fails if neither dialog opens.
    int seenKind = -2;
    QStringList rows;
    auto rowsOf = [&rows](QListWidget *list) {
      for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    };
    // Both handlers are armed, and the one for the dialog that opens fills in the results. Friends
    // and rejecting share a class, so ListKind tells them apart.
    WhenModal<qnf::TfrmFriendsList> lists([&](qnf::TfrmFriendsList &dialog) {
      seenTitle = dialog.windowTitle();
      seenKind = dialog.ListKind;
      rowsOf(dialog.listFriends);
      dialog.btnOKClick();
    });
    WhenModal<qnf::TfrmFilters> filters([&](qnf::TfrmFilters &dialog) {
      seenTitle = dialog.windowTitle();
      seenKind = -1;
      rowsOf(dialog.lsbFilters);
      dialog.btnOKClick();
    });
    // The temporary byte array lives until the end of this statement, long enough for the lookup
    // by name.
    Action(main, action.toLatin1().constData())->trigger();
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenKind, kind);
    QCOMPARE(rows, QStringList{"kept"});
    // The 5 bytes written above become 6, as the line end changes from LF to CR LF; an untouched
    // file would fail here.
    QCOMPARE(FileBytes(path), QByteArray("kept\r\n"));  // written back on OK
  }
};

QTEST_MAIN(MainWindowDialogsTest)
#include "MainWindowDialogsTest.moc"
