#include "ui/common/Prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qnf {

namespace {

Prompter::Answerer &CurrentAnswerer() {
  static Prompter::Answerer answerer;
  return answerer;
}

// A box with one "OK" button that answers Enter and Escape alike.
void ShowOkBox(Prompter::Kind kind, QMessageBox::Icon icon, const QString &title, const QString &text) {
  if (CurrentAnswerer()) {
    CurrentAnswerer()(kind, text);
    return;
  }
  QMessageBox box(icon, title, text, QMessageBox::NoButton, QApplication::activeWindow());
  QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

void Prompter::SetAnswerer(Answerer answerer) { CurrentAnswerer() = std::move(answerer); }

void Prompter::ShowInfo(const QString &text) {
  ShowOkBox(Kind::Info, QMessageBox::Information, QStringLiteral("Information"), text);
}

bool Prompter::AskConfirm(const QString &text, QWidget *over) {
  if (CurrentAnswerer()) return CurrentAnswerer()(Kind::Confirm, text);
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                  over ? over : QApplication::activeWindow());
  // Modal to its own window alone, so windows outside it (the tray icon's)
  // still take the mouse while the question waits.
  if (over) box.setWindowModality(Qt::WindowModal);
  QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
  QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

void Prompter::CloseQuestionsOver(QWidget *over) {
  if (!over) return;
  // Only confirmation boxes carry the question icon.
  for (QMessageBox *box : over->findChildren<QMessageBox *>(Qt::FindDirectChildrenOnly))
    if (box->icon() == QMessageBox::Question && box->isVisible()) box->reject();
}

void Prompter::ShowError(const QString &text) {
  ShowOkBox(Kind::Error, QMessageBox::Critical, QStringLiteral("Quenfold"), text);
}

void Prompter::ShowWarning(const QString &text) {
  ShowOkBox(Kind::Warning, QMessageBox::Warning, QStringLiteral("Warning"), text);
}

}  // namespace qnf
