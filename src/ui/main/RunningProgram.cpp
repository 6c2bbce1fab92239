#include "ui/main/RunningProgram.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "platform/os/AppFolders.h"
#include "ui/common/DisplayText.h"
#include "ui/main/TfrmMain.h"

namespace qnf {

namespace {

constexpr char kRequest[] = "forward\n";
constexpr char kShown[] = "shown\n";
constexpr char kHidden[] = "hidden\n";
// Longer than any line of the conversation.
constexpr qint64 kMaxLine = 64;
// A connection that says nothing is dropped after this long.
constexpr int kIdleMs = 10000;
// Between two tries of a holder that does not answer yet.
constexpr unsigned long kRetryMs = 100;

QString Quoted(const std::string &folder) { return QStringLiteral("\"%1\"").arg(ToDisplay(folder)); }

void BringForward(TfrmMain &window) {
  // As the tray's "Restore Quenfold": shown again and no longer minimised,
  // raised and activated, with a running check's dialog in front of it.
  window.sysTrayLeftBtnDblClick();
  // A box or dialog open over the window is what the user has to answer
  // first, so it comes to the front as well.
  if (QWidget *modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
}

}  // namespace

RunningProgram::RunningProgram(QObject *parent) : QObject(parent) {}

RunningProgram::~RunningProgram() = default;

QString RunningProgram::SocketPath(const std::string &canonicalFolder) {
  const std::string folder = AppFolders::RuntimeFolder();
  if (folder.empty()) return QString();
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(canonicalFolder), QCryptographicHash::Sha256)
          .toHex()
          .left(16);
  return QFile::decodeName(QByteArray::fromStdString(folder)) + QStringLiteral("/quenfold-") +
         QString::fromLatin1(digest) + QStringLiteral(".socket");
}

RunningProgram::ClaimResult RunningProgram::ClaimFolder(const std::string &dataFolder,
                                                        DataFolderLock &lock) {
  ClaimResult result;
  const QDeadlineTimer patience(kHolderWaitMs);
  for (;;) {
    lock = DataFolderLock::Take(dataFolder);
    const QString folder = Quoted(lock.Folder());
    if (lock.Status() == DataFolderLock::State::Failed) {
      // Nothing can hold a folder that cannot be locked; the program works
      // in it as it would without a lock.
      result.Message = QStringLiteral("Quenfold runs without the lock of its data folder: %1.")
                           .arg(ToDisplay(lock.Reason()));
      return result;
    }
    const QString socket = SocketPath(lock.Folder());
    if (lock.Held()) {
      QString error;
      if (socket.isEmpty())
        result.Message = QStringLiteral("A second start on the data folder %1 cannot reach this "
                                        "program: there is no folder for its socket.")
                             .arg(folder);
      else if (!Listen(socket, &error))
        result.Message = QStringLiteral("A second start on the data folder %1 cannot reach this "
                                        "program: %2")
                             .arg(folder, error);
      return result;
    }
    const Answer answer = socket.isEmpty() ? Answer::NoProgram : AskForward(socket);
    if (answer != Answer::NoProgram) {
      result.Kind = Claim::HandedOver;
      result.Message =
          answer == Answer::Shown
              ? QStringLiteral("Quenfold is already running on the data folder %1: its window "
                               "was brought forward.")
                    .arg(folder)
              : QStringLiteral("Quenfold is already running on the data folder %1: it was asked "
                               "to bring its window forward.")
                    .arg(folder);
      return result;
    }
    if (patience.hasExpired()) {
      result.Kind = Claim::InUse;
      result.Message =
          QStringLiteral("Quenfold cannot start: %1.").arg(ToDisplay(lock.Reason()));
      return result;
    }
    QThread::msleep(kRetryMs);
  }
}

bool RunningProgram::Listen(const QString &path, QString *error) {
  delete server_;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Only the lock's holder gets here, so whatever is at the path was left by
  // a program that has ended.
  QLocalServer::removeServer(path);
  if (!server_->listen(path)) {
    if (error) *error = server_->errorString();
    delete server_;
    server_ = nullptr;
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &RunningProgram::TakeConnections);
  return true;
}

void RunningProgram::Serve(TfrmMain *window) {
  window_ = window;
  TakeConnections();
}

void RunningProgram::TakeConnections() {
  if (!server_ || !window_) return;
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Reply(socket); });
    QTimer::singleShot(kIdleMs, socket, [socket] { socket->abort(); });
    Reply(socket);
  }
}

void RunningProgram::Reply(QLocalSocket *socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxLine) socket->abort();
    return;
  }
  const QByteArray line = socket->readLine(kMaxLine + 1);
  if (line != kRequest || !window_) {
    socket->abort();
    return;
  }
  BringForward(*window_);
  const bool shown = window_->isVisible() && !window_->isMinimized();
  socket->write(shown ? kShown : kHidden);
  socket->disconnectFromServer();
}

RunningProgram::Answer RunningProgram::AskForward(const QString &path, int waitMs) {
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(waitMs)) return Answer::NoProgram;
  socket.write(kRequest);
  const QDeadlineTimer deadline(waitMs);
  if (!socket.waitForBytesWritten(waitMs)) return Answer::NoAnswer;
  while (!socket.canReadLine() && socket.bytesAvailable() <= kMaxLine &&
         socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
    socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  const QByteArray line = socket.canReadLine() ? socket.readLine(kMaxLine + 1) : QByteArray();
  if (line == kShown) return Answer::Shown;
  if (line == kHidden) return Answer::Hidden;
  return Answer::NoAnswer;
}

}  // namespace qnf
