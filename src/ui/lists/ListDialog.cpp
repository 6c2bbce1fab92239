#include "ui/lists/ListDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/WidgetNaming.h"
#include "ui/lists/ListBoxEntries.h"

namespace qnf {

ListDialog::ListDialog(const Frame &frame, QWidget *parent) : QDialog(parent) {
  setObjectName(QLatin1String(frame.Name));
  setWindowTitle(frame.Title);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  for (const auto &[name, image] : frame.Pictures) {
    QLabel *picture = Named(new QLabel(this), name);
    picture->setPixmap(ToolIcon(image).pixmap(32, 32));
    pictures_.append(picture);
  }
  message_ = Named(new QLabel(frame.Message, this), frame.MessageName);
  list_ = Named(new QListWidget(this), frame.ListName);

  btnAdd = Named(new QPushButton(QStringLiteral("Add"), this), "btnAdd");
  btnDelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
  ok_ = Named(new QPushButton(QStringLiteral("OK"), this), frame.OkName);
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  connect(btnAdd, &QPushButton::clicked, this, &ListDialog::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &ListDialog::btnDeleteClick);
  connect(ok_, &QPushButton::clicked, this, &ListDialog::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &ListDialog::btnCancelClick);

  LayOut();
}

// The list box has a fixed size and single selection; the dialog's size
// follows its contents.
void ListDialog::LayOut() {
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSortingEnabled(false);
  list_->setFixedSize(300, 200);

  auto *top = new QHBoxLayout;
  for (QLabel *picture : pictures_) top->addWidget(picture, 0, Qt::AlignTop);
  top->addWidget(message_, 1);
  auto *side = new QVBoxLayout;
  side->addWidget(btnAdd);
  side->addWidget(btnDelete);
  side->addStretch(1);
  auto *middle = new QHBoxLayout;
  middle->addWidget(list_);
  middle->addLayout(side);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(btnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ListDialog::LoadList() {
  readable_ = LoadListBox(list_, ListPath());
  if (readable_) return true;
  btnAdd->setEnabled(false);
  btnDelete->setEnabled(false);
  ok_->setEnabled(false);
  return false;
}

void ListDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

void ListDialog::btnAddClick() {
  if (!readable_) return;
  AddTypedEntry(list_, AskEntry());
}

void ListDialog::btnDeleteClick() { DeleteSelectedEntry(list_); }

void ListDialog::btnOKClick() {
  const std::string path = ListPath();
  if (!readable_ || path.empty()) return;
  if (SaveListReported(list_, path)) accept();
}

void ListDialog::btnCancelClick() { reject(); }

}  // namespace qnf
