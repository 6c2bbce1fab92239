#pragma once
// One program per data folder. The folder's lock (DataFolderLock) decides
// which start runs; a local socket named after the folder lets a second
// start reach the running program and ask it to bring its window forward
// before the second one ends. The socket only carries that request: a
// socket file left by a killed program is replaced by the next start that
// gets the lock.
//
// The conversation, one per connection: the second start writes
// "forward\n"; the running program restores its window from the tray or the
// minimised state, raises and activates it, answers "shown\n" (the window is
// visible and not minimised) or "hidden\n", and closes the connection.
//
// Interface thread only, except AskForward, which any thread may call.

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

#include "platform/os/DataFolderLock.h"

class QLocalServer;
class QLocalSocket;

namespace qnf {

class TfrmMain;

class RunningProgram : public QObject {
  Q_OBJECT
 public:
  // How long a start waits for the lock's holder to answer at its socket
  // before it takes the folder for one in use by another program: a program
  // that is just starting or ending may hold the lock with no socket yet.
  static constexpr int kHolderWaitMs = 3000;
  // How long a second start waits for the running program's answer.
  static constexpr int kAnswerWaitMs = 5000;

  // What a start on a data folder comes to.
  enum class Claim {
    Run,         // this start holds the lock (or the folder cannot be locked
                 // at all, so it runs as it would without one)
    HandedOver,  // the running program was asked to come forward; end now
    InUse,       // another program holds the folder and does not answer
  };
  struct ClaimResult {
    Claim Kind = Claim::Run;
    // For standard error: what happened, naming the folder ("" when there
    // is nothing to say). For InUse also the text of the error box.
    QString Message;
  };

  // The answer of a running program to AskForward.
  enum class Answer {
    NoProgram,  // nothing listens at the socket
    Shown,      // its window is shown now
    Hidden,     // it took the request, but its window is not shown
    NoAnswer,   // it took the connection but did not answer in time
  };

  explicit RunningProgram(QObject *parent = nullptr);
  ~RunningProgram() override;

  // The socket of a data folder, by its canonical path: in the user's
  // runtime folder (AppFolders::RuntimeFolder), "quenfold-" + the first 16
  // hexadecimal digits of the path's SHA-256 + ".socket". Empty when there
  // is no runtime folder.
  static QString SocketPath(const std::string &canonicalFolder);

  // Start-up, before the configuration or the store is opened: takes the
  // lock of `dataFolder` into `lock` and listens at its socket (Run), or
  // asks the program that holds the folder to come forward (HandedOver).
  // A holder that does not answer is asked again until kHolderWaitMs have
  // passed, and the lock tried again meanwhile (InUse after that).
  ClaimResult ClaimFolder(const std::string &dataFolder, DataFolderLock &lock);

  // Listens at `path`, replacing a socket file that an ended program left
  // there; only the holder of the folder's lock may. False, with the reason,
  // when it cannot (the program then runs without it).
  bool Listen(const QString &path, QString *error);
  // From now on each request brings `window` forward; requests that came
  // in before wait until then.
  void Serve(TfrmMain *window);

  // Asks the program listening at `path` to bring its window forward, and
  // waits up to `waitMs` for the connection and again for its answer.
  static Answer AskForward(const QString &path, int waitMs = kAnswerWaitMs);

 private:
  void TakeConnections();
  void Reply(QLocalSocket *socket);

  QLocalServer *server_ = nullptr;
  QPointer<TfrmMain> window_;
};

}  // namespace qnf
