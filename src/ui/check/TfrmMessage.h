#pragma once
// The modal dialog under which every check runs: one row per account,
// checked strictly one after another, each by its own checking thread. It
// closes by itself when the last row is done or after a confirmed Stop,
// and cannot be closed otherwise while a worker runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/CheckHost.h"
#include "ui/common/WorkerDialog.h"

class QLabel;
class QMovie;
class QProgressBar;
class QFrame;
class QTreeWidget;

namespace qnf {

class TfrmMain;
class ThreadCheckMsg;
struct CheckContext;

class TfrmMessage : public WorkerDialog, public CheckHost {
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
  bool StopRequested = false;
  std::string AccountToCheck;  // one account's DESCRIPTION, "" for all
  std::int32_t MatchPosition = 0;
  std::int32_t MatchLength = 0;

  int RowCount() const;
  int RowState(int row) const;
  std::string RowDescription(int row) const;

  // ---- CheckHost (user-interface thread)
  void ShowStatus(const std::string &text) override;
  void ShowStep(const std::string &text) override;
  void SetProgressMax(std::int32_t max) override;
  void StepProgress() override;
  void AppendLog(const std::string &line, LogKind kind) override;
  void MessageStored(const StoredMessage &message) override;

 private:
  // ---- WorkerDialog: one checking thread per account, one after another
  // Lists the rows and starts the first account.
  void FirstActivation() override;
  // Marks the account's row and finishes the account.
  void WorkerFinished(WorkerThread &worker) override;
  // Goes on with the next account, or ends the sequence.
  void WorkerReleased() override;
  // No further account starts.
  void StopWork() override;

  void ListAccountsToCheck();
  void CheckNextAccount();
  void SetRowState(int row, int state);
  void AccountCouldNotStart(const QString &reason);

  TfrmMain &main_;

  QLabel *aniChecking;
  QMovie *checkingMovie;
  QLabel *lblStatus, *lblMsgStatus;
  QFrame *Bevel1;
  QProgressBar *prbMain;
  QTreeWidget *listAccounts;
};

// The check dialog while a check runs (set by StartCheck).
extern TfrmMessage *frmMessage;

}  // namespace qnf
