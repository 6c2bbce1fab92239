#include "ui/lists/ListInputDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/common/WidgetNaming.h"

namespace qnf {

ListInputDialog::ListInputDialog(const QString &tips, QWidget *parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  lblTips = new QLabel(tips, this);
  lblTips->setObjectName(QStringLiteral("lblTips"));
  lblTips->setTextFormat(Qt::PlainText);
  edtInputValue = new QLineEdit(this);
  edtInputValue->setObjectName(QStringLiteral("edtInputValue"));
  edtInputValue->setMinimumWidth(320);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Enter acts through the edit alone, so it is never taken twice.
  for (QPushButton *button : {btnOK, btnCancel}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  connect(btnOK, &QPushButton::clicked, this, &ListInputDialog::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &ListInputDialog::btnCancelClick);
  connect(edtInputValue, &QLineEdit::returnPressed, this, &ListInputDialog::edtInputValueKeyPress);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblTips);
  layout->addWidget(edtInputValue);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ListInputDialog::btnOKClick() { accept(); }

void ListInputDialog::btnCancelClick() {
  edtInputValue->clear();
  reject();
}

void ListInputDialog::edtInputValueKeyPress() { btnOKClick(); }

void ListInputDialog::keyPressEvent(QKeyEvent *event) {
  // Escape cancels; the close box alone closes with the text as typed.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    btnCancelClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ListInputDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

}  // namespace qnf
