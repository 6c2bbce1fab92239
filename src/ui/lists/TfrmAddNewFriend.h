#pragma once
// The input dialog for one friends-list or rejecting-list entry: an e-mail
// address or a domain name. Its caption is set by its opener.

#include "ui/lists/ListInputDialog.h"

namespace qnf {

class TfrmAddNewFriend : public ListInputDialog {
  Q_OBJECT
 public:
  explicit TfrmAddNewFriend(QWidget *parent = nullptr);
};

}  // namespace qnf
