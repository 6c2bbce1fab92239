#include "ui/Prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qnf {
namespace {

Prompter::Answerer &CurrentAnswerer() {
  static Prompter::Answerer answerer;
  return answerer;
}

}  // namespace

void Prompter::SetAnswerer(Answerer answerer) { CurrentAnswerer() = std::move(answerer); }

void Prompter::ShowInfo(const QString &text) {
  if (CurrentAnswerer()) {
    CurrentAnswerer()(Kind::Info, text);
    return;
  }
  QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text,
                  QMessageBox::NoButton, QApplication::activeWindow());
  QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

bool Prompter::AskConfirm(const QString &text) {
  if (CurrentAnswerer()) return CurrentAnswerer()(Kind::Confirm, text);
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                  QApplication::activeWindow());
  QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
  QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

void Prompter::ShowError(const QString &text) {
  if (CurrentAnswerer()) {
    CurrentAnswerer()(Kind::Error, text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Quenfold"), text, QMessageBox::NoButton,
                  QApplication::activeWindow());
  QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace qnf
