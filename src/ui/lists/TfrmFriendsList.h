#pragma once
// The "Friends List" dialog, which also serves the rejecting list
// (ListKind 1): the list file's entries, Add through the input dialog
// (trimmed, lower case), Delete without a question. The file is read at the
// first show and written whole only on OK; Cancel and the close box drop
// every change.
//
// A list file that exists but cannot be read is reported, and the dialog
// then offers only Cancel, so the unread file is never replaced.

#include <string>

#include "ui/lists/ListDialog.h"

namespace qnf {

class TfrmFriendsList : public ListDialog {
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
  QPushButton *btnExit;

 protected:
  void showEvent(QShowEvent *event) override;
  std::string ListPath() const override { return ListFile; }
  std::string AskEntry() override;

 private:
  void FormShow();

  std::string dataFolder_;
};

}  // namespace qnf
