#include "ui/main/TfrmMain.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>
#include <cstdint>
#include <vector>

#include "config/EmailAccount.h"
#include "config/OptionsValues.h"
#include "engine/ThreadCheckMsg.h"
#include "platform/os/FileVersion.h"
#include "ui/common/Artwork.h"
#include "ui/options/AutostartEntry.h"
#include "ui/main/ClientLauncher.h"
#include "ui/main/MessageListColumns.h"
#include "ui/common/DisplayText.h"
#include "ui/common/GridDelegate.h"
#include "ui/messages/MessageCommands.h"
#include "ui/common/Prompter.h"
#include "ui/common/QtDispatcher.h"
#include "ui/common/SelectionColours.h"
#include "ui/common/StoredRowText.h"
#include "ui/messages/StoreDate.h"
#include "ui/tray/SystemTrayShell.h"
#include "ui/tray/TTrayIcon.h"
#include "ui/about/TfrmAbout.h"
#include "ui/accounts/TfrmAccountsList.h"
#include "ui/lists/TfrmFilters.h"
#include "ui/lists/TfrmFriendsList.h"
#include "ui/check/TfrmMessage.h"
#include "ui/accounts/TfrmNewAccount.h"
#include "ui/options/TfrmOptions.h"
#include "ui/common/WidgetNaming.h"

