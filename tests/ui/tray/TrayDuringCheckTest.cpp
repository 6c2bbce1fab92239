// The tray icon while a timer check runs, on a real X display: a private
// Xvfb, a notification area of the test's own that docks the icon the way
// a desktop's does (XEmbed), and pointer clicks that the X server itself
// makes (XTEST). The check stalls against a scripted POP3 server, so it is
// still running while the icon is used.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <chrono>

#include "PromptedBoxes.h"
#include "UiTestFolders.h"
#include "config/EmailAccount.h"
#include "config/OptionsValues.h"
#include "support/ScriptedServer.h"
#include "support/x11/TrayHost.h"
#include "support/x11/XTestPointer.h"
#include "support/x11/XvfbDisplay.h"
#include "ui/check/TfrmMessage.h"
#include "ui/main/TfrmMain.h"
#include "ui/tray/TTrayIcon.h"

using qnf::TfrmMain;
using qnf::test::ScriptedServer;

namespace {

// The display and its notification area, set up before the application
// object connects to it.
struct TestDisplay {
  qnf::test::XvfbDisplay Xvfb;
  qnf::test::TrayHost Tray;
  qnf::test::XTestPointer Pointer;
  std::string Unavailable;  // why there is no display (the test skips)
  std::string Broken;       // why the display is of no use (the test fails)
};
TestDisplay *display = nullptr;

constexpr int kLeft = 1, kRight = 3;
constexpr int kTimerCheckMinutes = 5;

void AddAccount(TfrmMain &main, const std::string &description, quint16 port) {
  qnf::EmailAccount account;
  account.Description = description;
  account.Address = "user@example.org";
  account.ServerType = 0;
  account.IncomingServer = "127.0.0.1";
  account.AccountName = "user";
  account.Password = "pw";
  account.ServerPort = std::to_string(port);
  qnf::PutEmailAccount(main.Config(), account);
}

bool Docked(std::size_t count, xcb_window_t *icon) {
  return display->Tray.WaitDocked(count, std::chrono::milliseconds(0), icon);
}

// Moves the pointer onto the icon's window and clicks there.
void ClickIcon(xcb_window_t icon, int button, bool twice) {
  int x = 0, y = 0;
  QVERIFY(display->Tray.IconCentre(icon, &x, &y));
  display->Pointer.MoveTo(x, y);
  if (twice)
    display->Pointer.DoubleClick(button);
  else
    display->Pointer.Click(button);
}

}  // namespace

class TrayDuringCheckTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!display->Unavailable.empty()) QSKIP(display->Unavailable.c_str());
    QVERIFY2(display->Broken.empty(), display->Broken.c_str());
  }

  void trayWorksWhileATimerCheckRuns() {
    // Logs in, then never answers STAT: the check hangs there until stopped.
    ScriptedServer server({"S: +OK ready", "C: USER user", "S: +OK", "C: PASS pw", "S: +OK", "C: STAT", "STALL"});
    std::string error;
    QVERIFY2(server.Start(&error), error.c_str());
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccount(main, "stalls", server.Port());
    qnf::OptionsValues options;
    options.AutoCheck = true;
    options.CheckInterval = std::to_string(kTimerCheckMinutes);
    qnf::WriteOptions(main.Config(), options);
    main.show();
    main.RefreshFromConfiguration();
    auto *timer = main.findChild<QTimer *>("objTimer");
    QVERIFY(timer->isActive());

    // F2: the icon docks in the notification area and the window goes.
    main.findChild<QAction *>("Minimizetosystemtray1")->trigger();
    QVERIFY(!main.TrayIcon().TrayUnavailable);
    xcb_window_t icon = 0;
    QTRY_VERIFY_WITH_TIMEOUT(Docked(1, &icon), 10000);
    QTRY_VERIFY(!main.isVisible());

    auto *menu = main.findChild<QMenu *>("meuSysTray");
    QAction *exit = main.findChild<QAction *>("Exit2");
    QStringList seen;
    int step = 0;
    bool stopped = false;  // the steps are over, one way or the other
    auto stopCheck = [&] {
      stopped = true;
      if (!qnf::frmMessage) return;
      boxes.Answers << true;
      qnf::frmMessage->findChild<QPushButton *>("btnStop")->click();
    };
    // Each step waits for what the one before brought about, then acts.
    QTimer steps;
    connect(&steps, &QTimer::timeout, [&] {
      switch (step) {
        case 0:  // the timer check runs, the window hidden
          if (!qnf::frmMessage || !server.WaitStalled(std::chrono::milliseconds(0))) return;
          seen << (main.isVisible() ? "check shows the window" : "checking while hidden");
          ClickIcon(icon, kRight, false);
          break;
        case 1: {  // right click: the tray menu
          // Exposed: the menu is on the screen, where the pointer can reach it.
          if (!menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed()) return;
          seen << (main.isVisible() ? "menu over the window" : "menu shown");
          const QPoint onExit = menu->mapToGlobal(menu->actionGeometry(exit).center());
          display->Pointer.MoveTo(onExit.x(), onExit.y());
          display->Pointer.Click(kLeft);
          break;
        }
        case 2:  // Exit during a check: the window comes back, nothing ends
          if (!main.isVisible()) return;
          seen << "restored by Exit";
          if (main.TrayIcon().Visible()) seen << "icon kept";
          if (!qnf::frmMessage || !qnf::frmMessage->WorkerAlive()) seen << "check ended";
          main.findChild<QAction *>("Minimizetosystemtray1")->trigger();
          break;
        case 3:  // hidden again, with a new icon
          if (main.isVisible() || !Docked(2, &icon)) return;
          seen << "hidden again";
          ClickIcon(icon, kLeft, true);
          break;
        case 4:  // double click: the window comes back
          if (!main.isVisible()) return;
          seen << "restored by double click";
          if (main.TrayIcon().Visible()) seen << "icon kept";
          if (!qnf::frmMessage || !qnf::frmMessage->WorkerAlive()) seen << "check ended";
          steps.stop();
          stopCheck();
          break;
      }
      ++step;
    });
    // Should a step never come, the check is stopped so that the test fails
    // instead of hanging.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [&] {
      steps.stop();
      seen << QString("gave up at step %1").arg(step);
      stopCheck();
    });
    connect(&main, &TfrmMain::CheckDialogCreated, this, [&] {
      giveUp.start(20000);
      // The next tick comes a whole interval after this check.
      timer->setInterval(kTimerCheckMinutes * 60000);
    });
    steps.start(20);

    // The tick comes soon; the check then runs inside this wait.
    timer->start(50);
    QTRY_VERIFY_WITH_TIMEOUT(stopped && !main.Checking, 30000);
    giveUp.stop();

    // Joined, so that a failure shows how far it got.
    QCOMPARE(seen.join(" | "), QString("checking while hidden | menu shown | restored by Exit | hidden again | "
                                       "restored by double click"));
    // Exit asked nothing while the check ran; only Stop asked.
    QCOMPARE(boxes.Texts(), QStringList{"Checking has been started,stop now?"});
    QVERIFY(main.isVisible());
    QVERIFY(!main.TrayIcon().Visible());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), kTimerCheckMinutes * 60000);
    QVERIFY(server.WaitFinished(std::chrono::seconds(10)));
    const std::vector<std::string> lines = server.ReceivedLines();
    QVERIFY(std::find(lines.begin(), lines.end(), "QUIT") != lines.end());
  }
};

int main(int argc, char **argv) {
  TestDisplay testDisplay;
  display = &testDisplay;
  std::string error;
  if (!testDisplay.Xvfb.Start(&error)) {
    testDisplay.Unavailable = error;
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else {
    if (!testDisplay.Tray.Start(testDisplay.Xvfb.Name(), &error) ||
        !testDisplay.Pointer.Open(testDisplay.Xvfb.Name(), &error))
      testDisplay.Broken = error;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", QByteArray::fromStdString(testDisplay.Xvfb.Name()));
    // The icon must go to this display's notification area, not to a
    // desktop session's status-notifier service over D-Bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qunsetenv("QT_QPA_PLATFORMTHEME");
  }
  // The application goes before the display it is connected to.
  QApplication app(argc, argv);
  TrayDuringCheckTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TrayDuringCheckTest.moc"
