#include "ui/accounts/TfrmNewAccount.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/EmailAccount.h"
#include "config/StorableTree.h"
#include "platform/text/DecimalText.h"
#include "ui/common/Artwork.h"
#include "ui/common/ConfigText.h"
#include "ui/main/ConfigurationHost.h"
#include "ui/common/DisplayText.h"
#include "ui/common/EditText.h"
#include "ui/common/Prompter.h"
#include "ui/common/WidgetNaming.h"

namespace qnf {

namespace {

// QComboBox stores an item's user data under this role, and `findData` searches it by default. A
// different value here would make `SelectedProfile` read nothing.
constexpr int kProfileRole = Qt::UserRole;
// The index of the page with Finish, counted from 0. It must follow the number of pages added in
// `BuildForm`.
constexpr int kLastPage = 4;


// Word wrap lets a long explanation take several lines instead of widening the wizard.
QLabel *Text(const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// The buddy gets the focus when the user presses the letter marked with & in the text, so the
// input widget has to be created before its caption.
QLabel *Caption(const QString &text, QWidget *buddy, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// A page that asks for one text: what it is for, the field under its
// caption, and an example. Returns the field, named `name`.
QLineEdit *TextFieldPage(QWidget *page, const char *name, const QString &intro, const QString &caption,
                         const QString &example) {
  auto *edit = Named(new QLineEdit(page), name);
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(Text(intro, page));
  layout->addWidget(Caption(caption, edit, page));
  layout->addWidget(edit);
  layout->addWidget(Text(example, page));
  layout->addStretch(1);
  return edit;
}

// A whole number greater than 0 written in decimal digits alone; any
// length, as no upper bound applies.
bool IsPositiveNumber(const std::string &text) {
  std::int64_t value = 0;
  const DecimalRead read = ReadDecimal(text, kDigits, value);
  return read == DecimalRead::OutOfRange || (read == DecimalRead::Number && value > 0);
}

// Qt reports the main key as Return and the one on the number pad as Enter.
bool IsEnterKey(const QKeyEvent *key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

TfrmNewAccount::TfrmNewAccount(ConfigurationHost &host, MapiProfileLister profiles, QWidget *parent)
    : QDialog(parent), host_(host), profiles_(std::move(profiles)) {
  BuildForm();
  // The first page became current when it was added, so this call emits no change signal.
  // `PageShown` is therefore called directly, or the first page would have no title.
  pgcMain->setCurrentIndex(0);
  PageShown(0);
}

TfrmNewAccount::~TfrmNewAccount() = default;

void TfrmNewAccount::BuildForm() {
  setObjectName(QStringLiteral("frmNewAccount"));
  setWindowTitle(QStringLiteral("New Email Account Wizard"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  BuildHeader();
  BuildPages();
  QLayout *buttons = BuildButtons();
  LayOutForm(buttons);
}

void TfrmNewAccount::BuildHeader() {
  pnlHeader = Named(new QFrame(this), "pnlHeader");
  pnlHeader->setAutoFillBackground(true);
  {
    QPalette band = pnlHeader->palette();
    band.setColor(QPalette::Window, band.color(QPalette::Light));
    pnlHeader->setPalette(band);
  }
  lblTitle = Named(new QLabel(pnlHeader), "lblTitle");
  {
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
  }
  imgHeader = Named(new QLabel(pnlHeader), "imgHeader");
  imgHeader->setPixmap(ProgramIcon().pixmap(32, 32));
  auto *header = new QHBoxLayout(pnlHeader);
  header->addWidget(lblTitle);
  header->addStretch(1);
  header->addWidget(imgHeader);
}

void TfrmNewAccount::BuildPages() {
  pgcMain = Named(new QStackedWidget(this), "pgcMain");
  TabSheet1 = Named(new QWidget, "TabSheet1");
  TabSheet2 = Named(new QWidget, "TabSheet2");
  TabSheet3 = Named(new QWidget, "TabSheet3");
  TabSheet4 = Named(new QWidget, "TabSheet4");
  TabSheet5 = Named(new QWidget, "TabSheet5");

  edtDescription = TextFieldPage(
      TabSheet1, "edtDescription",
      QStringLiteral("Please enter description for this account,it will appear in accounts list."),
      QStringLiteral("&Description:"), QStringLiteral("For Example: My email box on hotmail"));
  edtEmailAddress = TextFieldPage(
      TabSheet2, "edtEmailAddress",
      QStringLiteral("Your email address is the address other people use to send e-mail message to you."),
      QStringLiteral("&E-mail address:"), QStringLiteral("For example: someone@example.com"));
  BuildServerPage();
  BuildLogonPage();
  BuildFinishPage();
  for (QWidget *page : {TabSheet1, TabSheet2, TabSheet3, TabSheet4, TabSheet5}) pgcMain->addWidget(page);
  // At least the size the pages were drawn for; wider or taller when a
  // font or the server-type list needs more, so no text is cut.
  pgcMain->setMinimumSize(400, 200);
  connect(pgcMain, &QStackedWidget::currentChanged, this, &TfrmNewAccount::PageShown);

  // Enter in an edit field acts as Next, and only as Next.
  for (QLineEdit *edit : {edtDescription, edtEmailAddress, edtIncomingServer, edtServerPort, edtAccount, edtPassword})
    edit->installEventFilter(this);
}

void TfrmNewAccount::BuildServerPage() {
  cbxServerType = Named(new QComboBox(TabSheet3), "cbxServerType");
  cbxServerType->setEditable(false);
  cbxServerType->addItems({QStringLiteral("POP3"), QStringLiteral("IMAP"), QStringLiteral("Hotmail/MSN"),
                           QStringLiteral("MAPI (e.g. MS Exchange Server)")});
  cbxServerType->setCurrentIndex(Pop3);
  connect(cbxServerType, &QComboBox::activated, this, &TfrmNewAccount::cbxServerTypeChange);
  BuildServerPanel();
  BuildMapiPanel();

  auto *typeRow = new QHBoxLayout;
  typeRow->addWidget(Caption(QStringLiteral("My incoming mail &server is a "), cbxServerType, TabSheet3));
  typeRow->addWidget(cbxServerType);
  typeRow->addWidget(new QLabel(QStringLiteral("Server."), TabSheet3));
  typeRow->addStretch(1);
  // The two panels share one place; at most one of them is visible. The
  // place keeps its size with both hidden (Hotmail/MSN), so the
  // server-type row above it never moves under the pointer that chose.
  for (QWidget *panel : {pnlServerInfo, pnlMAPIInfo}) {
    QSizePolicy policy = panel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    panel->setSizePolicy(policy);
  }
  auto *panels = new QGridLayout;
  panels->addWidget(pnlServerInfo, 0, 0);
  panels->addWidget(pnlMAPIInfo, 0, 0);
  auto *layout = new QVBoxLayout(TabSheet3);
  layout->addLayout(typeRow);
  layout->addLayout(panels, 1);
}

// The incoming server and its port, for POP3 and IMAP.
void TfrmNewAccount::BuildServerPanel() {
  pnlServerInfo = Named(new QWidget(TabSheet3), "pnlServerInfo");
  edtIncomingServer = Named(new QLineEdit(pnlServerInfo), "edtIncomingServer");
  edtServerPort = Named(new QLineEdit(QStringLiteral("110"), pnlServerInfo), "edtServerPort");
  auto *server = new QVBoxLayout(pnlServerInfo);
  server->setContentsMargins(0, 0, 0, 0);
  server->addWidget(Caption(QStringLiteral("&Incoming mail (POP3,IMAP) server:"), edtIncomingServer, pnlServerInfo));
  server->addWidget(edtIncomingServer);
  server->addWidget(Caption(QStringLiteral("&Port number:"), edtServerPort, pnlServerInfo));
  server->addWidget(edtServerPort);
  server->addStretch(1);
}

// The profile, for MAPI; hidden until that type is chosen.
void TfrmNewAccount::BuildMapiPanel() {
  pnlMAPIInfo = Named(new QWidget(TabSheet3), "pnlMAPIInfo");
  cbxProfileName = Named(new QComboBox(pnlMAPIInfo), "cbxProfileName");
  cbxProfileName->setEditable(false);
  auto *mapi = new QVBoxLayout(pnlMAPIInfo);
  mapi->setContentsMargins(0, 0, 0, 0);
  mapi->addWidget(Caption(QStringLiteral("Profile:"), cbxProfileName, pnlMAPIInfo));
  mapi->addWidget(cbxProfileName);
  mapi->addStretch(1);
  pnlMAPIInfo->hide();
}

void TfrmNewAccount::BuildLogonPage() {
  lblAccount = new QLabel(QStringLiteral("&Account name:"), TabSheet4);
  lblAccount->setObjectName(QStringLiteral("lblAccount"));
  edtAccount = Named(new QLineEdit(TabSheet4), "edtAccount");
  lblAccount->setBuddy(edtAccount);
  edtPassword = Named(new QLineEdit(TabSheet4), "edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  auto *layout = new QVBoxLayout(TabSheet4);
  layout->addWidget(Text(QStringLiteral("Type the account name and password your internet service provider has given you."),
                         TabSheet4));
  layout->addWidget(lblAccount);
  layout->addWidget(edtAccount);
  layout->addWidget(Caption(QStringLiteral("&Password:"), edtPassword, TabSheet4));
  layout->addWidget(edtPassword);
  layout->addStretch(1);
}

void TfrmNewAccount::BuildFinishPage() {
  auto *layout = new QVBoxLayout(TabSheet5);
  layout->addWidget(Text(QStringLiteral("You have successfully entered all of the information required to setup your account.\n"
                                        "\n"
                                        "To save these settings, click Finish."),
                         TabSheet5));
  layout->addStretch(1);
}

// btnFinish stands in btnNext's place, one of them shown. Returns the row
// that holds the buttons.
QLayout *TfrmNewAccount::BuildButtons() {
  btnBack = Named(new QPushButton(QStringLiteral("< Back"), this), "btnBack");
  btnNext = Named(new QPushButton(QStringLiteral("Next >"), this), "btnNext");
  btnFinish = Named(new QPushButton(QStringLiteral("Finish"), this), "btnFinish");
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  connect(btnBack, &QPushButton::clicked, this, &TfrmNewAccount::btnBackClick);
  connect(btnNext, &QPushButton::clicked, this, &TfrmNewAccount::btnNextClick);
  connect(btnFinish, &QPushButton::clicked, this, &TfrmNewAccount::btnFinishClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmNewAccount::btnCancelClick);
  // Enter is handled by keyPressEvent alone: no button takes the default
  // role when it gets the focus, and none is picked when the dialog shows.
  for (QPushButton *button : {btnBack, btnNext, btnFinish, btnCancel}) button->setAutoDefault(false);
  btnFinish->hide();
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnFinish);
  buttons->addSpacing(12);
  buttons->addWidget(btnCancel);
  return buttons;
}

// The header band on top; below it the pages, a rule and the buttons.
void TfrmNewAccount::LayOutForm(QLayout *buttons) {
  auto *frame = new QFrame(this);
  frame->setFrameShape(QFrame::HLine);
  frame->setFrameShadow(QFrame::Sunken);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(pnlHeader);
  auto *body = new QVBoxLayout;
  body->setContentsMargins(8, 0, 8, 0);
  body->addWidget(pgcMain);
  body->addWidget(frame);
  body->addLayout(buttons);
  layout->addLayout(body);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmNewAccount::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Showing the window clears what the first page's focus set.
  setAttribute(Qt::WA_KeyboardFocusChange);
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

int TfrmNewAccount::CurrentPage() const { return pgcMain->currentIndex(); }

// ------------------------------------------------------------ pages

void TfrmNewAccount::PageShown(int page) {
  // Runs on each page change, whether by Next, by Back or by a refused Finish, so a page's setup
  // must be repeatable. An index without a page, such as -1, is ignored.
  switch (page) {
    case 0: TabSheet1Show(); break;
    case 1: TabSheet2Show(); break;
    case 2: TabSheet3Show(); break;
    case 3: TabSheet4Show(); break;
    case 4: TabSheet5Show(); break;
    default: break;
  }
}

// Reverses the button changes of `TabSheet5Show`. The pages before the last call it each time they
// appear, since the user may have come back from there.
void TfrmNewAccount::ShowNextButton() {
  // Every page but the last goes on with Next; Finish is reached only
  // through every page's checks, so a page shown again (after a refused
  // Finish, or by Back) cannot save what it has not checked.
  btnFinish->setDefault(false);
  btnFinish->hide();
  btnNext->show();
}

void TfrmNewAccount::FocusPageControl(QWidget *control) {
  // A page is filled from the keyboard, so its control shows the focus
  // mark also when the wizard was opened or the page reached with the
  // mouse; styles draw the mark only once the window has seen keyboard
  // navigation.
  setAttribute(Qt::WA_KeyboardFocusChange);
  control->setFocus();
}

void TfrmNewAccount::TabSheet1Show() {
  lblTitle->setText(QStringLiteral("Description"));
  btnBack->setEnabled(false);
  ShowNextButton();
  FocusPageControl(edtDescription);
}

void TfrmNewAccount::TabSheet2Show() {
  lblTitle->setText(QStringLiteral("Internet E-mail Address"));
  btnBack->setEnabled(true);
  ShowNextButton();
  FocusPageControl(edtEmailAddress);
}

void TfrmNewAccount::TabSheet3Show() {
  lblTitle->setText(QStringLiteral("E-mail Server Names"));
  btnBack->setEnabled(true);
  ShowNextButton();
  ShowServerTypePanel();
  FocusPageControl(cbxServerType);
}

void TfrmNewAccount::TabSheet4Show() {
  lblTitle->setText(QStringLiteral("Internet Mail Logon"));
  btnBack->setEnabled(true);
  const bool mapi = cbxServerType->currentIndex() == Mapi;
  lblAccount->setEnabled(!mapi);
  edtAccount->setEnabled(!mapi);
  ShowNextButton();
  FocusPageControl(mapi ? edtPassword : edtAccount);
}

void TfrmNewAccount::TabSheet5Show() {
  btnBack->setEnabled(true);
  btnNext->hide();
  btnFinish->show();
  btnFinish->setDefault(true);
  FocusPageControl(btnFinish);
}

// ------------------------------------------------------------ server type

void TfrmNewAccount::cbxServerTypeChange() { UpdateServerTypePanels(); }

// Hotmail/MSN needs neither panel, so both are hidden for it. With nothing selected the panels
// stay as they are.
void TfrmNewAccount::ShowServerTypePanel() {
  const int type = cbxServerType->currentIndex();
  if (type < 0) return;
  pnlServerInfo->setVisible(type == Pop3 || type == Imap);
  pnlMAPIInfo->setVisible(type == Mapi);
}

// Applies a change of type: it swaps the panels, resets the port and, for MAPI, loads the
// profiles. A port of 995 becomes 143 when IMAP is chosen, so a caller with a stored port must set
// it after this call. The other two types leave the port alone.
void TfrmNewAccount::UpdateServerTypePanels() {
  const int type = cbxServerType->currentIndex();
  if (type < 0) return;
  ShowServerTypePanel();
  if (type == Pop3) edtServerPort->setText(QStringLiteral("110"));
  if (type == Imap) edtServerPort->setText(QStringLiteral("143"));
  // The names are fetched only when MAPI is first needed, so the other types never run the lister.
  if (type == Mapi && cbxProfileName->count() == 0 && !ProfilesListed) {
    // Read once: a list that stays empty keeps MAPI unusable until the
    // wizard is opened anew.
    ProfilesListed = true;
    // The result is not needed, as an empty box already says that no profile can be used;
    // `ValidatePage` tests for that.
    ListMapiProfiles();
    if (cbxProfileName->count() > 0) cbxProfileName->setCurrentIndex(0);
  }
}

bool TfrmNewAccount::ListMapiProfiles() {
  if (!profiles_) return false;
  std::vector<std::string> names;
  if (!profiles_(names)) return false;
  for (const std::string &name : names) {
    // A name the configuration cannot hold would not log on as stored.
    if (name.empty() || !StorableQuotedValue(name)) continue;
    cbxProfileName->addItem(ToDisplay(name),
                            QByteArray(name.data(), static_cast<qsizetype>(name.size())));
  }
  return true;
}

// With no current entry the data is an invalid QVariant, which turns into an empty string.
std::string TfrmNewAccount::SelectedProfile() const {
  const QByteArray bytes = cbxProfileName->currentData(kProfileRole).toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// ------------------------------------------------------------ checks

std::string TfrmNewAccount::TrimField(QLineEdit *edit) {
  const std::string text = EditBytes(edit);
  const std::string trimmed = TrimBlanks(text);
  if (trimmed != text) SetEditBytes(edit, trimmed);
  return trimmed;
}

bool TfrmNewAccount::RefuseUnstorable(QLineEdit *edit, const QString &fieldName) {
  if (StorableQuotedValue(EditBytes(edit))) return false;
  ShowInfo(QStringLiteral("Please remove the double quote or control character from \"%1\".").arg(fieldName));
  if (edit->isEnabled() && edit->isVisibleTo(this)) edit->setFocus();
  return true;
}

// Returns whether the wizard may leave the page. The checks stop at the first failure, so one
// attempt gives one message. Required fields are tested before the characters in them.
bool TfrmNewAccount::ValidatePage(int page) {
  switch (page) {
    case 0:
      if (TrimField(edtDescription).empty()) {
        ShowInfo(QStringLiteral("Please enter a valid description."));
        return false;
      }
      return !RefuseUnstorable(edtDescription, QStringLiteral("Description"));
    case 1: {
      const std::string address = TrimField(edtEmailAddress);
      // Only the presence of both characters is tested, not their order, so "first.last@host"
      // passes.
      if (address.empty() || address.find('@') == std::string::npos ||
          address.find('.') == std::string::npos) {
        ShowInfo(QStringLiteral("Please enter a valid email address."));
        return false;
      }
      return !RefuseUnstorable(edtEmailAddress, QStringLiteral("E-mail address"));
    }
    case 2: {
      const int type = cbxServerType->currentIndex();
      // Hotmail/MSN matches neither branch and goes straight to the character checks.
      if (type == Pop3 || type == Imap) {
        if (TrimField(edtIncomingServer).empty()) {
          ShowInfo(QStringLiteral("Please enter a valid mail incoming server."));
          return false;
        }
        // The port is checked as typed, without trimming, so a blank beside the digits is refused
        // too.
        if (!IsPositiveNumber(EditBytes(edtServerPort))) {
          ShowInfo(QStringLiteral("Please enter a positive server port."));
          return false;
        }
      } else if (type == Mapi && cbxProfileName->currentIndex() < 0) {
        ShowInfo(QStringLiteral("Unable to find any installed MAPI mail client,MAPI disabled."));
        return false;
      }
      // Both fields are written for every type, also while they are hidden.
      return !RefuseUnstorable(edtIncomingServer, QStringLiteral("Incoming mail (POP3,IMAP) server")) &&
             !RefuseUnstorable(edtServerPort, QStringLiteral("Port number"));
    }
    case 3: {
      // Both fields are trimmed before either is checked, so an early return does not leave the
      // second one untrimmed.
      const std::string account = TrimField(edtAccount);
      const std::string password = TrimField(edtPassword);
      // The name is optional for MAPI, whose field is disabled on this page. The password is
      // required for every type.
      if (cbxServerType->currentIndex() != Mapi && account.empty()) {
        ShowInfo(QStringLiteral("Please enter your account name."));
        return false;
      }
      if (password.empty()) {
        ShowInfo(QStringLiteral("Please enter your account password."));
        return false;
      }
      // The password is stored in its protected form, which holds any bytes.
      return !RefuseUnstorable(edtAccount, QStringLiteral("Account name"));
    }
    // The last page has no input of its own to check.
    default:
      return true;
  }
}

// ------------------------------------------------------------ buttons

void TfrmNewAccount::btnNextClick() {
  const int page = CurrentPage();
  if (page >= kLastPage) return;
  if (!ValidatePage(page)) return;
  // The index change triggers `PageShown`, which sets up the next page.
  pgcMain->setCurrentIndex(page + 1);
}

// Going back checks nothing, so a half-filled page can be left this way. Next will check it again
// before the user gets past it.
void TfrmNewAccount::btnBackClick() {
  const int page = CurrentPage();
  if (page > 0) pgcMain->setCurrentIndex(page - 1);
}

void TfrmNewAccount::btnFinishClick() {
  // Only the last page finishes: it is reached through every page's checks.
  if (CurrentPage() != kLastPage) return;
  Configuration &config = host_.Config();
  const std::string description = EditBytes(edtDescription);
  if (!(EditMode && description == PreviousDescription) &&
      FindEmailAccount(config, description)) {
    ShowInfo(QStringLiteral("The description has existed."));
    pgcMain->setCurrentIndex(0);
    return;
  }

  const bool wasEditing = EditMode;
  EmailAccount account;
  account.Description = description;
  account.Address = EditBytes(edtEmailAddress);
  account.ServerType = cbxServerType->currentIndex();
  account.IncomingServer = EditBytes(edtIncomingServer);
  account.AccountName = EditBytes(edtAccount);
  account.Password = EditBytes(edtPassword);
  account.ServerPort = EditBytes(edtServerPort);
  account.HasMapiProfile = cbxProfileName->count() > 0;
  if (account.HasMapiProfile) account.MapiProfile = SelectedProfile();
  PutEmailAccount(config, account, wasEditing ? &PreviousDescription : nullptr);
  EditMode = false;

  // A failed save has been shown; the account stays in this run's
  // document for the next save, and no success is claimed.
  const bool saved = host_.SaveConfigurationReported();
  host_.RefreshFromConfiguration();
  if (saved) {
    if (wasEditing)
      ShowInfo(QStringLiteral("Account updated."));
    else
      ShowInfo(QStringLiteral("New account ") + ToDisplay(description) + QStringLiteral(" saved."));
  }
  accept();
}

// Escape comes here too, so both ways out ask first. Answering no leaves the wizard open with its
// fields as they were.
void TfrmNewAccount::btnCancelClick() {
  if (AskConfirm(QStringLiteral("Are you sure to exit the wizard?"))) reject();
}

// ------------------------------------------------------------ keys

bool TfrmNewAccount::eventFilter(QObject *watched, QEvent *event) {
  // The type is tested first because the cast is valid only for a key event. Only the edit fields
  // have this filter, so Enter elsewhere goes to `keyPressEvent`.
  if (event->type() == QEvent::KeyPress && IsEnterKey(static_cast<QKeyEvent *>(event))) {
    // Taken here, before the edit passes the key on to the dialog's
    // default-button handling, so one Enter is one Next.
    btnNextClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmNewAccount::keyPressEvent(QKeyEvent *event) {
  if (IsEnterKey(event)) {
    // Enter presses a focused button, else Finish where it is the default
    // button (the last page); elsewhere it does nothing.
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    if (focused && focused->isEnabled() && !focused->isHidden())
      focused->click();
    else if (!btnFinish->isHidden() && btnFinish->isEnabled() && btnFinish->isDefault())
      btnFinishClick();
    // The key is accepted even if nothing was pressed, so that it goes no further.
    event->accept();
    return;
  }
  // QDialog would reject at once on Escape; taking the key here puts the question first.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    btnCancelClick();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace qnf
