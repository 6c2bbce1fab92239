#pragma once
// The small input dialog through which a list dialog adds one entry. The
// opener reads edtInputValue after the dialog has closed: OK and the Enter
// key keep the typed text, so does the close box; Cancel (and Escape)
// empty it first, so the opener adds nothing.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qnf {

class ListInputDialog : public QDialog {
  Q_OBJECT
 public:
  ListInputDialog(const QString &tips, QWidget *parent);

  QLabel *lblTips;
  QLineEdit *edtInputValue;
  QPushButton *btnOK, *btnCancel;

 public slots:
  void btnOKClick();
  void btnCancelClick();
  void edtInputValueKeyPress();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  bool centred_ = false;
};

}  // namespace qnf
