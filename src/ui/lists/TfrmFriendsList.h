#pragma once
// The "Friends List" dialog, which also serves the rejecting list
// (ListKind 1): the list file's entries, Add through the input dialog
// (trimmed, lower case), Delete without a question. The file is read at the
// first show and written whole only on OK; Cancel and the close box drop
// every change.
//
// A list file that exists but cannot be read is reported, and the dialog
// then offers only Cancel, so the unread file is never replaced.

#include <QDialog>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace qnf {

class TfrmFriendsList : public QDialog {
  Q_OBJECT
 public:
  // The list file lies in `dataFolder`.
  explicit TfrmFriendsList(const std::string &dataFolder, QWidget *parent = nullptr);

  // 0 friends, 1 rejecting; set before the dialog is shown.
  int ListKind = 0;
  // Full path of the list file; set on the first show.
  std::string ListFile;
  bool ListLoaded = false;

  QLabel *imgFriends, *imgRejecting, *lblTypeMsg;
  QListWidget *listFriends;
  QPushButton *btnAdd, *btnDelete, *btnExit, *btnCancel;

 public slots:
  void btnAddClick();
  void btnDeleteClick();
  // Writes the list and closes; stays open after the error box when the
  // file cannot be written.
  void btnOKClick();
  void btnCancelClick();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void FormShow();

  std::string dataFolder_;
  bool readable_ = true;
  bool centred_ = false;
};

}  // namespace qnf
