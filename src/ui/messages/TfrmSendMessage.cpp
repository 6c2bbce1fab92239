#include "ui/messages/TfrmSendMessage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "mail/ThreadSendMail.h"
#include "platform/message/MailMessage.h"
#include "ui/common/DisplayText.h"
#include "ui/common/Prompter.h"
#include "ui/common/WidgetNaming.h"
#include "ui/messages/SendingAnimation.h"

namespace qnf {

TfrmSendMessage *frmSendMessage = nullptr;

namespace {
QString SendFailed(const std::string &detail) {
  return QStringLiteral("Message Sending Failed.\nDetail:") + ToDisplay(detail);
}
}  // namespace

TfrmSendMessage::TfrmSendMessage(Dispatcher &dispatcher, QWidget *parent)
    : WorkerDialog({"frmSendMessage", QStringLiteral("Sending Message"), Qt::ApplicationModal,
                    QStringLiteral("Are you sure to stop sending message?")},
                   parent),
      dispatcher_(dispatcher) {
  aniSending = new SendingAnimation(this);
  aniSending->setObjectName(QStringLiteral("aniSending"));
  Label2 = new QLabel(QStringLiteral("Send to:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  lblTo = new QLabel(QStringLiteral("lblTo"), this);
  lblTo->setObjectName(QStringLiteral("lblTo"));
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

  // FormCreate: the animation plays from creation on.
  aniSending->Start();
}

TfrmSendMessage::~TfrmSendMessage() {
  EndWorker();
  if (frmSendMessage == this) frmSendMessage = nullptr;
}

// ------------------------------------------------------------ the send

void TfrmSendMessage::FirstActivation() {
  QStringList addresses;
  if (MailMessage)
    for (const MailAddress &to : MailMessage->Recipients) addresses << ToDisplay(to.Address);
  lblTo->setText(addresses.join(QStringLiteral(", ")));
  StartSending();
}

void TfrmSendMessage::StartSending() {
  try {
    auto thread = std::make_unique<ThreadSendMail>(dispatcher_, *this);
    thread->MessageToSend = MailMessage;
    thread->ReadSettings(SmtpSettings);
    StartWorker(std::move(thread));
  } catch (const std::exception &e) {
    // No thread runs: say so and let the dialog go.
    Prompter::ShowWarning(SendFailed(e.what()));
    CloseLater();
  }
}

void TfrmSendMessage::WorkerFinished(WorkerThread &worker) {
  auto &thread = static_cast<ThreadSendMail &>(worker);
  if (!thread.SendError.empty() && !Stopped && !Destroying()) Prompter::ShowWarning(SendFailed(thread.SendError));
  thread.FreeSmtpClient();
}

void TfrmSendMessage::WorkerReleased() {
  aniSending->Stop();
  CloseLater();
}

void TfrmSendMessage::StopWork() {
  Stopped = true;
  // Asked again, the thread is already on its way out.
  WorkerThread *running = RunningWorker();
  if (running && !running->Terminated()) static_cast<ThreadSendMail *>(running)->StopSending();
}

void TfrmSendMessage::ShowSendStatus(const std::string &text) {
  lblStatus->setText(ToDisplay(text));
  emit StatusShown(lblStatus->text());
}

}  // namespace qnf
