#pragma once
// The "About Quenfold" box: the program's icon, its name with the version
// read from the program file's own version block, the maker's notice and
// links, and the acknowledgements. Nothing is read back from it.

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qnf {

class LinkLabel;

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  // `programFile`: the program's own file, whose version block is shown
  // (a file without one shows no version).
  explicit TfrmAbout(const std::string &programFile, QWidget *parent = nullptr);

  // The maker's home page and support address the links open.
  static QString HomePage();
  static QString SupportAddress();

  QLabel *icoMain, *lblVersion, *lblNotice, *lblWebsite, *lblSupport;
  LinkLabel *lnkWebsite, *lnkSupport;
  QPlainTextEdit *memoThanks;
  QPushButton *btnOK;

 public slots:
  void btnOKClick();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void FormCreate(const std::string &programFile);

  bool centred_ = false;
};

}  // namespace qnf