namespace qnf {

namespace {

// The maker's web site; the update page is this followed by "/update/?" and
// the program's version.
const QString kMakerSite = QStringLiteral("https://www.marrowby.example");
constexpr int kIdRole = Qt::UserRole;
constexpr std::int64_t kMaxListedMessages = 2000;

QAction *NewAction(QObject *owner, const char *name, const QString &caption,
                   const QString &hint = QString()) {
  auto *action = new QAction(caption, owner);
  action->setObjectName(QLatin1String(name));
  if (!hint.isEmpty()) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  return action;
}

QMenu *NewMenu(QMenuBar *bar, const QString &title, const char *name) {
  QMenu *menu = bar->addMenu(title);
  menu->setObjectName(QLatin1String(name));
  return menu;
}

// A toolbar that stays where the window puts it, named after its title.
QToolBar *NewToolbar(const QString &title, QWidget *parent, int iconSize, Qt::ToolButtonStyle style) {
  auto *toolbar = new QToolBar(title, parent);
  toolbar->setObjectName(title);
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setIconSize(QSize(iconSize, iconSize));
  toolbar->setToolButtonStyle(style);
  return toolbar;
}

// The window's own font, which its log pane keeps as its own too.
QFont WindowFont() {
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  return tahoma;
}

}  // namespace

TfrmMain::TfrmMain(const MainFolders &folders, QWidget *parent)
    : QMainWindow(parent),
      folders_(folders),
      config_(folders.Data, folders.Settings),
      store_(folders.Data) {
  dispatcher_ = new QtDispatcher(this);
  // Only this window's own close ends the program: a dialog that closes
  // while the window is hidden in the tray must not.
  QApplication::setQuitOnLastWindowClosed(false);
  BuildWindow();
  FormCreate();
}

TfrmMain::~TfrmMain() = default;

// ------------------------------------------------------------ building the window

void TfrmMain::BuildWindow() {
  SetUpWindow();
  BuildPages();
  BuildMessagePage();
  BuildLogPage();
  pgcMain->setCurrentIndex(0);
  const MessageMenuItems messageItems = BuildMenus();
  BuildMainToolbar();
  BuildMessageCommands(messageItems);
  BuildLogMenu();
  BuildStatusBar();
  BuildSaveDialog();
  BuildCheckTimer();
  BuildTray();
}

QAction *TfrmMain::NewCommand(const char *name, const QString &caption, ToolImage image,
                              void (TfrmMain::*slot)(), const QString &hint) {
  QAction *action = NewAction(this, name, caption, hint);
  action->setIcon(ToolIcon(image));
  connect(action, &QAction::triggered, this, slot);
  return action;
}

void TfrmMain::SetUpWindow() {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Quenfold"));
  setWindowIcon(ProgramIcon());
  setFont(WindowFont());
  resize(541, 472);
  CentreOnScreen(this);
}

void TfrmMain::BuildPages() {
  pgcMain = new QTabWidget(this);
  pgcMain->setObjectName(QStringLiteral("pgcMain"));
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  pgcMain->addTab(TabSheet1, QStringLiteral("Spam Messages"));
  pgcMain->addTab(TabSheet2, QStringLiteral("System Logs"));
  setCentralWidget(pgcMain);
}

void TfrmMain::BuildMessagePage() {
  dxBarDockControl1 = new QWidget(TabSheet1);
  dxBarDockControl1->setObjectName(QStringLiteral("dxBarDockControl1"));
  messageToolbar = NewToolbar(QStringLiteral("Message Toolbar"), dxBarDockControl1, 16, Qt::ToolButtonTextBesideIcon);
  auto *dockLayout = new QHBoxLayout(dxBarDockControl1);
  dockLayout->setContentsMargins(0, 0, 0, 0);
  dockLayout->addWidget(messageToolbar);

  Label1 = new QLabel(QStringLiteral("Intercepted spam messages :"), TabSheet1);
  Label1->setObjectName(QStringLiteral("Label1"));
  lblSpamCount = new QLabel(QStringLiteral("0"), TabSheet1);
  lblSpamCount->setObjectName(QStringLiteral("lblSpamCount"));
  for (QLabel *label : {Label1, lblSpamCount}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
  }

  BuildMessageList();

  auto *page0 = new QVBoxLayout(TabSheet1);
  page0->addWidget(dxBarDockControl1);
  auto *countRow = new QHBoxLayout;
  countRow->addWidget(Label1);
  countRow->addWidget(lblSpamCount);
  countRow->addStretch(1);
  page0->addLayout(countRow);
  page0->addWidget(listMessages, 1);
}

void TfrmMain::BuildMessageList() {
  listMessages = new QTreeWidget(TabSheet1);
  listMessages->setObjectName(QStringLiteral("listMessages"));
  listMessages->setColumnCount(4);
  listMessages->setHeaderLabels(
      {QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("Sent Date"), QStringLiteral("Size")});
  listMessages->setRootIsDecorated(false);
  listMessages->setUniformRowHeights(true);
  listMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
  listMessages->setSelectionMode(QAbstractItemView::SingleSelection);
  listMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listMessages->setItemDelegate(new GridDelegate(listMessages));
  listMessages->setContextMenuPolicy(Qt::CustomContextMenu);
  KeepSelectionColours(listMessages);
  SizeMessageListColumns(listMessages);
}

void TfrmMain::BuildLogPage() {
  memoLogs = new QTextEdit(TabSheet2);
  memoLogs->setObjectName(QStringLiteral("memoLogs"));
  memoLogs->setReadOnly(true);
  memoLogs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoLogs->setLineWrapMode(QTextEdit::NoWrap);
  memoLogs->setFont(WindowFont());
  memoLogs->setContextMenuPolicy(Qt::CustomContextMenu);
  KeepSelectionColours(memoLogs);
  auto *page1 = new QVBoxLayout(TabSheet2);
  page1->addWidget(memoLogs);
}

TfrmMain::MessageMenuItems TfrmMain::BuildMenus() {
  QMenuBar *bar = menuBar();
  bar->setObjectName(QStringLiteral("Main Menu"));
  BuildFileMenu(bar);
  BuildAccountMenu(bar);
  const MessageMenuItems messageItems = BuildMessageMenu(bar);
  BuildHelpMenu(bar);
  return messageItems;
}

// The menu items stand beside the toolbar buttons of the same commands,
// each with a name of its own.
void TfrmMain::BuildFileMenu(QMenuBar *bar) {
  QMenu *file = NewMenu(bar, QStringLiteral("&File"), "File1");
  file->addAction(NewCommand("StartEmailClient1", QStringLiteral("Start Email Client"), ToolImage::Mail,
                             &TfrmMain::btnMailClientClick));
  file->addSeparator();
  file->addAction(NewCommand("FriendsList1", QStringLiteral("Friends List..."), ToolImage::Friends,
                             &TfrmMain::btnFriendsListClick));
  file->addAction(NewCommand("RejectingList1", QStringLiteral("Rejecting List..."), ToolImage::Rejecting,
                             &TfrmMain::btnRejectingListClick));
  file->addAction(NewCommand("CustomFilters1", QStringLiteral("Custom Filters..."), ToolImage::Filters,
                             &TfrmMain::btnFiltersClick));
  file->addSeparator();
  file->addAction(NewCommand("Options1", QStringLiteral("Options"), ToolImage::Options, &TfrmMain::btnOptionsClick));
  file->addSeparator();
  QAction *Minimizetosystemtray1 = NewCommand("Minimizetosystemtray1", QStringLiteral("Minimize to system tray"),
                                              ToolImage::Tray, &TfrmMain::Minimizetosystemtray1Click);
  Minimizetosystemtray1->setShortcut(Qt::Key_F2);
  file->addAction(Minimizetosystemtray1);
  file->addSeparator();
  file->addAction(NewCommand("Exit1", QStringLiteral("Exit"), ToolImage::Exit, &TfrmMain::Exit1Click));
}

void TfrmMain::BuildAccountMenu(QMenuBar *bar) {
  QMenu *account = NewMenu(bar, QStringLiteral("&Account"), "Account1");
  auto *NewAccount1 = NewAction(this, "NewAccount1", QStringLiteral("Add..."));
  auto *Edit1 = NewAction(this, "Edit1", QStringLiteral("Edit..."));
  connect(NewAccount1, &QAction::triggered, this, &TfrmMain::NewAccount1Click);
  connect(Edit1, &QAction::triggered, this, &TfrmMain::Edit1Click);
  account->addActions({NewAccount1, Edit1});
}

// Its items get their pictures and commands with the message toolbar's.
TfrmMain::MessageMenuItems TfrmMain::BuildMessageMenu(QMenuBar *bar) {
  QMenu *message = NewMenu(bar, QStringLiteral("&Message"), "Message1");
  MessageMenuItems items;
  items.Read = NewAction(this, "ReadMessage1", QStringLiteral("Read Message"));
  items.Resend = NewAction(this, "Unmarkselectedmessage1", QStringLiteral("Resend Message"));
  items.Save = NewAction(this, "SaveMessage1", QStringLiteral("Save Message"));
  items.Delete = NewAction(this, "Deleteselectedmessages1", QStringLiteral("Delete Message"));
  items.Clear = NewAction(this, "DeleteAllSpamMessages1", QStringLiteral("Clear All Messages"));
  message->addActions({items.Read, items.Resend, items.Save});
  message->addSeparator();
  message->addActions({items.Delete, items.Clear});
  return items;
}

void TfrmMain::BuildHelpMenu(QMenuBar *bar) {
  QMenu *help = NewMenu(bar, QStringLiteral("&Help"), "Help1");
  QAction *Contents1 = NewCommand("Contents1", QStringLiteral("Contents"), ToolImage::Help, &TfrmMain::btnHelpClick);
  Contents1->setShortcut(Qt::Key_F1);
  help->addAction(Contents1);
  help->addSeparator();
  auto *ProductUpdate1 = NewAction(this, "ProductUpdate1", QStringLiteral("Check for Updates"));
  connect(ProductUpdate1, &QAction::triggered, this, &TfrmMain::ProductUpdate1Click);
  help->addAction(ProductUpdate1);
  help->addAction(NewCommand("Marrowby1", QStringLiteral("Marrowby Home Page"), ToolImage::Web,
                             &TfrmMain::Marrowby1Click));
  help->addSeparator();
  help->addAction(NewCommand("About1", QStringLiteral("&About Quenfold"), ToolImage::About, &TfrmMain::About1Click));
}

void TfrmMain::BuildMainToolbar() {
  QAction *btnMailClient = NewCommand("btnMailClient", QStringLiteral("Mail"), ToolImage::Mail,
                                      &TfrmMain::btnMailClientClick, QStringLiteral("Start mail client"));
  QAction *btnFriendsList = NewCommand("btnFriendsList", QStringLiteral("Friends"), ToolImage::Friends,
                                       &TfrmMain::btnFriendsListClick, QStringLiteral("Friends list"));
  QAction *btnRejectingList = NewCommand("btnRejectingList", QStringLiteral("Rejecting"), ToolImage::Rejecting,
                                         &TfrmMain::btnRejectingListClick, QStringLiteral("Rejecting list"));
  QAction *btnFilters = NewCommand("btnFilters", QStringLiteral("Filters"), ToolImage::Filters,
                                   &TfrmMain::btnFiltersClick, QStringLiteral("Your custom filters"));
  QAction *btnOptions = NewCommand("btnOptions", QStringLiteral("Options"), ToolImage::Options,
                                   &TfrmMain::btnOptionsClick, QStringLiteral("Options"));
  QAction *btnHelp = NewCommand("btnHelp", QStringLiteral("Help"), ToolImage::Help, &TfrmMain::btnHelpClick,
                                QStringLiteral("Help"));
  QAction *btnCheck = NewCommand("btnCheck", QStringLiteral("Check"), ToolImage::Check, &TfrmMain::btnCheckClick,
                                 QStringLiteral("Check account"));
  QAction *btnCheckAll = NewCommand("btnCheckAll", QStringLiteral("Check All"), ToolImage::CheckAll,
                                    &TfrmMain::btnCheckAllClick, QStringLiteral("Check all accounts"));

  menuAccounts = new QMenu(this);
  menuAccounts->setObjectName(QStringLiteral("menuAccounts"));
  connect(menuAccounts, &QMenu::triggered, this, &TfrmMain::AccountsMenuClick);

  mainToolbar = NewToolbar(QStringLiteral("Main Toolbar"), this, 32, Qt::ToolButtonTextUnderIcon);
  mainToolbar->addAction(btnCheck);
  if (auto *checkButton = qobject_cast<QToolButton *>(mainToolbar->widgetForAction(btnCheck))) {
    // The button checks through btnCheckClick; its arrow opens the accounts.
    checkButton->setMenu(menuAccounts);
    checkButton->setPopupMode(QToolButton::MenuButtonPopup);
  }
  mainToolbar->addAction(btnCheckAll);
  mainToolbar->addSeparator();
  mainToolbar->addActions({btnFriendsList, btnRejectingList, btnFilters});
  mainToolbar->addSeparator();
  mainToolbar->addActions({btnMailClient, btnOptions, btnHelp});
  addToolBar(Qt::TopToolBarArea, mainToolbar);
}

// The message toolbar, the list's popup menu and the Message menu: the
// items of one command share its picture and its slot.
void TfrmMain::BuildMessageCommands(const MessageMenuItems &menuItems) {
  auto *btnReadMail = NewAction(this, "btnReadMail", QStringLiteral("Read"), QStringLiteral("Read mail"));
  auto *btnResendMail = NewAction(this, "btnResendMail", QStringLiteral("Resend"), QStringLiteral("Resend mail"));
  auto *btnSaveMail = NewAction(this, "btnSaveMail", QStringLiteral("Save"), QStringLiteral("Save mail"));
  auto *btnAddFriend = NewAction(this, "btnAddFriend", QStringLiteral("Friend"), QStringLiteral("Add sender to friends"));
  auto *btnDeleteMail = NewAction(this, "btnDeleteMail", QStringLiteral("Delete"), QStringLiteral("Delete mail"));
  auto *btnClearSpam = NewAction(this, "btnClearSpam", QStringLiteral("Clear"), QStringLiteral("Clear all mails"));
  auto *Read1 = NewAction(this, "Read1", QStringLiteral("Read"));
  auto *Resend1 = NewAction(this, "Resend1", QStringLiteral("Resend"));
  auto *Save1 = NewAction(this, "Save1", QStringLiteral("Save"));
  auto *AddtoFriendsList1 = NewAction(this, "AddtoFriendsList1", QStringLiteral("Friend"));
  auto *Delete1 = NewAction(this, "Delete1", QStringLiteral("Delete"));
  const struct {
    QList<QAction *> actions;
    ToolImage image;
    void (TfrmMain::*slot)();
  } messageCommands[] = {
      {{btnReadMail, Read1, menuItems.Read}, ToolImage::Read, &TfrmMain::btnReadMailClick},
      {{btnResendMail, Resend1, menuItems.Resend}, ToolImage::Resend, &TfrmMain::btnResendMailClick},
      {{btnSaveMail, Save1, menuItems.Save}, ToolImage::Save, &TfrmMain::btnSaveMailClick},
      {{btnAddFriend, AddtoFriendsList1}, ToolImage::Friend, &TfrmMain::btnAddFriendClick},
      {{btnDeleteMail, Delete1, menuItems.Delete}, ToolImage::Delete, &TfrmMain::btnDeleteMailClick},
      {{btnClearSpam, menuItems.Clear}, ToolImage::Clear, &TfrmMain::btnClearSpamClick},
  };
  for (const auto &command : messageCommands)
    for (QAction *action : command.actions) {
      action->setIcon(ToolIcon(command.image));
      connect(action, &QAction::triggered, this, command.slot);
    }
  messageToolbar->addActions({btnReadMail, btnResendMail, btnSaveMail});
  messageToolbar->addSeparator();
  messageToolbar->addActions({btnAddFriend, btnDeleteMail});
  messageToolbar->addSeparator();
  messageToolbar->addAction(btnClearSpam);

  meuMessagesList = new QMenu(this);
  meuMessagesList->setObjectName(QStringLiteral("meuMessagesList"));
  meuMessagesList->addActions({Read1, Resend1, Save1});
  meuMessagesList->addSeparator();
  meuMessagesList->addActions({AddtoFriendsList1, Delete1});
  connect(listMessages, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    meuMessagesList->popup(listMessages->viewport()->mapToGlobal(at));
  });
  listMessages->viewport()->installEventFilter(this);
}

