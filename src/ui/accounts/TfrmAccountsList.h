#pragma once
// The "Existed Accounts" dialog: every configured account with its address
// and type. Add and Edit go through the account wizard; Delete clears the
// account after a confirmation and saves at once.
//
// Interface thread only. Rows hold their account's DESCRIPTION bytes as
// item data; an account is found by them, never by position.

#include <QDialog>
#include <optional>
#include <string>

#include "config/EmailAccount.h"
#include "ui/accounts/MapiProfiles.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qnf {

class ConfigurationHost;

class TfrmAccountsList : public QDialog {
  Q_OBJECT
 public:
  // `profiles` goes to every wizard this dialog opens.
  TfrmAccountsList(ConfigurationHost &host, MapiProfileLister profiles, QWidget *parent = nullptr);
  ~TfrmAccountsList() override;

  // Lists the accounts anew, in document order; the selection is lost.
  // The columns then fit what they show (see FitColumns).
  void FillAccountsList();

  // The text of the "Type" column for an account's type (empty for none).
  static QString TypeName(std::optional<MailServerType> type);

  // The DESCRIPTION bytes of a row.
  static std::string RowDescription(const QTreeWidgetItem *row);

  QLabel *imgAccounts, *lblHint;
  QTreeWidget *listAccounts;
  QPushButton *btnAdd, *btnEdit, *btnDelete, *btnExit;

 public slots:
  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  void listAccountsDblClick();
  void btnExitClick();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  void FormCreate();
  // Sizes each column to its header and its widest cell in the list's font,
  // never below its opening width, and the list to show them all, room for
  // the vertical scroll bar kept, as far as the screen allows.
  void FitColumns();
  // The selected row's description, or false after the notice.
  bool SelectedDescription(std::string &description);

  ConfigurationHost &host_;
  MapiProfileLister profiles_;
  bool centred_ = false;
};

}  // namespace qnf
