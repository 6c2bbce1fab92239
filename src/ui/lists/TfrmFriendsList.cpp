#include "ui/lists/TfrmFriendsList.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "engine/ListFile.h"
#include "ui/common/ConfigText.h"
#include "ui/common/DisplayText.h"
#include "ui/lists/ListBoxEntries.h"
#include "ui/lists/TfrmAddNewFriend.h"

namespace qnf {

TfrmFriendsList::TfrmFriendsList(const std::string &dataFolder, QWidget *parent)
    : ListDialog({"frmFriendsList",
                  QStringLiteral("Friends List"),
                  {{"imgFriends", ToolImage::Friends}, {"imgRejecting", ToolImage::Rejecting}},
                  "lblTypeMsg",
                  QStringLiteral("All mail messages from your friends will never be \n"
                                 "intercepted"),
                  "listFriends",
                  "btnExit"},
                 parent),
      imgFriends(Picture(0)),
      imgRejecting(Picture(1)),
      lblTypeMsg(MessageLabel()),
      listFriends(List()),
      btnExit(OkButton()),
      dataFolder_(dataFolder) {
  imgRejecting->hide();
}

void TfrmFriendsList::showEvent(QShowEvent *event) {
  FormShow();
  ListDialog::showEvent(event);
}

void TfrmFriendsList::FormShow() {
  if (ListLoaded) return;
  ListLoaded = true;
  const bool rejecting = ListKind == 1;
  ListFile = ListFilePath(dataFolder_, rejecting ? kRejectingListFile : kFriendsListFile);
  const bool readable = LoadList();
  if (rejecting) {
    setWindowTitle(QStringLiteral("Rejecting List"));
    lblTypeMsg->setText(QStringLiteral("All mail messages from rejecting senders will be\n"
                                       "intercepted"));
    imgFriends->hide();
    imgRejecting->show();
  }
  if (!readable) {
    // After the dialog is up, not from inside its show.
    const std::string path = ListFile;
    QTimer::singleShot(0, this, [path] { ReportUnreadableList(path); });
  }
}

std::string TfrmFriendsList::AskEntry() {
  QString typed;
  {
    TfrmAddNewFriend input(this);
    input.setWindowTitle(ListKind == 1 ? QStringLiteral("Add a New Rejecting Item")
                                       : QStringLiteral("Add a New Friend"));
    input.exec();
    typed = input.edtInputValue->text();
  }
  return TrimBlanks(FromDisplay(typed.toLower()));
}

}  // namespace qnf