void TfrmMain::BuildLogMenu() {
  meuLog = new QMenu(this);
  meuLog->setObjectName(QStringLiteral("meuLog"));
  Copy1 = NewAction(this, "Copy1", QStringLiteral("Copy"));
  meuLog->addAction(Copy1);
  connect(Copy1, &QAction::triggered, this, &TfrmMain::Copy1Click);
  connect(memoLogs, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    meuLogPopup();
    meuLog->popup(memoLogs->viewport()->mapToGlobal(at));
  });
}

void TfrmMain::BuildStatusBar() {
  QStatusBar *status = statusBar();
  status->setObjectName(QStringLiteral("Status Bar"));
  status->setSizeGripEnabled(true);
  dxStatusText = new QLabel(QStringLiteral("Ready"), status);
  dxStatusText->setObjectName(QStringLiteral("dxStatusText"));
  dxStatusText->setFixedWidth(200);
  dxBarStatic1 = new QLabel(status);
  dxBarStatic1->setObjectName(QStringLiteral("dxBarStatic1"));
  dxBarStatic1->setFixedWidth(300);
  status->addWidget(dxStatusText);
  status->addWidget(dxBarStatic1);
}

// The save dialog of the message commands.
void TfrmMain::BuildSaveDialog() {
  dlgSaveMail = new QFileDialog(this);
  dlgSaveMail->setObjectName(QStringLiteral("dlgSaveMail"));
  dlgSaveMail->setAcceptMode(QFileDialog::AcceptSave);
  dlgSaveMail->setFileMode(QFileDialog::AnyFile);
  dlgSaveMail->setDefaultSuffix(QStringLiteral("eml"));
  dlgSaveMail->setNameFilters({QStringLiteral("EML Files (*.eml)"), QStringLiteral("TXT Files (*.txt)"),
                               QStringLiteral("All FIles (*)")});
  // The dialog lives as long as the window, so after the first save it
  // opens in the folder used last; the first one opens in the user's home
  // folder, never in whatever folder the program was started from.
  dlgSaveMail->setDirectory(QDir::homePath());
}

