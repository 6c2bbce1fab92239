// One program per data folder: a second start on the folder of a running
// program ends at once and brings the running one's window forward; a
// program killed with SIGKILL does not block the next start; a start on a
// folder that a tool works in says so and leaves the folder alone.
//
// The real program runs as child processes on the offscreen platform, on
// the test's own folders (the environment set by UiTestFolders). Whether a
// program runs on the folder is asked at its socket, as a second start asks.

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "PromptedBoxes.h"
#include "UiTestFolders.h"
#include "platform/os/DataFolderLock.h"
#include "support/FolderSnapshot.h"
#include "ui/main/RunningProgram.h"
#include "ui/main/TfrmMain.h"
#include "ui/tray/TTrayIcon.h"

using qnf::RunningProgram;
using Answer = qnf::RunningProgram::Answer;

namespace {

// Generous: the program may start slowly under AddressSanitizer.
constexpr int kStartMs = 60000;

const char kHandedOver[] = "its window was brought forward";

std::string CanonicalData(const UiTestFolders &folders) {
  return std::filesystem::canonical(folders.Data().toStdString()).string();
}

QString SocketOf(const UiTestFolders &folders) { return RunningProgram::SocketPath(CanonicalData(folders)); }

// The program as a child process, its standard error kept.
std::unique_ptr<QProcess> StartProgram() {
  auto program = std::make_unique<QProcess>();
  program->setProgram(QStringLiteral(QNF_BIN_DIR "/quenfold"));
  program->setProcessChannelMode(QProcess::SeparateChannels);
  program->start();
  return program;
}

bool Running(const QProcess &program) { return program.state() == QProcess::Running; }

QString ErrorsOf(QProcess &program) { return QString::fromLocal8Bit(program.readAllStandardError()); }

// The program that answers at the folder's socket, once it answers.
bool Answers(const QString &socket) { return RunningProgram::AskForward(socket, 2000) == Answer::Shown; }

void Stop(QProcess &program) {
  if (Running(program)) {
    program.kill();
    program.waitForFinished(kStartMs);
  }
}

QAction *Action(qnf::TfrmMain &main, const char *name) { return main.findChild<QAction *>(name); }

// How the window is put away before the second start asks for it.
enum class Away { Tray, Minimised, BehindAnother, UnderItsDialog };

}  // namespace

Q_DECLARE_METATYPE(Away)

class SecondStartTest : public QObject {
  Q_OBJECT
 private slots:
  // The request that a second start sends, as the running program takes it.
  void requestBringsTheWindowForward_data() {
    QTest::addColumn<Away>("away");
    QTest::newRow("hidden in the tray") << Away::Tray;
    QTest::newRow("minimised") << Away::Minimised;
    QTest::newRow("behind another window") << Away::BehindAnother;
    QTest::newRow("under its own dialog") << Away::UnderItsDialog;
  }
  void requestBringsTheWindowForward() {
    QFETCH(Away, away);
    UiTestFolders folders;
    Boxes boxes;
    qnf::TfrmMain main(folders.Folders());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    RunningProgram running;
    const QString socket = folders.Root() + "/forward.socket";
    QString error;
    QVERIFY2(running.Listen(socket, &error), qPrintable(error));
    running.Serve(&main);

    // Another window has the focus, and then the window is put away.
    QWidget other;
    QDialog dialog(&main);
    if (away == Away::UnderItsDialog) {
      dialog.setWindowModality(Qt::WindowModal);
      dialog.show();
    }
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    switch (away) {
      case Away::Tray:
        main.TrayIcon().TrayUnavailable = false;
        Action(main, "Minimizetosystemtray1")->trigger();
        QVERIFY(!main.isVisible());
        QVERIFY(main.TrayIcon().Visible());
        break;
      case Away::Minimised:
        main.showMinimized();
        QTRY_VERIFY(main.isMinimized());
        break;
      case Away::BehindAnother:
      case Away::UnderItsDialog:
        break;
    }
    QCOMPARE(QGuiApplication::focusWindow(), other.windowHandle());

    // The second start waits for the answer; this thread must turn the
    // event loop meanwhile.
    std::future<Answer> asked =
        std::async(std::launch::async, [socket] { return RunningProgram::AskForward(socket); });
    QTRY_VERIFY_WITH_TIMEOUT(asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             kStartMs);
    QCOMPARE(asked.get(), Answer::Shown);
    QVERIFY(main.isVisible());
    QVERIFY(!main.isMinimized());
    QVERIFY(!main.TrayIcon().Visible());
    QWidget *wanted = away == Away::UnderItsDialog ? static_cast<QWidget *>(&dialog) : &main;
    // The platform's active window: the one that has the keyboard.
    QTRY_COMPARE(QGuiApplication::focusWindow(), wanted->windowHandle());
    QCOMPARE(boxes.Texts(), QStringList());
  }

