#include "ui/messages/TfrmSendMessage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "mail/ThreadSendMail.h"
#include "platform/message/MailMessage.h"
#include "ui/common/DisplayText.h"
#include "ui/common/Prompter.h"
#include "ui/messages/SendingAnimation.h"
#include "ui/common/WidgetNaming.h"

namespace qnf {

TfrmSendMessage *frmSendMessage = nullptr;

TfrmSendMessage::TfrmSendMessage(Dispatcher &dispatcher, QWidget *parent)
    : QDialog(parent), dispatcher_(dispatcher) {
  setObjectName(QStringLiteral("frmSendMessage"));
  setWindowTitle(QStringLiteral("Sending Message"));
  // No system menu and no close box; the border is fixed.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  setFont(tahoma);

  aniSending = new SendingAnimation(this);
  aniSending->setObjectName(QStringLiteral("aniSending"));
  Label2 = new QLabel(QStringLiteral("Send to:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  lblTo = new QLabel(QStringLiteral("lblTo"), this);
  lblTo->setObjectName(QStringLiteral("lblTo"));
  btnStop = new QPushButton(QStringLiteral("Stop"), this);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnStop->setAutoDefault(false);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  lblStatus = new QLabel(QStringLiteral("lblStatus"), Panel1);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  auto *panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(3, 1, 3, 1);
  panelLayout->addWidget(lblStatus);

  auto *recipients = new QHBoxLayout;
  recipients->addWidget(Label2);
  recipients->addWidget(lblTo, 1);
  auto *top = new QHBoxLayout;
  top->addWidget(aniSending);
  top->addLayout(recipients, 1);
  top->addWidget(btnStop);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 2);
  layout->setSpacing(2);
  layout->addLayout(top);
  layout->addWidget(Panel1);
  setFixedSize(296, 75);
  CentreOnScreen(this);

  connect(btnStop, &QPushButton::clicked, this, &TfrmSendMessage::btnStopClick);
  // FormCreate: the animation plays from creation on.
  aniSending->Start();
}

TfrmSendMessage::~TfrmSendMessage() {
  // The dialog closes only once its thread is released. Should it go
  // earlier all the same (the program being torn down), the worker must not
  // outlive it: stop it and let the event loop run until it has left its
  // notification, since it waits for this thread there.
  Destroying = true;
  if (SendThread && !SendThread->Terminated()) SendThread->StopSending();
  for (ThreadSendMail *thread : {SendThread.get(), FinishedThread.get()}) {
    if (!thread) continue;
    while (!thread->Finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    thread->WaitFor();
  }
  if (frmSendMessage == this) frmSendMessage = nullptr;
}

bool TfrmSendMessage::WorkerAlive() const { return SendThread || FinishedThread; }

// ------------------------------------------------------------ activation and closing

void TfrmSendMessage::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Where no window manager activates the dialog (offscreen, some X
  // sessions) the first activation never comes; start from the show.
  QMetaObject::invokeMethod(this, &TfrmSendMessage::FormActivate, Qt::QueuedConnection);
}

void TfrmSendMessage::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmSendMessage::FormActivate() {
  if (Activated) return;
  Activated = true;
  QStringList addresses;
  if (MailMessage)
    for (const MailAddress &to : MailMessage->Recipients) addresses << ToDisplay(to.Address);
  lblTo->setText(addresses.join(QStringLiteral(", ")));
  StartSending();
}

void TfrmSendMessage::closeEvent(QCloseEvent *event) {
  if (CloseAllowed && !WorkerAlive())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void TfrmSendMessage::reject() {
  if (CloseAllowed && !WorkerAlive()) QDialog::reject();
}

void TfrmSendMessage::CloseLater() {
  CloseAllowed = true;
  QMetaObject::invokeMethod(this, &QDialog::close, Qt::QueuedConnection);
}

// ------------------------------------------------------------ the send

void TfrmSendMessage::StartSending() {
  try {
    auto thread = std::make_unique<ThreadSendMail>(dispatcher_, *this);
    thread->MessageToSend = MailMessage;
    thread->ReadSettings(SmtpSettings);
    thread->SetOnTerminate([this](WorkerThread &finished) { SendFinished(static_cast<ThreadSendMail &>(finished)); });
    SendThread = std::move(thread);
    SendThread->Start();
  } catch (const std::exception &e) {
    // No thread runs: say so and let the dialog go.
    SendThread.reset();
    Prompter::ShowWarning(QStringLiteral("Message Sending Failed.\nDetail:") + ToDisplay(e.what()));
    CloseLater();
  }
}

void TfrmSendMessage::SendFinished(ThreadSendMail &thread) {
  // Inside the thread's terminate notification: the worker still waits in
  // it, so the thread object must live on until the posted release.
  if (!thread.SendError.empty() && !Stopped && !Destroying)
    Prompter::ShowWarning(QStringLiteral("Message Sending Failed.\nDetail:") + ToDisplay(thread.SendError));
  thread.FreeSmtpClient();
  if (Destroying) return;
  // Stop can no longer reach it.
  FinishedThread = std::move(SendThread);
  QMetaObject::invokeMethod(this, &TfrmSendMessage::ReleaseFinishedThread, Qt::QueuedConnection);
}

void TfrmSendMessage::ReleaseFinishedThread() {
  if (!FinishedThread) return;
  FinishedThread->WaitFor();  // short: the thread only leaves its notification
  FinishedThread.reset();
  aniSending->Stop();
  CloseLater();
}

void TfrmSendMessage::btnStopClick() {
  if (!AskConfirm(QStringLiteral("Are you sure to stop sending message?"))) return;
  Stopped = true;
  // Asked again, the thread is already on its way out.
  if (SendThread && !SendThread->Terminated()) SendThread->StopSending();
}

void TfrmSendMessage::ShowSendStatus(const std::string &text) {
  lblStatus->setText(ToDisplay(text));
  emit StatusShown(lblStatus->text());
}

}  // namespace qnf