void TfrmMain::BuildCheckTimer() {
  objTimer = new QTimer(this);
  objTimer->setObjectName(QStringLiteral("objTimer"));
  objTimer->setInterval(40000);
  connect(objTimer, &QTimer::timeout, this, &TfrmMain::objTimerTimer);
}

void TfrmMain::BuildTray() {
  meuSysTray = new QMenu(this);
  meuSysTray->setObjectName(QStringLiteral("meuSysTray"));
  auto *RestoreQuenfold1 = NewAction(this, "RestoreQuenfold1", QStringLiteral("Restore Quenfold"));
  auto *Exit2 = NewAction(this, "Exit2", QStringLiteral("Exit"));
  meuSysTray->addAction(RestoreQuenfold1);
  meuSysTray->addSeparator();
  meuSysTray->addAction(Exit2);
  connect(RestoreQuenfold1, &QAction::triggered, this, &TfrmMain::sysTrayLeftBtnDblClick);
  connect(Exit2, &QAction::triggered, this, &TfrmMain::Exit2Click);
  sysTray = new QSystemTrayIcon(ProgramIcon(), this);
  sysTray->setObjectName(QStringLiteral("sysTray"));
  sysTray->setToolTip(QStringLiteral("Quenfold"));
}


// ------------------------------------------------------------ life cycle