  // Lines that are not the request get no answer and change nothing.
  void otherTextIsRefused() {
    UiTestFolders folders;
    Boxes boxes;
    qnf::TfrmMain main(folders.Folders());
    main.show();
    main.showMinimized();
    QTRY_VERIFY(main.isMinimized());
    RunningProgram running;
    const QString socket = folders.Root() + "/forward.socket";
    QVERIFY(running.Listen(socket, nullptr));
    running.Serve(&main);
    for (const QByteArray &text :
         {QByteArray("FORWARD\n"), QByteArray("forward now\n"), QByteArray(200, 'x')}) {
      QLocalSocket client;
      client.connectToServer(socket);
      QVERIFY(client.waitForConnected(kStartMs));
      client.write(text);
      QVERIFY(client.waitForBytesWritten(kStartMs));
      QTRY_VERIFY_WITH_TIMEOUT(client.state() == QLocalSocket::UnconnectedState, kStartMs);
      QCOMPARE(client.readAll(), QByteArray());
    }
    QVERIFY(main.isMinimized());
  }

  void secondStartEndsAndTheFirstComesForward_data() {
    QTest::addColumn<bool>("runtimeFolder");
    QTest::newRow("socket in the settings folder") << false;
    QTest::newRow("socket in the runtime folder") << true;
  }
  void secondStartEndsAndTheFirstComesForward() {
    QFETCH(bool, runtimeFolder);
    UiTestFolders folders;
    if (runtimeFolder) {
      QDir().mkpath(folders.Root() + "/run");
      QFile::setPermissions(folders.Root() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv("XDG_RUNTIME_DIR", (folders.Root() + "/run").toUtf8());
    } else {
      qunsetenv("XDG_RUNTIME_DIR");
    }
    const QString socket = SocketOf(folders);
    QVERIFY(socket.startsWith(runtimeFolder ? folders.Root() + "/run/" : folders.Settings() + "/"));

    std::unique_ptr<QProcess> first = StartProgram();
    QVERIFY(first->waitForStarted(kStartMs));
    QTRY_VERIFY_WITH_TIMEOUT(Answers(socket), kStartMs);

    std::unique_ptr<QProcess> second = StartProgram();
    QVERIFY(second->waitForFinished(kStartMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    const QString said = ErrorsOf(*second);
    QVERIFY2(said.contains(kHandedOver), qPrintable(said));
    QVERIFY2(said.contains(QString::fromStdString(CanonicalData(folders))), qPrintable(said));
    QVERIFY(Running(*first));

    // Killed: its lock goes with it, its socket file stays behind.
    first->kill();
    QVERIFY(first->waitForFinished(kStartMs));
    QVERIFY(QFileInfo::exists(socket));
    std::unique_ptr<QProcess> next = StartProgram();
    QTRY_VERIFY_WITH_TIMEOUT(Answers(socket), kStartMs);
    QVERIFY(Running(*next));

    // And it is the one that a further start now hands over to.
    std::unique_ptr<QProcess> further = StartProgram();
    QVERIFY(further->waitForFinished(kStartMs));
    QCOMPARE(further->exitCode(), 0);
    QVERIFY(ErrorsOf(*further).contains(kHandedOver));
    QVERIFY(Running(*next));
    Stop(*next);
  }

  // Started together (the autostart entry and a start from the menu), one
  // runs and every other hands over to it.
  void startsAtOnceRunOneProgram() {
    UiTestFolders folders;
    qunsetenv("XDG_RUNTIME_DIR");
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 4; ++i) starts.push_back(StartProgram());
    auto ended = [&starts] {
      int count = 0;
      for (const auto &start : starts) count += !Running(*start);
      return count;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended() == 3, kStartMs);
    QProcess *runs = nullptr;
    for (const auto &start : starts) {
      if (Running(*start)) {
        runs = start.get();
        continue;
      }
      QCOMPARE(start->exitStatus(), QProcess::NormalExit);
      QCOMPARE(start->exitCode(), 0);
      const QString said = ErrorsOf(*start);
      QVERIFY2(said.contains("Quenfold is already running on the data folder"), qPrintable(said));
    }
    QVERIFY(runs);
    QTRY_VERIFY_WITH_TIMEOUT(Answers(SocketOf(folders)), kStartMs);
    QVERIFY(Running(*runs));
    Stop(*runs);
  }

  // A tool (here this test) works in the folder: the program says that the
  // folder is in use and makes nothing in it.
  void startOnAFolderInUseSaysSo() {
    UiTestFolders folders;
    qunsetenv("XDG_RUNTIME_DIR");
    const qnf::DataFolderLock tool = qnf::DataFolderLock::Take(folders.Data().toStdString());
    QVERIFY(tool.Held());
    const auto before = qnf::test::FolderSnapshot(folders.Data().toStdString());
    std::unique_ptr<QProcess> start = StartProgram();
    QString said;
    // It then shows the same text in an error box, which waits for a user.
    QTRY_VERIFY_WITH_TIMEOUT((said += ErrorsOf(*start)).contains("Quenfold cannot start"), kStartMs);
    QVERIFY2(said.contains(QString::fromStdString(qnf::DataFolderLock::InUseReason(CanonicalData(folders)))),
             qPrintable(said));
    QVERIFY(qnf::test::FolderSnapshot(folders.Data().toStdString()) == before);
    Stop(*start);
  }
};

QTEST_MAIN(SecondStartTest)
#include "SecondStartTest.moc"
