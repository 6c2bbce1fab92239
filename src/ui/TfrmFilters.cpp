#include "ui/TfrmFilters.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "engine/ListFile.h"
#include "ui/Artwork.h"
#include "ui/DisplayText.h"
#include "ui/ListBoxEntries.h"
#include "ui/TfrmNewFilter.h"
#include "ui/WidgetNaming.h"

namespace qnf {
TfrmFilters::TfrmFilters(const std::string &dataFolder, QWidget *parent)
    : QDialog(parent), listFile_(ListFilePath(dataFolder, kFiltersListFile)) {
  setObjectName(QStringLiteral("frmFilters"));
  setWindowTitle(QStringLiteral("Custom Filters"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  imgFilters = Named(new QLabel(this), "imgFilters");
  imgFilters->setPixmap(ToolIcon(ToolImage::Filters).pixmap(32, 32));
  lblFilterMsg = Named(new QLabel(QStringLiteral("Mail messages which includes following words \n"
                                                 "or phrases will be intercepted."),
                                  this),
                       "lblFilterMsg");
  lsbFilters = Named(new QListWidget(this), "lsbFilters");
  lsbFilters->setSelectionMode(QAbstractItemView::SingleSelection);
  lsbFilters->setSortingEnabled(false);
  lsbFilters->setFixedSize(300, 200);

  btnAdd = Named(new QPushButton(QStringLiteral("Add"), this), "btnAdd");
  btnDelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
  btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  connect(btnAdd, &QPushButton::clicked, this, &TfrmFilters::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmFilters::btnDeleteClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmFilters::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmFilters::btnCancelClick);

  auto *top = new QHBoxLayout;
  top->addWidget(imgFilters, 0, Qt::AlignTop);
  top->addWidget(lblFilterMsg, 1);
  auto *side = new QVBoxLayout;
  side->addWidget(btnAdd);
  side->addWidget(btnDelete);
  side->addStretch(1);
  auto *middle = new QHBoxLayout;
  middle->addWidget(lsbFilters);
  middle->addLayout(side);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FormCreate();
}

void TfrmFilters::FormCreate() {
  readable_ = LoadListBox(lsbFilters, listFile_);
  if (readable_) return;
  btnAdd->setEnabled(false);
  btnDelete->setEnabled(false);
  btnOK->setEnabled(false);
  ReportUnreadableList(listFile_);
}

void TfrmFilters::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

void TfrmFilters::btnAddClick() {
  if (!readable_) return;
  QString typed;
  {
    TfrmNewFilter input(this);
    input.exec();
    typed = input.edtInputValue->text();
  }
  AddTypedEntry(lsbFilters, FromDisplay(typed));
}

void TfrmFilters::btnDeleteClick() { DeleteSelectedEntry(lsbFilters); }

void TfrmFilters::btnOKClick() {
  if (!readable_) return;
  if (SaveListReported(lsbFilters, listFile_)) accept();
}

void TfrmFilters::btnCancelClick() { reject(); }

}  // namespace qnf