void TfrmMain::FormCreate() {
  WriteInstalledDirectory();

  const ConfigLoadStatus status = LoadConfiguration(config_);
  if (status.State == ConfigLoadState::FirstRun || status.State == ConfigLoadState::SetAside) {
    // The options as the dialog first opens them, written by its own OK.
    TfrmOptions options(*this, this);
    options.btnOKClick();
  }
  const std::string notice = status.Message();
  if (!notice.empty()) ReportLater(ToDisplay(notice));

  QDir().mkpath(QDir(QString::fromStdString(folders_.Data)).filePath(QStringLiteral("MsgStore")));
}

void TfrmMain::WriteInstalledDirectory() {
  // Stands in for the machine-wide registry value; nothing reads it back,
  // and a folder that cannot be written is not reported.
  if (folders_.Settings.empty() || folders_.Install.empty()) return;
  std::string folder = folders_.Install;
  if (folder.back() != '/') folder += '/';
  const QString path =
      QDir(QString::fromStdString(folders_.Settings)).filePath(QStringLiteral("InstalledDirectory"));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(folder.data(), static_cast<qint64>(folder.size()));
  file.commit();
}

void TfrmMain::ReportLater(const QString &text) {
  // Shown once the window is up, not before it exists on screen.
  pendingNotice_ = text;
}

void TfrmMain::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  FormShow();
}

