#include "ui/check/TfrmMessage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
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

#include "config/EmailAccount.h"
#include "engine/ThreadCheckMsg.h"
#include "ui/common/QtDispatcher.h"

namespace qnf {

TfrmMessage *frmMessage = nullptr;
TfrmMessage::Factory TfrmMessage::ThreadFactory;

namespace {
constexpr int kStateRole = Qt::UserRole;
constexpr int kDescriptionRole = Qt::UserRole + 1;
}  // namespace

TfrmMessage::TfrmMessage(TfrmMain &main, QWidget *parent)
    // Modal to the main window and its dialogs only. Application modality
    // would also block the tray icon's own window, so its menu and double
    // click would be dead for as long as a check runs.
    : WorkerDialog({"frmMessage", QStringLiteral("Quenfold"), Qt::WindowModal,
                    QStringLiteral("Checking has been started,stop now?")},
                   parent ? parent : &main),
      main_(main) {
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
}

TfrmMessage::~TfrmMessage() {
  EndWorker();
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

// ------------------------------------------------------------ the sequence

void TfrmMessage::FirstActivation() { ListAccountsToCheck(); }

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
    // A Stop question still open has no check left to stop: it goes with
    // the dialog, answered No.
    Prompter::CloseQuestionsOver(this);
    CloseLater();
    return;
  }
  prbMain->setValue(0);
  const std::string description = RowDescription(AccountIndex);
  TalqElement *account = FindEmailAccount(main_.Config(), description);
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
    StartWorker(std::move(thread));
  } catch (const std::exception &e) {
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

void TfrmMessage::WorkerFinished(WorkerThread &worker) {
  auto &thread = static_cast<ThreadCheckMsg &>(worker);
  if (!Destroying()) {
    // An account the user stopped before its messages were walked was not
    // checked, which is no failure: its row goes back to waiting.
    SetRowState(AccountIndex, thread.Succeeded() ? Succeeded : thread.Stopped() ? Waiting : Failed);
    ++AccountIndex;
  }
  try {
    thread.FinishCheck();
  } catch (const std::exception &e) {
    if (!Destroying()) Prompter::ShowError(ToDisplay(e.what()));
  }
}

void TfrmMessage::WorkerReleased() { CheckNextAccount(); }

// The check goes on while the Stop question is open: a Yes stops whichever
// account is being checked when it is given.
void TfrmMessage::StopWork() {
  if (WorkerThread *running = RunningWorker()) static_cast<ThreadCheckMsg *>(running)->StopCheck();
  StopRequested = true;
}

// ------------------------------------------------------------ CheckHost

void TfrmMessage::ShowStatus(const std::string &text) { lblStatus->setText(ToDisplay(text)); }
void TfrmMessage::ShowStep(const std::string &text) { lblMsgStatus->setText(ToDisplay(text)); }
void TfrmMessage::SetProgressMax(std::int32_t max) { prbMain->setMaximum(max); }
void TfrmMessage::StepProgress() { prbMain->setValue(prbMain->value() + 1); }
void TfrmMessage::AppendLog(const std::string &line, LogKind kind) { main_.AppendLog(line, kind); }
void TfrmMessage::MessageStored(const StoredMessage &message) { main_.MessageStored(message); }

}  // namespace qnf
