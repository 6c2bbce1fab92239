#pragma once
// The modal dialog "Sending Message" under which one stored message is
// sent back over SMTP: it shows the recipients, the sending thread's status
// texts and an animation; Stop asks first and then breaks the send off.
// When the thread has ended the dialog reports a failure (unless the user
// stopped it), releases the thread and closes itself; it cannot be closed
// any other way while the thread exists.

#include <string>

#include "mail/SendHost.h"
#include "ui/common/WorkerDialog.h"

class QFrame;
class QLabel;
struct TalqElement;

namespace qnf {

class Dispatcher;
class MailMessage;
class SendingAnimation;

class TfrmSendMessage : public WorkerDialog, public SendHost {
  Q_OBJECT
 public:
  // `dispatcher` is the user-interface thread's; it outlives the dialog.
  explicit TfrmSendMessage(Dispatcher &dispatcher, QWidget *parent = nullptr);
  ~TfrmSendMessage() override;

  // ---- own fields
  bool Stopped = false;
  // Set before the dialog is shown; the caller keeps both alive until the
  // dialog is gone. The message goes to its To list alone.
  const qnf::MailMessage *MailMessage = nullptr;
  const TalqElement *SmtpSettings = nullptr;

  // ---- SendHost (user-interface thread)
  void ShowSendStatus(const std::string &text) override;

 signals:
  // lblStatus has just been given this text (watchers, tests).
  void StatusShown(const QString &text);

 private:
  // ---- WorkerDialog: one sending thread
  // Shows the recipients and starts the send.
  void FirstActivation() override;
  // Reports a failure, unless the user stopped the send, and frees the
  // SMTP client.
  void WorkerFinished(WorkerThread &worker) override;
  // Stops the animation and closes.
  void WorkerReleased() override;
  // Suppresses the failure box.
  void StopWork() override;

  void StartSending();

  Dispatcher &dispatcher_;

  SendingAnimation *aniSending;
  QLabel *Label2, *lblTo;
  QFrame *Panel1;
  QLabel *lblStatus;
};

// The resend dialog while it is shown (set by the resend command).
extern TfrmSendMessage *frmSendMessage;

}  // namespace qnf
