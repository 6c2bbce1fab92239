#include "ui/check/TfrmMessage.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/Artwork.h"
#include "ui/common/DisplayText.h"
#include "ui/common/GridDelegate.h"
#include "ui/common/Prompter.h"
#include "ui/common/Resources.h"
#include "ui/main/TfrmMain.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "engine/ThreadCheckMsg.h"
#include "ui/common/QtDispatcher.h"

namespace qnf {

TfrmMessage *frmMessage = nullptr;
TfrmMessage::Factory TfrmMessage::ThreadFactory;

namespace {
constexpr int kStateRole = Qt::UserRole;
constexpr int kDescriptionRole = Qt::UserRole + 1;
}  // namespace

TfrmMessage::TfrmMessage(TfrmMain &main, QWidget *parent) : QDialog(parent ? parent : &main), main_(main) {
  setObjectName(QStringLiteral("frmMessage"));
  setWindowTitle(QStringLiteral("Quenfold"));
  // No system menu and no close box; the border is fixed.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Modal to the main window and its dialogs only. Application modality
  // would also block the tray icon's own window, so its menu and double
  // click would be dead for as long as a check runs.
  setWindowModality(Qt::WindowModal);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  setFont(tahoma);

  aniChecking = new QLabel(this);
  aniChecking->setObjectName(QStringLiteral("aniChecking"));
  aniChecking->setFixedSize(37, 37);
  // FormCreate: the animation plays from creation on.
  InitResources();
  checkingMovie = new QMovie(QStringLiteral(":/CHECKING_AVI"), QByteArray(), this);
  aniChecking->setMovie(checkingMovie);
  checkingMovie->start();

  lblStatus = new QLabel(QStringLiteral("Display status info here"), this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  btnStop = new QPushButton(QStringLiteral("Stop"), this);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnStop->setAutoDefault(false);
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  lblMsgStatus = new QLabel(QStringLiteral("Message Status"), this);
  lblMsgStatus->setObjectName(QStringLiteral("lblMsgStatus"));
  prbMain = new QProgressBar(this);
  prbMain->setObjectName(QStringLiteral("prbMain"));
  prbMain->setRange(0, 100);
  prbMain->setValue(0);
  prbMain->setTextVisible(false);
  listAccounts = new QTreeWidget(this);
  listAccounts->setObjectName(QStringLiteral("listAccounts"));
  listAccounts->setColumnCount(1);
  listAccounts->setHeaderLabels({QStringLiteral("Account")});
  listAccounts->header()->resizeSection(0, 280);
  listAccounts->setRootIsDecorated(false);
  listAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
  listAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listAccounts->setIconSize(QSize(16, 16));
  listAccounts->setItemDelegate(new GridDelegate(listAccounts));

  auto *top = new QHBoxLayout;
  top->addWidget(aniChecking);
  top->addWidget(lblStatus, 1);
  top->addWidget(btnStop);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Bevel1);
  layout->addWidget(lblMsgStatus);
  layout->addWidget(prbMain);
  layout->addWidget(listAccounts, 1);
  setFixedSize(306, 216);

  connect(btnStop, &QPushButton::clicked, this, &TfrmMessage::btnStopClick);
}

TfrmMessage::~TfrmMessage() {
  // The dialog closes only after its last thread was released. Should it go
  // earlier all the same (the program being torn down), the worker must not
  // outlive it: stop it and let the event loop run until it has left its
  // notification, since it waits for this thread there.
  Destroying_ = true;
  if (CheckThread) CheckThread->StopCheck();
  for (ThreadCheckMsg *thread : {CheckThread.get(), FinishedThread.get()}) {
    if (!thread) continue;
    while (!thread->Finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    thread->WaitFor();
  }
  if (frmMessage == this) frmMessage = nullptr;
}

// ------------------------------------------------------------ rows

int TfrmMessage::RowCount() const { return listAccounts->topLevelItemCount(); }

int TfrmMessage::RowState(int row) const {
  const QTreeWidgetItem *item = listAccounts->topLevelItem(row);
  return item ? item->data(0, kStateRole).toInt() : -1;
}

std::string TfrmMessage::RowDescription(int row) const {
  const QTreeWidgetItem *item = listAccounts->topLevelItem(row);
  if (!item) return std::string();
  const QByteArray bytes = item->data(0, kDescriptionRole).toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TfrmMessage::SetRowState(int row, int state) {
  QTreeWidgetItem *item = listAccounts->topLevelItem(row);
  if (!item) return;
  item->setData(0, kStateRole, state);
  item->setIcon(0, QIcon(RowStateImage(state)));
}

bool TfrmMessage::WorkerAlive() const { return CheckThread || FinishedThread; }

// ------------------------------------------------------------ activation and closing

void TfrmMessage::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Where no window manager activates the dialog (offscreen, some X
  // sessions) the first activation never comes; start from the show.
  QMetaObject::invokeMethod(this, &TfrmMessage::FormActivate, Qt::QueuedConnection);
}

void TfrmMessage::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmMessage::FormActivate() {
  if (Activated) return;
  Activated = true;
  ListAccountsToCheck();
}

void TfrmMessage::closeEvent(QCloseEvent *event) {
  if (CloseAllowed && !WorkerAlive())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void TfrmMessage::reject() {
  if (CloseAllowed && !WorkerAlive()) QDialog::reject();
}

// ------------------------------------------------------------ the sequence

void TfrmMessage::ListAccountsToCheck() {
  std::vector<std::string> descriptions;
  if (!AccountToCheck.empty())
    descriptions.push_back(AccountToCheck);
  else
    descriptions = main_.AccountDescriptions();
  for (const std::string &description : descriptions) {
    auto *item = new QTreeWidgetItem(listAccounts);
    item->setText(0, ToDisplay(description));
    item->setData(0, kDescriptionRole, TfrmMain::RowId(description));
    SetRowState(listAccounts->indexOfTopLevelItem(item), Waiting);
  }
  CheckNextAccount();
}

void TfrmMessage::CheckNextAccount() {
  if (AccountIndex >= RowCount() || StopRequested) {
    CloseAllowed = true;
    // A Stop question still open has no check left to stop: it goes with
    // the dialog, answered No.
    Prompter::CloseQuestionsOver(this);
    QMetaObject::invokeMethod(this, &QDialog::close, Qt::QueuedConnection);
    return;
  }
  prbMain->setValue(0);
  const std::string description = RowDescription(AccountIndex);
  TalqElement *account =
      FindElementByAttribute(main_.Config().ConfigRoot, "EMAIL_ACCOUNT", "DESCRIPTION", description);
  if (!account) {
    // The account went away since the rows were listed: never check
    // without an account element.
    AccountCouldNotStart(QString());
    return;
  }
  SetRowState(AccountIndex, BeingChecked);
  try {
    CheckContext context;
    context.UiDispatcher = &main_.Dispatcher();
    context.Host = this;
    context.Store = &main_.Store();
    context.ConfigRoot = main_.Config().ConfigRoot;
    context.DataFolder = main_.Folders().Data;
    context.InstallFolder = main_.Folders().Install;
    auto thread = ThreadFactory ? ThreadFactory(context) : std::make_unique<ThreadCheckMsg>(context);
    thread->AccountElement = account;
    thread->SetOnTerminate([this](WorkerThread &finished) {
      AccountFinished(static_cast<ThreadCheckMsg &>(finished));
    });
    CheckThread = std::move(thread);
    CheckThread->Start();
  } catch (const std::exception &e) {
    CheckThread.reset();
    AccountCouldNotStart(ToDisplay(e.what()));
  }
}

void TfrmMessage::AccountCouldNotStart(const QString &reason) {
  SetRowState(AccountIndex, Failed);
  ++AccountIndex;
  if (!reason.isEmpty()) Prompter::ShowError(reason);
  // Later, so a long run of such rows never nests calls.
  QMetaObject::invokeMethod(this, &TfrmMessage::CheckNextAccount, Qt::QueuedConnection);
}

void TfrmMessage::AccountFinished(ThreadCheckMsg &thread) {
  // Inside the thread's terminate notification: the worker still waits in
  // it, so the thread object must live on until the posted release.
  if (!Destroying_) {
    // An account the user stopped before its messages were walked was not
    // checked, which is no failure: its row goes back to waiting.
    SetRowState(AccountIndex, thread.Succeeded() ? Succeeded : thread.Stopped() ? Waiting : Failed);
    ++AccountIndex;
  }
  try {
    thread.FinishCheck();
  } catch (const std::exception &e) {
    if (!Destroying_) Prompter::ShowError(ToDisplay(e.what()));
  }
  if (Destroying_) return;
  FinishedThread = std::move(CheckThread);
  QMetaObject::invokeMethod(this, &TfrmMessage::ReleaseFinishedThread, Qt::QueuedConnection);
}

void TfrmMessage::ReleaseFinishedThread() {
  if (!FinishedThread) return;
  FinishedThread->WaitFor();  // short: the thread only leaves its notification
  FinishedThread.reset();
  CheckNextAccount();
}

void TfrmMessage::btnStopClick() {
  // The check goes on while the question is open: a Yes stops whichever
  // account is being checked when it is given.
  if (!AskConfirm(QStringLiteral("Checking has been started,stop now?"), this)) return;
  if (CheckThread) CheckThread->StopCheck();
  StopRequested = true;
}

// ------------------------------------------------------------ CheckHost

void TfrmMessage::ShowStatus(const std::string &text) { lblStatus->setText(ToDisplay(text)); }
void TfrmMessage::ShowStep(const std::string &text) { lblMsgStatus->setText(ToDisplay(text)); }
void TfrmMessage::SetProgressMax(std::int32_t max) { prbMain->setMaximum(max); }
void TfrmMessage::StepProgress() { prbMain->setValue(prbMain->value() + 1); }
void TfrmMessage::AppendLog(const std::string &line, LogColour colour) { main_.AppendLog(line, colour); }
void TfrmMessage::MessageStored(const StoredMessage &message) { main_.MessageStored(message); }

}  // namespace qnf
