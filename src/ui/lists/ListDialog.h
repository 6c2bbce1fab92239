#pragma once
// The frame the list dialogs share: pictures and a message on top, the
// list box with Add and Delete beside it, OK and Cancel below. Add asks for
// one entry through the dialog's input dialog, Delete removes the selected
// one without a question; the list file is written whole only on OK, and
// Cancel and the close box drop every change. A list file that exists but
// cannot be read leaves only Cancel enabled, so the unread file is never
// replaced.
//
// Interface thread only. A dialog names its controls and says where its
// file lies and how a typed entry is kept; the frame does the rest.

#include <QDialog>
#include <QList>
#include <string>
#include <utility>
#include <vector>

#include "ui/common/Artwork.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace qnf {

class ListDialog : public QDialog {
  Q_OBJECT
 public:
  // The buttons that carry the same names in every list dialog.
  QPushButton *btnAdd, *btnDelete, *btnCancel;

 public slots:
  void btnAddClick();
  void btnDeleteClick();
  // Writes the list and closes; stays open after the error box when the
  // file cannot be written, and does nothing while the file is unknown or
  // could not be read.
  void btnOKClick();
  void btnCancelClick();

 protected:
  // The names and texts of one list dialog.
  struct Frame {
    const char *Name;
    QString Title;
    std::vector<std::pair<const char *, ToolImage>> Pictures;  // left of the message, in order
    const char *MessageName;
    QString Message;
    const char *ListName;
    const char *OkName;
  };
  ListDialog(const Frame &frame, QWidget *parent);

  // The list file's full path; "" while it is not known yet.
  virtual std::string ListPath() const = 0;
  // Asks for one entry through the input dialog; gives it as the list
  // keeps it ("" adds nothing).
  virtual std::string AskEntry() = 0;

  // Fills the list box from the list file. When the file exists but cannot
  // be read, leaves only Cancel enabled and returns false; the dialog
  // reports it.
  bool LoadList();

  // Centres the dialog on its first show.
  void showEvent(QShowEvent *event) override;

  QLabel *Picture(int index) const { return pictures_.at(index); }
  QLabel *MessageLabel() const { return message_; }
  QListWidget *List() const { return list_; }
  QPushButton *OkButton() const { return ok_; }

 private:
  void LayOut();

  QList<QLabel *> pictures_;
  QLabel *message_;
  QListWidget *list_;
  QPushButton *ok_;
  bool readable_ = true;
  bool centred_ = false;
};

}  // namespace qnf
