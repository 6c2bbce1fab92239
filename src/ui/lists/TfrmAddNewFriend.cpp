#include "ui/lists/TfrmAddNewFriend.h"

namespace qnf {

TfrmAddNewFriend::TfrmAddNewFriend(QWidget *parent)
    : ListInputDialog(QStringLiteral("Please enter a single email address or a domain name.\n"
                                     "\n"
                                     "Example (Email Address) : someone@example.com\n"
                                     "Example (Domain Name) : example.com"),
                      parent) {
  setObjectName(QStringLiteral("frmAddNewFriend"));
}

}  // namespace qnf
