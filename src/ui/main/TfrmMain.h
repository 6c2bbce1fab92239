#pragma once
// The main window: holds the configuration for the whole run, the message
// store's list of intercepted messages with its parallel identifier list,
// the coloured log pane, the accounts menu and the automatic check timer.

#include <QColor>
#include <QMainWindow>
#include <deque>
#include <string>

#include "config/Configuration.h"
#include "engine/CheckHost.h"
#include "engine/MessageStore.h"
#include "ui/main/ConfigurationHost.h"
#include "ui/options/OptionsPage.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolBar;
class QTreeWidget;

namespace qnf {

class QtDispatcher;
enum class ToolImage;
class TfrmMessage;
struct OptionsValues;
class TTrayIcon;

// The folders the window works in; the program takes them from AppFolders,
// tests from their temporary folders.
struct MainFolders {
  std::string Data;      // configuration, lists, message store
  std::string Settings;  // per-user settings (InstalledDirectory, key file)
  std::string Install;   // the program's own folder (help file, gateway)
  std::string Program;   // the program's full path (autostart entry)
};

class TfrmMain : public QMainWindow, public ConfigurationHost {
  Q_OBJECT
 public:
  explicit TfrmMain(const MainFolders &folders, QWidget *parent = nullptr);
  ~TfrmMain() override;

  // ---- own fields
  bool Checking = false;
  bool ConfirmClear = true;
  bool Shown = false;
  // The strID of every message listed in this run, newest first; each row of
  // listMessages holds its own copy of its identifier (item data), so rows
  // never depend on positions here. Only grows during a run.
  const std::deque<std::string> &MessageIds() const { return MessageIds_; }

  const MainFolders &Folders() const { return folders_; }
  MessageStore &Store() { return store_; }
  QtDispatcher &Dispatcher() { return *dispatcher_; }
  // The tray icon component over sysTray, made on first use.
  TTrayIcon &TrayIcon();

  // ---- ConfigurationHost
  Configuration &Config() override { return config_; }
  bool SaveConfigurationReported() override;
  void RefreshFromConfiguration() override;

  // ---- check start
  // The one way to start a check: one account by its DESCRIPTION bytes, or
  // all accounts for "". Does nothing while a check runs.
  void StartCheck(const std::string &description);
  // The descriptions of the accounts menu, in its order (from item data).
  std::vector<std::string> AccountDescriptions() const;
  bool HasAccounts() const;

  // ---- log pane and list, on the user-interface thread
  // Appends one line in the colour of its kind.
  void AppendLog(const std::string &line, LogKind kind);
  void ColorLastLogLine(const QColor &colour);
  void MessageStored(const StoredMessage &message);

  // The message list's row of an identifier as item data holds it.
  static QByteArray RowId(const std::string &id);

  // Opens the options dialog modally on `page`; btnOptionsClick opens it on
  // its first page.
  void OpenOptions(OptionsPage page);

  // ---- intercepted-message commands
  // The strID of the row selected in listMessages, or "" after the notice
  // "Please selecte a mail item first.".
  std::string GetSelectedMessageId();

 public slots:
  // Commands of this window.
  void btnMailClientClick();
  void btnOptionsClick();
  void Exit1Click();
  void btnHelpClick();
  void ProductUpdate1Click();
  void Marrowby1Click();
  void btnCheckClick();
  void btnCheckAllClick();
  void AccountsMenuClick(QAction *item);
  void objTimerTimer();
  void PromptCreateAccount();
  void meuLogPopup();
  void Copy1Click();

  // Commands whose dialogs and work live elsewhere.
  void btnFriendsListClick();
  void btnRejectingListClick();
  void btnFiltersClick();
  void NewAccount1Click();
  void Edit1Click();
  void About1Click();
  void btnReadMailClick();
  void btnResendMailClick();
  void btnSaveMailClick();
  void btnAddFriendClick();
  void btnDeleteMailClick();
  void btnClearSpamClick();
  void Minimizetosystemtray1Click();
  void sysTrayRightBtnUp();
  void sysTrayLeftBtnDblClick();
  void Exit2Click();

 signals:
  // A check dialog was made and is about to be shown (watchers, tests).
  void CheckDialogCreated(qnf::TfrmMessage *dialog);

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  // A double click anywhere on the message list reads the selected message,
  // so one on the empty list gives the "select a mail item" notice.
  bool eventFilter(QObject *watched, QEvent *event) override;
  QMenu *createPopupMenu() override { return nullptr; }

 private:
  // The Message menu's items, which take the pictures and commands of the
  // message toolbar's buttons.
  struct MessageMenuItems {
    QAction *Read, *Resend, *Save, *Delete, *Clear;
  };

  // BuildWindow runs these steps in this order: the order in which the
  // controls are made is their tab order.
  void BuildWindow();
  void SetUpWindow();
  void BuildPages();
  void BuildMessagePage();
  void BuildMessageList();
  void BuildLogPage();
  MessageMenuItems BuildMenus();
  void BuildFileMenu(QMenuBar *bar);
  void BuildAccountMenu(QMenuBar *bar);
  MessageMenuItems BuildMessageMenu(QMenuBar *bar);
  void BuildHelpMenu(QMenuBar *bar);
  void BuildMainToolbar();
  void BuildMessageCommands(const MessageMenuItems &menuItems);
  void BuildLogMenu();
  void BuildStatusBar();
  void BuildSaveDialog();
  void BuildCheckTimer();
  void BuildTray();
  // An action of this window named `name` that runs `slot`, with `image`.
  QAction *NewCommand(const char *name, const QString &caption, ToolImage image, void (TfrmMain::*slot)(),
                      const QString &hint = QString());

  void FormCreate();
  void FormShow();
  void FormClose();
  void PrepareMessageStore();
  void ReconcileMessageStore();
  void WriteInstalledDirectory();
  void ApplyTimerInterval(const OptionsValues &options);
  void ApplyAutostart(bool wanted);
  void AddMessageRow(const StoredMessage &message);
  void ReportLater(const QString &text);

  // The message commands work on the list, the counter, the save dialog
  // and the store of this window.
  friend class MessageCommands;
  // Removes the row that refers to `id` (there is at most one).
  void RemoveMessageRow(const std::string &id);

  MainFolders folders_;
  Configuration config_;
  MessageStore store_;
  std::deque<std::string> MessageIds_;
  QtDispatcher *dispatcher_;
  QString pendingNotice_;
  bool logHasLine_ = false;

  // components
  QTabWidget *pgcMain;
  QWidget *TabSheet1, *TabSheet2;
  QLabel *Label1, *lblSpamCount;
  QTreeWidget *listMessages;
  QWidget *dxBarDockControl1;
  QTextEdit *memoLogs;
  QToolBar *mainToolbar, *messageToolbar;
  QLabel *dxStatusText, *dxBarStatic1;
  QMenu *menuAccounts, *meuMessagesList, *meuLog, *meuSysTray;
  QAction *Copy1;
  QFileDialog *dlgSaveMail;
  QTimer *objTimer;
  QSystemTrayIcon *sysTray;
  TTrayIcon *trayIcon_ = nullptr;
};

}  // namespace qnf
