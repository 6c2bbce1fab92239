#include "ui/accounts/TfrmAccountsList.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "config/EmailAccount.h"
#include "ui/common/Artwork.h"
#include "ui/main/ConfigurationHost.h"
#include "ui/common/DisplayText.h"
#include "ui/common/EditText.h"
#include "ui/common/GridDelegate.h"
#include "ui/common/Prompter.h"
#include "ui/accounts/TfrmNewAccount.h"
#include "ui/common/WidgetNaming.h"

namespace qnf {

namespace {

constexpr int kDescriptionRole = Qt::UserRole;
constexpr int kColumns = 3;
// The width each column opens with; it widens for what it shows.
const int kWidths[kColumns] = {120, 140, 100};
constexpr int kListHeight = 180;


}  // namespace

TfrmAccountsList::TfrmAccountsList(ConfigurationHost &host, MapiProfileLister profiles,
                                   QWidget *parent)
    : QDialog(parent), host_(host), profiles_(std::move(profiles)) {
  setObjectName(QStringLiteral("frmAccountsList"));
  setWindowTitle(QStringLiteral("Existed Accounts"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  imgAccounts = Named(new QLabel(this), "imgAccounts");
  imgAccounts->setPixmap(ProgramIcon().pixmap(32, 32));
  lblHint = Named(new QLabel(QStringLiteral("Double click on an account or select an account and then click 'Edit' \n"
                                            "button to view or edit it."),
                             this),
                  "lblHint");

  listAccounts = Named(new QTreeWidget(this), "listAccounts");
  listAccounts->setColumnCount(3);
  listAccounts->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Email Address"), QStringLiteral("Type")});
  listAccounts->setRootIsDecorated(false);
  listAccounts->setUniformRowHeights(true);
  listAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
  listAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
  listAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listAccounts->setItemDelegate(new GridDelegate(listAccounts));
  {
    // The selection keeps its colour while the list has no focus.
    QPalette palette = listAccounts->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    listAccounts->setPalette(palette);
  }
  listAccounts->header()->setStretchLastSection(false);
  // A double click anywhere in the list, on a row or not, is an Edit.
  listAccounts->viewport()->installEventFilter(this);

  btnAdd = Named(new QPushButton(QStringLiteral("Add"), this), "btnAdd");
  btnEdit = Named(new QPushButton(QStringLiteral("Edit"), this), "btnEdit");
  btnDelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
  btnExit = Named(new QPushButton(QStringLiteral("OK"), this), "btnExit");
  btnExit->setDefault(true);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmAccountsList::btnAddClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmAccountsList::btnEditClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmAccountsList::btnDeleteClick);
  connect(btnExit, &QPushButton::clicked, this, &TfrmAccountsList::btnExitClick);

  auto *top = new QHBoxLayout;
  top->addWidget(imgAccounts, 0, Qt::AlignTop);
  top->addWidget(lblHint, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnAdd);
  buttons->addWidget(btnEdit);
  buttons->addWidget(btnDelete);
  buttons->addStretch(1);
  buttons->addWidget(btnExit);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(listAccounts);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FormCreate();
}

TfrmAccountsList::~TfrmAccountsList() = default;

void TfrmAccountsList::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Only the first show centres the dialog; a later one leaves it where the user moved it.
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

void TfrmAccountsList::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  // The list has its new font already: children take it first.
  if (event->type() == QEvent::FontChange) FitColumns();
}

void TfrmAccountsList::FormCreate() { FillAccountsList(); }

void TfrmAccountsList::FitColumns() {
  QHeaderView *header = listAccounts->header();
  int total = 0;
  for (int column = 0; column < kColumns; ++column) {
    int need = std::max(kWidths[column], header->sectionSizeHint(column));
    for (int row = 0; row < listAccounts->topLevelItemCount(); ++row)
      need = std::max(need, GridDelegate::CellWidth(listAccounts, listAccounts->topLevelItem(row)->text(column)));
    header->resizeSection(column, need);
    total += need;
  }
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, listAccounts->verticalScrollBar());
  int width = total + 2 * listAccounts->frameWidth() + bar;
  // Past the screen's width the list scrolls instead.
  if (const QScreen *shown = screen()) width = std::min(width, shown->availableGeometry().width() * 9 / 10);
  listAccounts->setFixedSize(width, kListHeight);
}

QString TfrmAccountsList::TypeName(std::optional<MailServerType> type) {
  if (!type) return QString();
  switch (*type) {
    case MailServerType::Pop3: return QStringLiteral("POP3");
    case MailServerType::Imap: return QStringLiteral("IMAP");
    case MailServerType::Hotmail: return QStringLiteral("Hotmail/MSN");
    case MailServerType::Mapi: return QStringLiteral("MAPI");
  }
  return QString();
}

