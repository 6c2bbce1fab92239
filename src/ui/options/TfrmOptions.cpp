#include "ui/options/TfrmOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "config/StorableTree.h"
#include "platform/text/DecimalText.h"
#include "ui/common/ConfigText.h"
#include "ui/main/ConfigurationHost.h"
#include "ui/common/DisplayText.h"
#include "ui/common/EditText.h"
#include "ui/options/MailClients.h"
#include "ui/common/Prompter.h"
#include "ui/common/SectionHeading.h"
#include "ui/common/UpDown.h"
#include "ui/common/WidgetNaming.h"

namespace qnf {

namespace {

const QString kOtherClient = QStringLiteral("-- Other --");
const QString kHotmailName = QStringLiteral("Hotmail");
const QString kHotmailPage = QStringLiteral("https://outlook.live.com/mail/");


QCheckBox *NewCheck(const char *name, const QString &caption, bool checked, QWidget *parent) {
  auto *box = Named(new QCheckBox(caption, parent), name);
  box->setChecked(checked);
  return box;
}

// The number field of a row of the Message page.
QLineEdit *NumberEdit(const char *name, QWidget *page) {
  auto *edit = Named(new QLineEdit(page), name);
  edit->setMaximumWidth(60);
  return edit;
}

// "[x] caption [number][arrows] unit": the check box switches the number on.
QHBoxLayout *CheckedNumberRow(QCheckBox *box, QLineEdit *edit, UpDown *arrows, const QString &unit) {
  auto *row = new QHBoxLayout;
  row->addWidget(box);
  row->addWidget(edit);
  row->addWidget(arrows);
  row->addWidget(new QLabel(unit, box->parentWidget()));
  row->addStretch(1);
  return row;
}

// A decimal whole number greater than 0 within 32 bits (no sign, no blanks).
bool PositivePort(const std::string &text) {
  std::int64_t port = 0;
  return ParseDecimal(text, DecimalRule{false, 1, INT32_MAX}, port);
}

QPixmap SideImage() {
  QPixmap pixmap(48, 300);
  QPainter painter(&pixmap);
  QLinearGradient gradient(0, 0, 0, 300);
  gradient.setColorAt(0, QColor(0x1c, 0x3f, 0x94));
  gradient.setColorAt(1, QColor(0x8f, 0xa9, 0xe0));
  painter.fillRect(pixmap.rect(), gradient);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPointSize(14);
  painter.setFont(font);
  painter.translate(32, 280);
  painter.rotate(-90);
  painter.drawText(0, 0, QStringLiteral("Quenfold"));
  return pixmap;
}

}  // namespace

TfrmOptions::TfrmOptions(ConfigurationHost &host, QWidget *parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Options"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  pgcMain = Named(new QTabWidget(this), "pgcMain");
  BuildGeneralPage();
  BuildMessagePage();
  BuildSmtpPage();
  BuildFilteringPage();
  BuildButtons();
  LayOutDialog();
  ConnectControls();
  ApplyEnablingRules();
}

void TfrmOptions::BuildGeneralPage() {
  tab1 = Named(new QWidget, "tab1");
  auto *layout = new QVBoxLayout(tab1);
  layout->addWidget(new SectionHeading(QStringLiteral(" Email Client"), tab1));
  cbxMailClients = Named(new QComboBox(tab1), "cbxMailClients");
  cbxMailClients->setEditable(false);
  cbxMailClients->addItem(kOtherClient);
  layout->addWidget(cbxMailClients);
  auto *row = new QHBoxLayout;
  edtEmailClient = Named(new QLineEdit(tab1), "edtEmailClient");
  edtEmailClient->setReadOnly(true);
  btnBrowse = Named(new QPushButton(QStringLiteral("Browse..."), tab1), "btnBrowse");
  row->addWidget(edtEmailClient, 1);
  row->addWidget(btnBrowse);
  layout->addLayout(row);
  chkRunClientExit = NewCheck("chkRunClientExit",
                              QStringLiteral("Run the email client when exit program"), false, tab1);
  layout->addWidget(chkRunClientExit);
  layout->addWidget(new SectionHeading(QStringLiteral(" Auto Start"), tab1));
  chkStartWithWindows = NewCheck("chkStartWithWindows",
                                 QStringLiteral("Auto start Quenfold with Windows"), false, tab1);
  layout->addWidget(chkStartWithWindows);
  layout->addStretch(1);
  pgcMain->addTab(tab1, QStringLiteral("General"));
}

void TfrmOptions::BuildMessagePage() {
  tab2 = Named(new QWidget, "tab2");
  auto *layout = new QVBoxLayout(tab2);
  layout->addWidget(new SectionHeading(QStringLiteral(" Message Checking"), tab2));
  chkAutoCheck = NewCheck("chkAutoCheck", QStringLiteral("Auto check messages every"), false, tab2);
  edtCheckInterval = NumberEdit("edtCheckInterval", tab2);
  UpDown1 = Named(new UpDown(edtCheckInterval, 1, 999, 1, 10, tab2), "UpDown1");
  layout->addLayout(CheckedNumberRow(chkAutoCheck, edtCheckInterval, UpDown1, QStringLiteral("minutes")));
  chkSizeLimit = NewCheck("chkSizeLimit", QStringLiteral("Don't check message lager than"), true, tab2);
  edtSizeLimit = NumberEdit("edtSizeLimit", tab2);
  UpDown2 = Named(new UpDown(edtSizeLimit, 1, 10000, 10, 100, tab2), "UpDown2");
  layout->addLayout(CheckedNumberRow(chkSizeLimit, edtSizeLimit, UpDown2, QStringLiteral("Kb")));
  layout->addWidget(new SectionHeading(QStringLiteral(" Spam Messages"), tab2));
  chkClearSpamExit = NewCheck("chkClearSpamExit",
                              QStringLiteral("Clear all spam messages when exit program"), false, tab2);
  layout->addWidget(chkClearSpamExit);
  layout->addStretch(1);
  pgcMain->addTab(tab2, QStringLiteral("Message"));
}

void TfrmOptions::BuildSmtpPage() {
  TabSheet3 = Named(new QWidget, "TabSheet3");
  auto *layout = new QVBoxLayout(TabSheet3);
  layout->addWidget(new SectionHeading(QStringLiteral(" Outgoing Mail"), TabSheet3));
  auto *grid = new QGridLayout;
  edtSmtpServer = Named(new QLineEdit(TabSheet3), "edtSmtpServer");
  edtSmtpServerPort = Named(new QLineEdit(QStringLiteral("25"), TabSheet3), "edtSmtpServerPort");
  grid->addWidget(new QLabel(QStringLiteral("SMTP Server:"), TabSheet3), 0, 0);
  grid->addWidget(edtSmtpServer, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Port:"), TabSheet3), 1, 0);
  grid->addWidget(edtSmtpServerPort, 1, 1);
  layout->addLayout(grid);
  chkSmtpAuthentication = NewCheck("chkSmtpAuthentication",
                                   QStringLiteral("Server requires authentication"), false, TabSheet3);
  layout->addWidget(chkSmtpAuthentication);
  pnlSmtpAuthentication = Named(new QWidget(TabSheet3), "pnlSmtpAuthentication");
  auto *panel = new QGridLayout(pnlSmtpAuthentication);
  edtSmtpAccount = Named(new QLineEdit(pnlSmtpAuthentication), "edtSmtpAccount");
  edtSmtpPassword = Named(new QLineEdit(pnlSmtpAuthentication), "edtSmtpPassword");
  edtSmtpPassword->setEchoMode(QLineEdit::Password);
  panel->addWidget(new QLabel(QStringLiteral("Account:"), pnlSmtpAuthentication), 0, 0);
  panel->addWidget(edtSmtpAccount, 0, 1);
  panel->addWidget(new QLabel(QStringLiteral("Password:"), pnlSmtpAuthentication), 1, 0);
  panel->addWidget(edtSmtpPassword, 1, 1);
  layout->addWidget(pnlSmtpAuthentication);
  layout->addStretch(1);
  pgcMain->addTab(TabSheet3, QStringLiteral("SMTP"));
}

void TfrmOptions::BuildFilteringPage() {
  TabSheet1 = Named(new QWidget, "TabSheet1");
  auto *layout = new QVBoxLayout(TabSheet1);
  layout->addWidget(new SectionHeading(QStringLiteral(" Languages"), TabSheet1));
  layout->addWidget(new QLabel(QStringLiteral("Treat mail message in these languages as Spam"), TabSheet1));
  auto *group = new QGroupBox(TabSheet1);
  auto *groupLayout = new QVBoxLayout(group);
  chkFilterChinese = NewCheck("chkFilterChinese", QStringLiteral("Chinese"), true, group);
  chkFilterKorean = NewCheck("chkFilterKorean", QStringLiteral("Korean"), true, group);
  chkFilterJanpanese = NewCheck("chkFilterJanpanese", QStringLiteral("Janpanese"), true, group);
  groupLayout->addWidget(chkFilterChinese);
  groupLayout->addWidget(chkFilterKorean);
  groupLayout->addWidget(chkFilterJanpanese);
  layout->addWidget(group);
  chkFilterAsian = NewCheck("chkFilterAsian",
                            QStringLiteral("Treat mail message in Asian language as Spam"), true, TabSheet1);
  layout->addWidget(chkFilterAsian);
  layout->addStretch(1);
  pgcMain->addTab(TabSheet1, QStringLiteral("Filtering"));
}

void TfrmOptions::BuildButtons() {
  btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  btnOK->setDefault(true);
}

// The side picture left of the pages, OK and Cancel below them.
void TfrmOptions::LayOutDialog() {
  auto *side = new QLabel(this);
  side->setPixmap(SideImage());
  side->setAlignment(Qt::AlignTop);
  auto *top = new QHBoxLayout;
  top->addWidget(side);
  top->addWidget(pgcMain, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto *outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmOptions::ConnectControls() {
  connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmOptions::btnCancelClick);
  connect(btnBrowse, &QPushButton::clicked, this, &TfrmOptions::btnBrowseClick);
  connect(chkAutoCheck, &QCheckBox::toggled, this, &TfrmOptions::chkAutoCheckClick);
  connect(chkSizeLimit, &QCheckBox::toggled, this, &TfrmOptions::chkSizeLimitClick);
  connect(chkSmtpAuthentication, &QCheckBox::toggled, this, &TfrmOptions::chkSmtpAuthenticationClick);
  connect(cbxMailClients, &QComboBox::activated, this, &TfrmOptions::cbxMailClientsChange);
}

void TfrmOptions::ApplyEnablingRules() {
  edtCheckInterval->setEnabled(chkAutoCheck->isChecked());
  edtSizeLimit->setEnabled(chkSizeLimit->isChecked());
  pnlSmtpAuthentication->setEnabled(chkSmtpAuthentication->isChecked());
}

void TfrmOptions::chkAutoCheckClick() { ApplyEnablingRules(); }
void TfrmOptions::chkSizeLimitClick() { ApplyEnablingRules(); }
void TfrmOptions::chkSmtpAuthenticationClick() { ApplyEnablingRules(); }

void TfrmOptions::showEvent(QShowEvent *event) {
  LoadOptions();
  QDialog::showEvent(event);
}

void TfrmOptions::LoadOptions() {
  if (OptionsLoaded_) return;
  OptionsLoaded_ = true;

  for (const MailClient &client : MailClients::Installed())
    cbxMailClients->addItem(client.Name, client.EntryPath);
  cbxMailClients->setCurrentIndex(0);

  // What is not stored keeps its initial value: all of it without OPTIONS,
  // a page without its SMTP_SERVER or FILTER_RULES, the account fields
  // without an ACCOUNT.
  const StoredOptions stored = ReadOptions(host_.Config().ConfigRoot);
  if (stored.HasOptions) {
    const OptionsValues &v = stored.Values;
    SetEditBytes(edtEmailClient, v.EmailClient);
    chkStartWithWindows->setChecked(v.StartWithWindows);
    chkRunClientExit->setChecked(v.RunClientExit);

    // A stored positive number is shown, at the nearest end of the spin
    // range when outside it; anything else leaves the initial value, so
    // OK never writes a value the check timer or the engine cannot read.
    chkAutoCheck->setChecked(v.AutoCheck);
    if (const std::optional<std::int64_t> minutes = v.IntervalMinutes(); minutes && *minutes > 0)
      UpDown1->SetPosition(static_cast<int>(std::min<std::int64_t>(*minutes, INT32_MAX)));
    chkSizeLimit->setChecked(v.SizeLimitOn);
    if (v.SizeLimit > 0) UpDown2->SetPosition(v.SizeLimit);
    chkClearSpamExit->setChecked(v.ClearSpamExit);

    if (stored.HasSmtpServer) {
      SetEditBytes(edtSmtpServer, v.SmtpServer);
      SetEditBytes(edtSmtpServerPort, v.SmtpServerPort);
      if (v.SmtpAuthentication) {
        chkSmtpAuthentication->setChecked(true);
        SetEditBytes(edtSmtpAccount, v.SmtpAccount);
        SetEditBytes(edtSmtpPassword, v.SmtpPassword);
      }
    }
    if (stored.HasFilterRules) {
      chkFilterChinese->setChecked(v.FilterChinese);
      chkFilterKorean->setChecked(v.FilterKorean);
      chkFilterAsian->setChecked(v.FilterAsian);
      chkFilterJanpanese->setChecked(v.FilterJapanese);
    }
  }
  ApplyEnablingRules();
  pgcMain->setCurrentWidget(PageWidget(OpeningPage_));
}

QWidget *TfrmOptions::PageWidget(OptionsPage page) const {
  switch (page) {
    case OptionsPage::Message: return tab2;
    case OptionsPage::Smtp: return TabSheet3;
    case OptionsPage::Filtering: return TabSheet1;
    case OptionsPage::General: break;
  }
  return tab1;
}

OptionsPage TfrmOptions::CurrentPage() const {
  for (OptionsPage page : {OptionsPage::Message, OptionsPage::Smtp, OptionsPage::Filtering})
    if (pgcMain->currentWidget() == PageWidget(page)) return page;
  return OptionsPage::General;
}

void TfrmOptions::cbxMailClientsChange() {
  const QString name = cbxMailClients->currentText();
  if (name == kHotmailName) {
    edtEmailClient->setText(kHotmailPage);
  } else if (name == kOtherClient && cbxMailClients->currentIndex() == 0) {
    edtEmailClient->clear();
  } else if (auto command = MailClients::CommandOf(cbxMailClients->currentData().toString())) {
    edtEmailClient->setText(*command);
  }
}

void TfrmOptions::btnBrowseClick() {
  // The folder of the program chosen last in this run, for every dialog
  // object; the user's home folder before the first choice.
  static QString lastFolder;
  QFileDialog dialog(this, QString(), lastFolder.isEmpty() ? QDir::homePath() : lastFolder);
  dialog.setObjectName(QStringLiteral("dlgSpecifyClient"));
  // Programs here carry no ".exe"; the filter keeps the caption and lets
  // every file through, and only an existing file can be chosen.
  dialog.setNameFilter(QStringLiteral("Program Files (*)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString chosen = dialog.selectedFiles().first();
    lastFolder = QFileInfo(chosen).absolutePath();
    edtEmailClient->setText(chosen);
  }
}

OptionsValues TfrmOptions::Values() const {
  OptionsValues v;
  v.EmailClient = EditBytes(edtEmailClient);
  v.StartWithWindows = chkStartWithWindows->isChecked();
  v.AutoCheck = chkAutoCheck->isChecked();
  // The position, not the edit's text: a text still being typed (empty,
  // below the minimum) is no value to store.
  v.CheckInterval = std::to_string(UpDown1->Position());
  v.SizeLimitOn = chkSizeLimit->isChecked();
  v.SizeLimit = UpDown2->Position();
  v.RunClientExit = chkRunClientExit->isChecked();
  v.ClearSpamExit = chkClearSpamExit->isChecked();
  v.SmtpServer = EditBytes(edtSmtpServer);
  v.SmtpServerPort = EditBytes(edtSmtpServerPort);
  v.SmtpAuthentication = chkSmtpAuthentication->isChecked();
  v.SmtpAccount = EditBytes(edtSmtpAccount);
  v.SmtpPassword = EditBytes(edtSmtpPassword);
  v.FilterChinese = chkFilterChinese->isChecked();
  v.FilterKorean = chkFilterKorean->isChecked();
  v.FilterAsian = chkFilterAsian->isChecked();
  v.FilterJapanese = chkFilterJanpanese->isChecked();
  return v;
}

bool TfrmOptions::RefuseUnstorable(QLineEdit *edit, const std::string &bytes,
                                   const QString &fieldName) {
  if (StorableQuotedValue(bytes)) return false;
  ShowInfo(QStringLiteral("Please remove the double quote or control character from \"%1\".")
               .arg(fieldName));
  for (QWidget *w = edit->parentWidget(); w; w = w->parentWidget()) {
    const int page = pgcMain->indexOf(w);
    if (page >= 0) {
      pgcMain->setCurrentIndex(page);
      break;
    }
  }
  if (edit->isEnabled()) edit->setFocus();
  return true;
}

void TfrmOptions::btnOKClick() {
  OptionsValues values = Values();
  if (!PositivePort(values.SmtpServerPort)) {
    ShowInfo(QStringLiteral("Please enter a positive server port."));
    return;
  }
  if (values.SmtpAuthentication) {
    values.SmtpAccount = TrimBlanks(values.SmtpAccount);
    SetEditBytes(edtSmtpAccount, values.SmtpAccount);
    if (values.SmtpAccount.empty()) {
      ShowInfo(QStringLiteral("Please enter your SMTP server account."));
      return;
    }
  }
  if (RefuseUnstorable(edtEmailClient, values.EmailClient, QStringLiteral("Email Client")) ||
      RefuseUnstorable(edtSmtpServer, values.SmtpServer, QStringLiteral("SMTP Server")))
    return;
  // The password is stored in its protected form, which holds any bytes.
  if (values.SmtpAuthentication && RefuseUnstorable(edtSmtpAccount, values.SmtpAccount, QStringLiteral("Account")))
    return;

  WriteOptions(host_.Config(), values);
  host_.SaveConfigurationReported();
  host_.RefreshFromConfiguration();
  accept();
}

void TfrmOptions::btnCancelClick() { reject(); }

}  // namespace qnf
