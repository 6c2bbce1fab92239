#include "ui/lists/TfrmFilters.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "engine/ListFile.h"
#include "ui/common/Artwork.h"
#include "ui/common/DisplayText.h"
#include "ui/lists/ListBoxEntries.h"
#include "ui/lists/ListDialogLayout.h"
#include "ui/lists/TfrmNewFilter.h"
#include "ui/common/WidgetNaming.h"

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

  btnAdd = Named(new QPushButton(QStringLiteral("Add"), this), "btnAdd");
  btnDelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
  btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  connect(btnAdd, &QPushButton::clicked, this, &TfrmFilters::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmFilters::btnDeleteClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmFilters::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmFilters::btnCancelClick);

  LayOutListDialog(this, {{imgFilters}, lblFilterMsg, lsbFilters, btnAdd, btnDelete, btnOK, btnCancel});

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
