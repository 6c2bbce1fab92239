#include "ui/WarningBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qnf {

namespace {
WarningBox::Answerer &CurrentAnswerer() {
  static WarningBox::Answerer answerer;
  return answerer;
}
}  // namespace

void WarningBox::SetAnswerer(Answerer answerer) { CurrentAnswerer() = std::move(answerer); }

void WarningBox::Show(const QString &text) {
  if (CurrentAnswerer()) {
    CurrentAnswerer()(text);
    return;
  }
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::NoButton,
                  QApplication::activeWindow());
  QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace qnf
