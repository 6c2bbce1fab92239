#include "ui/lists/TfrmFriendsList.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/ListFile.h"
#include "ui/common/Artwork.h"
#include "ui/common/ConfigText.h"
#include "ui/common/DisplayText.h"
#include "ui/lists/ListBoxEntries.h"
#include "ui/lists/ListDialogLayout.h"
#include "ui/lists/TfrmAddNewFriend.h"
#include "ui/common/WidgetNaming.h"

namespace qnf {

TfrmFriendsList::TfrmFriendsList(const std::string &dataFolder, QWidget *parent)
    : QDialog(parent), dataFolder_(dataFolder) {
  setObjectName(QStringLiteral("frmFriendsList"));
  setWindowTitle(QStringLiteral("Friends List"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  imgFriends = Named(new QLabel(this), "imgFriends");
  imgFriends->setPixmap(ToolIcon(ToolImage::Friends).pixmap(32, 32));
  imgRejecting = Named(new QLabel(this), "imgRejecting");
  imgRejecting->setPixmap(ToolIcon(ToolImage::Rejecting).pixmap(32, 32));
  imgRejecting->hide();
  lblTypeMsg = Named(new QLabel(QStringLiteral("All mail messages from your friends will never be \n"
                                               "intercepted"),
                                this),
                     "lblTypeMsg");
  listFriends = Named(new QListWidget(this), "listFriends");

  btnAdd = Named(new QPushButton(QStringLiteral("Add"), this), "btnAdd");
  btnDelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
  btnExit = Named(new QPushButton(QStringLiteral("OK"), this), "btnExit");
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  connect(btnAdd, &QPushButton::clicked, this, &TfrmFriendsList::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmFriendsList::btnDeleteClick);
  connect(btnExit, &QPushButton::clicked, this, &TfrmFriendsList::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmFriendsList::btnCancelClick);

  LayOutListDialog(this, {{imgFriends, imgRejecting}, lblTypeMsg, listFriends, btnAdd, btnDelete, btnExit, btnCancel});
}

void TfrmFriendsList::showEvent(QShowEvent *event) {
  FormShow();
  QDialog::showEvent(event);
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

void TfrmFriendsList::FormShow() {
  if (ListLoaded) return;
  ListLoaded = true;
  const bool rejecting = ListKind == 1;
  ListFile = ListFilePath(dataFolder_, rejecting ? kRejectingListFile : kFriendsListFile);
  readable_ = LoadListBox(listFriends, ListFile);
  if (rejecting) {
    setWindowTitle(QStringLiteral("Rejecting List"));
    lblTypeMsg->setText(QStringLiteral("All mail messages from rejecting senders will be\n"
                                       "intercepted"));
    imgFriends->hide();
    imgRejecting->show();
  }
  if (!readable_) {
    btnAdd->setEnabled(false);
    btnDelete->setEnabled(false);
    btnExit->setEnabled(false);
    // After the dialog is up, not from inside its show.
    const std::string path = ListFile;
    QTimer::singleShot(0, this, [path] { ReportUnreadableList(path); });
  }
}

void TfrmFriendsList::btnAddClick() {
  if (!readable_) return;
  QString typed;
  {
    TfrmAddNewFriend input(this);
    input.setWindowTitle(ListKind == 1 ? QStringLiteral("Add a New Rejecting Item")
                                       : QStringLiteral("Add a New Friend"));
    input.exec();
    typed = input.edtInputValue->text();
  }
  AddTypedEntry(listFriends, TrimBlanks(FromDisplay(typed.toLower())));
}

void TfrmFriendsList::btnDeleteClick() { DeleteSelectedEntry(listFriends); }

void TfrmFriendsList::btnOKClick() {
  if (!readable_ || ListFile.empty()) return;
  if (SaveListReported(listFriends, ListFile)) accept();
}

void TfrmFriendsList::btnCancelClick() { reject(); }

}  // namespace qnf
