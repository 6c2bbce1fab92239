#pragma once
// The layout the list dialogs share: pictures and their message on top, the
// list box with Add and Delete beside it, OK and Cancel below.

#include <QList>

class QDialog;
class QLabel;
class QListWidget;
class QPushButton;

namespace qnf {

struct ListDialogParts {
  QList<QLabel *> Pictures;  // shown left of the message, in order
  QLabel *Message = nullptr;
  QListWidget *List = nullptr;
  QPushButton *Add = nullptr;
  QPushButton *Delete = nullptr;
  QPushButton *Ok = nullptr;
  QPushButton *Cancel = nullptr;
};

// Gives the list box its fixed size and single selection, and lays the
// parts out on `dialog`, whose size then follows its contents.
void LayOutListDialog(QDialog *dialog, const ListDialogParts &parts);

}  // namespace qnf