// Lookups use these bytes and not the cell's text, which has been converted for display.
std::string TfrmAccountsList::RowDescription(const QTreeWidgetItem *row) {
  const QByteArray bytes = row->data(0, kDescriptionRole).toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TfrmAccountsList::FillAccountsList() {
  listAccounts->clear();
  std::string conversionError;
  for (const EmailAccount &account : ReadEmailAccounts(host_.Config())) {
    const std::string &description = account.Description;
    auto *row = new QTreeWidgetItem;
    row->setText(0, ToDisplay(description));
    row->setData(0, kDescriptionRole, QByteArray(description.data(), static_cast<qsizetype>(description.size())));
    row->setText(1, ToDisplay(account.Address));
    if (account.ServerTypeError.empty())
      row->setText(2, TypeName(account.Type()));
    else if (conversionError.empty())
      conversionError = account.ServerTypeError;
    // An account whose type cannot be read is still listed, and so are the
    // accounts after it, so that each can be deleted here.
    listAccounts->addTopLevelItem(row);
  }
  FitColumns();
  if (!conversionError.empty()) Prompter::ShowError(ToDisplay(conversionError));
}

// Single selection means there is at most one row to take. On false, `description` is left
// unchanged.
bool TfrmAccountsList::SelectedDescription(std::string &description) {
  const QList<QTreeWidgetItem *> selected = listAccounts->selectedItems();
  if (selected.isEmpty()) {
    ShowInfo(QStringLiteral("Please select an account first."));
    return false;
  }
  description = RowDescription(selected.first());
  return true;
}

void TfrmAccountsList::btnAddClick() {
  TfrmNewAccount wizard(host_, profiles_, this);
  wizard.exec();
  // The list shows what the document holds now, a new account included.
  FillAccountsList();
}

void TfrmAccountsList::btnEditClick() {
  std::string description;
  if (!SelectedDescription(description)) return;
  TalqElement *account = FindEmailAccount(host_.Config(), description);
  if (!account) {
    FillAccountsList();
    return;
  }
  const EmailAccount values = ReadEmailAccount(account);
  if (!values.ServerTypeError.empty()) {
    Prompter::ShowError(ToDisplay(values.ServerTypeError));
    return;
  }
  const int type = values.ServerType;

  TfrmNewAccount wizard(host_, profiles_, this);
  wizard.setWindowTitle(QStringLiteral("Editing account '") + ToDisplay(description) + QStringLiteral("'"));
  wizard.EditMode = true;
  wizard.PreviousDescription = description;
  // In this order: the type's port default comes before the stored port.
  SetEditBytes(wizard.edtDescription, values.Description);
  SetEditBytes(wizard.edtEmailAddress, values.Address);
  wizard.cbxServerType->setCurrentIndex(type >= 0 && type < wizard.cbxServerType->count() ? type : -1);
  wizard.UpdateServerTypePanels();
  if (values.HasMapiProfile) {
    const int profile = wizard.cbxProfileName->findData(
        QByteArray(values.MapiProfile.data(), static_cast<qsizetype>(values.MapiProfile.size())));
    if (profile >= 0) wizard.cbxProfileName->setCurrentIndex(profile);
  }
  SetEditBytes(wizard.edtIncomingServer, values.IncomingServer);
  SetEditBytes(wizard.edtServerPort, values.ServerPort);
  SetEditBytes(wizard.edtAccount, values.AccountName);
  SetEditBytes(wizard.edtPassword, values.Password);
  wizard.exec();
  if (!wizard.EditMode) FillAccountsList();
}

void TfrmAccountsList::btnDeleteClick() {
  std::string description;
  if (!SelectedDescription(description)) return;
  if (!AskConfirm(QStringLiteral("Are you sure to delete selected account?"))) return;
  // The list is refilled from the document in memory, so the account disappears from it whatever
  // the save returns.
  ClearEmailAccount(host_.Config(), description);
  host_.SaveConfigurationReported();
  FillAccountsList();
  host_.RefreshFromConfiguration();
}

void TfrmAccountsList::listAccountsDblClick() { btnEditClick(); }

void TfrmAccountsList::btnExitClick() { accept(); }

// The double click is consumed here, so the view does not handle it as well. The edit goes by the
// selection and not by the mouse position, and with nothing selected the usual notice appears.
bool TfrmAccountsList::eventFilter(QObject *watched, QEvent *event) {
  if (watched == listAccounts->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    listAccountsDblClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qnf
