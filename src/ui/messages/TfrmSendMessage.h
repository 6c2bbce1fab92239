#pragma once
// The modal dialog "Sending Message" under which one stored message is
// sent back over SMTP: it shows the recipients, the sending thread's status
// texts and an animation; Stop asks first and then breaks the send off.
// When the thread has ended the dialog reports a failure (unless the user
// stopped it), releases the thread and closes itself; it cannot be closed
// any other way while the thread exists.

#include <QDialog>
#include <memory>
#include <string>

#include "mail/SendHost.h"

class QFrame;
class QLabel;
class QPushButton;
struct TalqElement;

namespace qnf {

class Dispatcher;
class MailMessage;
class SendingAnimation;
class ThreadSendMail;
class WorkerThread;

class TfrmSendMessage : public QDialog, public SendHost {
  Q_OBJECT
 public:
  // `dispatcher` is the user-interface thread's; it outlives the dialog.
  explicit TfrmSendMessage(Dispatcher &dispatcher, QWidget *parent = nullptr);
  ~TfrmSendMessage() override;

  // ---- own fields
  bool Stopped = false;
  bool Activated = false;
  // Set before the dialog is shown; the caller keeps both alive until the
  // dialog is gone. The message goes to its To list alone.
  const qnf::MailMessage *MailMessage = nullptr;
  const TalqElement *SmtpSettings = nullptr;

  // True while a sending thread exists (running, or ended and not yet
  // released).
  bool WorkerAlive() const;

  // ---- SendHost (user-interface thread)
  void ShowSendStatus(const std::string &text) override;

 public slots:
  void FormActivate();
  void btnStopClick();
  // Escape ends here; refused until the thread is released.
  void reject() override;

 signals:
  // lblStatus has just been given this text (watchers, tests).
  void StatusShown(const QString &text);

 protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void StartSending();
  void SendFinished(ThreadSendMail &thread);
  void ReleaseFinishedThread();
  void CloseLater();

  Dispatcher &dispatcher_;
  bool CloseAllowed = false;
  bool Destroying = false;
  std::unique_ptr<ThreadSendMail> SendThread;
  std::unique_ptr<ThreadSendMail> FinishedThread;

  SendingAnimation *aniSending;
  QLabel *Label2, *lblTo;
  QPushButton *btnStop;
  QFrame *Panel1;
  QLabel *lblStatus;
};

// The resend dialog while it is shown (set by the resend command).
extern TfrmSendMessage *frmSendMessage;

}  // namespace qnf
