#pragma once
// The modal dialog under which every check runs: one row per account,
// checked strictly one after another, each by its own checking thread. It
// closes by itself when the last row is done or after a confirmed Stop,
// and cannot be closed otherwise while a worker runs.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/CheckHost.h"

class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QFrame;
class QTreeWidget;

namespace qnf {

class TfrmMain;
class ThreadCheckMsg;
struct CheckContext;

class TfrmMessage : public QDialog, public CheckHost {
  Q_OBJECT
 public:
  // Row states (the rows' state images).
  enum RowState { Waiting = 0, BeingChecked = 1, Succeeded = 2, Failed = 3 };

  // Without a parent the dialog belongs to `main`, the window it is modal to.
  TfrmMessage(TfrmMain &main, QWidget *parent = nullptr);

  // Makes the checking thread of an account; empty: a ThreadCheckMsg. Tests
  // put in threads whose mailbox connections are scripted.
  using Factory = std::function<std::unique_ptr<ThreadCheckMsg>(const CheckContext &)>;
  static Factory ThreadFactory;
  ~TfrmMessage() override;

  // ---- own fields
  std::int32_t AccountIndex = 0;
  bool CloseAllowed = false;
  bool StopRequested = false;
  bool Activated = false;
  std::string AccountToCheck;  // one account's DESCRIPTION, "" for all
  std::int32_t MatchPosition = 0;
  std::int32_t MatchLength = 0;

  int RowCount() const;
  int RowState(int row) const;
  std::string RowDescription(int row) const;
  // True while a checking thread exists (running, or finished and not yet
  // released).
  bool WorkerAlive() const;

  // ---- CheckHost (user-interface thread)
  void ShowStatus(const std::string &text) override;
  void ShowStep(const std::string &text) override;
  void SetProgressMax(std::int32_t max) override;
  void StepProgress() override;
  void AppendLog(const std::string &line, LogColour colour) override;
  void MessageStored(const StoredMessage &message) override;

 public slots:
  void FormActivate();
  void btnStopClick();
  // Escape ends here; refused until the sequence is over.
  void reject() override;

 protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void ListAccountsToCheck();
  void CheckNextAccount();
  void AccountFinished(ThreadCheckMsg &thread);
  void ReleaseFinishedThread();
  void SetRowState(int row, int state);
  void AccountCouldNotStart(const QString &reason);

  TfrmMain &main_;
  bool Destroying_ = false;
  std::unique_ptr<ThreadCheckMsg> CheckThread;
  std::unique_ptr<ThreadCheckMsg> FinishedThread;

  QLabel *aniChecking;
  QMovie *checkingMovie;
  QLabel *lblStatus, *lblMsgStatus;
  QPushButton *btnStop;
  QFrame *Bevel1;
  QProgressBar *prbMain;
  QTreeWidget *listAccounts;
};

// The check dialog while a check runs (set by StartCheck).
extern TfrmMessage *frmMessage;

}  // namespace qnf