void TfrmMain::FormShow() {
  if (Shown) return;
  Shown = true;
  RefreshFromConfiguration();
  try {
    PrepareMessageStore();
  } catch (const std::exception &e) {
    Prompter::ShowError(ToDisplay(e.what()));
  }
  if (!pendingNotice_.isEmpty()) {
    const QString notice = pendingNotice_;
    pendingNotice_.clear();
    QTimer::singleShot(0, this, [notice] { ShowInfo(notice); });
  }
}

void TfrmMain::PrepareMessageStore() {
  store_.CreateTables();
  // More than 2000 intercepted messages: the list starts afresh. The seen
  // identifiers stay, and so do the message files.
  store_.EmptyRecordsOver(kMaxListedMessages);
  ReconcileMessageStore();

  const std::vector<StoredMessage> rows = store_.Records();
  lblSpamCount->setText(QString::number(rows.size()));
  for (const StoredMessage &row : rows) AddMessageRow(row);
}

// What a check cut short left in the store (a copy under its temporary
// name, a copy without its record, deletions never confirmed) is put in
// order before the list is filled; the log tells what was found.
void TfrmMain::ReconcileMessageStore() {
  try {
    const std::string recovered = MessageStore::RecoveredLine(store_.Reconcile(nullptr));
    if (!recovered.empty()) AppendLog(ThreadCheckMsg::TimedLine(recovered), LogKind::Count);
  } catch (const std::exception &e) {
    AppendLog(ThreadCheckMsg::TimedLine(MessageStore::FailedReconcileLine(e.what())), LogKind::Failure);
  }
}

void TfrmMain::closeEvent(QCloseEvent *event) {
  // A check dialog owns a running worker; the window cannot go before it.
  if (Checking) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  QCoreApplication::quit();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
  if (watched == listMessages->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    btnReadMailClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::FormClose() {
  const OptionsValues options = ReadOptions(config_.ConfigRoot).Values;
  if (options.ClearSpamExit) {
    ConfirmClear = false;
    btnClearSpamClick();
  }
  if (options.RunClientExit) btnMailClientClick();
}

bool TfrmMain::SaveConfigurationReported() {
  const ConfigSaveStatus saved = SaveConfiguration(config_);
  if (saved) return true;
  QString text = QStringLiteral("The configuration could not be saved.");
  if (!saved.Reason.empty()) text += QLatin1Char('\n') + ToDisplay(saved.Reason);
  ShowInfo(text);
  return false;
}

// ------------------------------------------------------------ accounts, timer, autostart

QByteArray TfrmMain::RowId(const std::string &id) {
  return QByteArray(id.data(), static_cast<qsizetype>(id.size()));
}

void TfrmMain::RefreshFromConfiguration() {
  menuAccounts->clear();
  for (const EmailAccount &account : ReadEmailAccounts(config_)) {
    auto *item = new QAction(ToDisplay(account.Description), menuAccounts);
    item->setData(RowId(account.Description));
    menuAccounts->addAction(item);
  }

  // Without OPTIONS the timer and the start-up entry are left as they are.
  const StoredOptions stored = ReadOptions(config_.ConfigRoot);
  if (!stored.HasOptions) return;
  ApplyTimerInterval(stored.Values);
  ApplyAutostart(stored.Values.StartWithWindows);
}

void TfrmMain::ApplyTimerInterval(const OptionsValues &options) {
  if (!options.AutoCheck) {
    objTimer->stop();
    return;
  }
  const std::optional<std::int64_t> interval = options.IntervalMinutes();
  if (!interval) {
    objTimer->stop();
    Prompter::ShowError(ToDisplay(NotAnIntegerError(options.CheckInterval)));
    return;
  }
  const std::int64_t minutes = *interval;
  // A zero or negative interval would fire at every turn of the event loop.
  if (minutes <= 0) {
    objTimer->stop();
    return;
  }
  const std::int64_t limit = INT_MAX / 60000;
  const std::int64_t ms = minutes > limit ? std::int64_t{INT_MAX} : minutes * 60000;
  objTimer->start(static_cast<int>(ms));
}

void TfrmMain::ApplyAutostart(bool wanted) {
  if (wanted) {
    if (!AutostartEntry::Exists()) AutostartEntry::Write(QString::fromStdString(folders_.Program));
  } else if (AutostartEntry::Exists()) {
    AutostartEntry::Remove();
  }
}

std::vector<std::string> TfrmMain::AccountDescriptions() const {
  std::vector<std::string> descriptions;
  for (QAction *item : menuAccounts->actions()) {
    const QByteArray bytes = item->data().toByteArray();
    descriptions.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  return descriptions;
}

bool TfrmMain::HasAccounts() const { return !menuAccounts->actions().isEmpty(); }

void TfrmMain::PromptCreateAccount() {
  if (HasAccounts()) return;
  if (AskConfirm(QStringLiteral("You have not created any email account,do you want to create one now?")))
    NewAccount1Click();
}

void TfrmMain::btnCheckClick() {
  if (!HasAccounts()) {
    PromptCreateAccount();
    return;
  }
  menuAccounts->popup(QCursor::pos());
}

void TfrmMain::btnCheckAllClick() {
  if (!HasAccounts()) {
    PromptCreateAccount();
    return;
  }
  StartCheck(std::string());
}

void TfrmMain::AccountsMenuClick(QAction *item) {
  const QByteArray bytes = item->data().toByteArray();
  StartCheck(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TfrmMain::StartCheck(const std::string &description) {
  if (Checking) return;
  Checking = true;
  pgcMain->setCurrentIndex(1);
  {
    TfrmMessage dialog(*this, this);
    frmMessage = &dialog;
    if (!description.empty()) dialog.AccountToCheck = description;
    emit CheckDialogCreated(&dialog);
    dialog.exec();
    frmMessage = nullptr;
  }
  Checking = false;
}

void TfrmMain::objTimerTimer() {
  if (!HasAccounts()) return;
  objTimer->stop();
  btnCheckAllClick();
  objTimer->start();
}

// ------------------------------------------------------------ log pane and list

namespace {

// The log pane's colour of each kind of line.
QColor LogColour(LogKind kind) {
  switch (kind) {
    case LogKind::Heading:
      return QColor(0, 0, 255);  // blue
    case LogKind::Count:
      return QColor(128, 0, 0);  // maroon
    case LogKind::Failure:
      return QColor(255, 0, 0);  // red
    case LogKind::Plain:
      break;
  }
  return QColor(0, 0, 0);  // black
}

}  // namespace

void TfrmMain::AppendLog(const std::string &line, LogKind kind) {
  QTextCursor cursor(memoLogs->document());
  cursor.movePosition(QTextCursor::End);
  if (logHasLine_) cursor.insertBlock();
  logHasLine_ = true;
  cursor.insertText(ToDisplay(line), QTextCharFormat());
  ColorLastLogLine(LogColour(kind));
  memoLogs->ensureCursorVisible();
}

void TfrmMain::ColorLastLogLine(const QColor &colour) {
  QTextBlock last = memoLogs->document()->lastBlock();
  QTextCursor cursor(last);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setForeground(colour);
  cursor.mergeCharFormat(format);
  // The caret rests at the start of that line, nothing selected.
  cursor.clearSelection();
  cursor.setPosition(last.position());
  memoLogs->setTextCursor(cursor);
}

void TfrmMain::meuLogPopup() { Copy1->setEnabled(memoLogs->textCursor().hasSelection()); }

void TfrmMain::Copy1Click() { memoLogs->copy(); }

void TfrmMain::AddMessageRow(const StoredMessage &message) {
  auto *row = new QTreeWidgetItem;
  const StoredRowText shown = ShownRowText(message, store_.MessageFilePath(message.Id));
  row->setText(0, shown.From);
  row->setText(1, shown.Subject);
  row->setText(2, StoreDateText(message.Date));
  row->setText(3, ToDisplay(message.Size));
  row->setData(0, kIdRole, RowId(message.Id));
  listMessages->insertTopLevelItem(0, row);
  MessageIds_.push_front(message.Id);
}

void TfrmMain::MessageStored(const StoredMessage &message) {
  AddMessageRow(message);
  lblSpamCount->setText(QString::number(lblSpamCount->text().toLongLong() + 1));
}

// ------------------------------------------------------------ commands

void TfrmMain::btnMailClientClick() {
  const std::string client = ReadOptions(config_.ConfigRoot).Values.EmailClient;
  if (!client.empty()) {
    ClientLauncher::Start(client);
    return;
  }
  if (AskConfirm(QStringLiteral("You have not specified a mail client,specify it now?"))) btnOptionsClick();
}

void TfrmMain::btnOptionsClick() { OpenOptions(OptionsPage::General); }

void TfrmMain::OpenOptions(OptionsPage page) {
  TfrmOptions dialog(*this, this);
  dialog.OpenOnPage(page);
  dialog.exec();
}

void TfrmMain::Exit1Click() { close(); }

void TfrmMain::btnHelpClick() {
  const QString help = QDir(QString::fromStdString(folders_.Install)).filePath(QStringLiteral("Quenfold.chm"));
  QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TfrmMain::ProductUpdate1Click() {
  QDesktopServices::openUrl(QUrl(kMakerSite + QStringLiteral("/update/?") +
                                 ToDisplay(GetFileVersionText(folders_.Program))));
}

void TfrmMain::Marrowby1Click() { QDesktopServices::openUrl(QUrl(kMakerSite)); }

void TfrmMain::btnFriendsListClick() {
  TfrmFriendsList dialog(folders_.Data, this);
  dialog.exec();
}

void TfrmMain::btnRejectingListClick() {
  TfrmFriendsList dialog(folders_.Data, this);
  dialog.ListKind = 1;
  dialog.exec();
}

void TfrmMain::btnFiltersClick() {
  TfrmFilters dialog(folders_.Data, this);
  dialog.exec();
}

void TfrmMain::NewAccount1Click() {
  TfrmNewAccount dialog(*this, ProviderProfiles(folders_.Install), this);
  dialog.exec();
}

void TfrmMain::Edit1Click() {
  TfrmAccountsList dialog(*this, ProviderProfiles(folders_.Install), this);
  dialog.exec();
}

void TfrmMain::About1Click() {
  TfrmAbout dialog(folders_.Program, this);
  dialog.exec();
}

void TfrmMain::btnReadMailClick() { MessageCommands(*this).Read(); }

void TfrmMain::btnResendMailClick() { MessageCommands(*this).Resend(); }

void TfrmMain::btnSaveMailClick() { MessageCommands(*this).Save(); }

void TfrmMain::btnAddFriendClick() { MessageCommands(*this).AddSenderToFriends(); }

void TfrmMain::btnDeleteMailClick() { MessageCommands(*this).Delete(); }

void TfrmMain::btnClearSpamClick() { MessageCommands(*this).ClearAll(); }

std::string TfrmMain::GetSelectedMessageId() {
  const QList<QTreeWidgetItem *> selected = listMessages->selectedItems();
  if (selected.isEmpty()) {
    ShowInfo(QStringLiteral("Please selecte a mail item first."));
    return std::string();
  }
  const QByteArray id = selected.first()->data(0, kIdRole).toByteArray();
  return std::string(id.constData(), static_cast<std::size_t>(id.size()));
}

void TfrmMain::RemoveMessageRow(const std::string &id) {
  const QByteArray wanted = RowId(id);
  for (int i = 0; i < listMessages->topLevelItemCount(); ++i)
    if (listMessages->topLevelItem(i)->data(0, kIdRole).toByteArray() == wanted) {
      delete listMessages->takeTopLevelItem(i);
      return;
    }
}

TTrayIcon &TfrmMain::TrayIcon() {
  if (!trayIcon_) {
    trayIcon_ = new TTrayIcon(this, std::make_unique<SystemTrayShell>(sysTray));
    trayIcon_->setObjectName(QStringLiteral("sysTrayIcon"));
    // The window pops its tray menu up itself.
    trayIcon_->AutoPopup = false;
    trayIcon_->SetHintString(QStringLiteral("Quenfold"));
    trayIcon_->SetIcon(ProgramIcon());
    connect(trayIcon_, &TTrayIcon::OnRightBtnUp, this, &TfrmMain::sysTrayRightBtnUp);
    connect(trayIcon_, &TTrayIcon::OnLeftBtnDblClick, this, &TfrmMain::sysTrayLeftBtnDblClick);
  }
  return *trayIcon_;
}

void TfrmMain::Minimizetosystemtray1Click() {
  TTrayIcon &tray = TrayIcon();
  // Without a notification area nothing could bring a hidden window back.
  if (tray.TrayUnavailable) {
    showMinimized();
    return;
  }
  tray.Show();
  tray.HideApplication();
}

void TfrmMain::sysTrayRightBtnUp() {
  if (isVisible()) {
    raise();
    activateWindow();
  }
  meuSysTray->popup(QCursor::pos());
}

void TfrmMain::sysTrayLeftBtnDblClick() {
  TTrayIcon &tray = TrayIcon();
  tray.Hide();
  tray.ShowApplication();
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
  // During a check the window comes back under its check dialog, which is
  // what keeps it from ending; that dialog is brought to the front with it.
  if (Checking && frmMessage && frmMessage->isVisible()) {
    frmMessage->raise();
    frmMessage->activateWindow();
  }
}

void TfrmMain::Exit2Click() {
  // A running check owns the window; the tray's Exit then only brings it back.
  if (Checking) {
    sysTrayLeftBtnDblClick();
    return;
  }
  if (AskConfirm(QStringLiteral("Are you sure to exit Quenfold?"))) close();
}

}  // namespace qnf
