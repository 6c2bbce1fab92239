#pragma once
// The "New Email Account Wizard": five pages shown one at a time, where
// Next checks the page in view and Finish writes one EMAIL_ACCOUNT element,
// saves the configuration and refreshes the main window. It opens empty
// (new mode) or, prepared by the accounts list, filled in (edit mode).
//
// Interface thread only. The wizard changes the configuration document
// only inside btnFinishClick.

#include <QDialog>
#include <string>

#include "config/EmailAccount.h"
#include "ui/accounts/MapiProfiles.h"

class QComboBox;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace qnf {

class ConfigurationHost;

class TfrmNewAccount : public QDialog {
  Q_OBJECT
 public:
  // Server types: the positions of cbxServerType's items, which are the
  // numbers SERVER_TYPE stores.
  enum ServerType {
    Pop3 = static_cast<int>(MailServerType::Pop3),
    Imap = static_cast<int>(MailServerType::Imap),
    Hotmail = static_cast<int>(MailServerType::Hotmail),
    Mapi = static_cast<int>(MailServerType::Mapi),
  };

  // `profiles` is asked for the MAPI profile names at most once.
  TfrmNewAccount(ConfigurationHost &host, MapiProfileLister profiles, QWidget *parent = nullptr);
  ~TfrmNewAccount() override;

  // ---- own fields
  // The wizard edits the account PreviousDescription names. Set by the
  // opener before showing; a Finish that wrote the account clears it, so
  // afterwards false tells the opener the edit was saved.
  bool EditMode = false;
  std::string PreviousDescription;  // DESCRIPTION bytes of the edited account
  bool ProfilesListed = false;      // the profile names have been asked for

  // ---- own operations
  // Shows the panel of the chosen server type; for POP3 and IMAP puts the
  // type's port into edtServerPort; for MAPI lists the profiles once and
  // selects the first. Nothing changes while no type is chosen.
  void UpdateServerTypePanels();
  // Appends the profile names to cbxProfileName (names the configuration
  // cannot hold are left out); true when the listing succeeded.
  bool ListMapiProfiles();

  // The index of the page in view, 0 to 4.
  int CurrentPage() const;

  // ---- components (the accounts list fills them in edit mode)
  QFrame *pnlHeader;
  QLabel *lblTitle, *imgHeader;
  QStackedWidget *pgcMain;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5;
  QLineEdit *edtDescription, *edtEmailAddress, *edtIncomingServer, *edtServerPort;
  QComboBox *cbxServerType, *cbxProfileName;
  QWidget *pnlServerInfo, *pnlMAPIInfo;
  QLabel *lblAccount;
  QLineEdit *edtAccount, *edtPassword;
  QPushButton *btnBack, *btnNext, *btnFinish, *btnCancel;

 public slots:
  void TabSheet1Show();
  void TabSheet2Show();
  void TabSheet3Show();
  void TabSheet4Show();
  void TabSheet5Show();
  void btnNextClick();
  void btnBackClick();
  void btnFinishClick();
  void btnCancelClick();
  void cbxServerTypeChange();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  // BuildForm runs these steps in this order: the order in which the
  // controls are made is their tab order.
  void BuildForm();
  void BuildHeader();
  void BuildPages();
  void BuildServerPage();
  void BuildServerPanel();
  void BuildMapiPanel();
  void BuildLogonPage();
  void BuildFinishPage();
  QLayout *BuildButtons();
  void LayOutForm(QLayout *buttons);
  void PageShown(int page);
  void ShowServerTypePanel();
  void ShowNextButton();
  // Gives the page's first control the focus, with its focus mark shown.
  void FocusPageControl(QWidget *control);
  // The page checks; false after the complaint.
  bool ValidatePage(int page);
  // Trims the field's text, writes it back when it changed, returns it.
  std::string TrimField(QLineEdit *edit);
  // False, after the complaint, when the field's text cannot be stored.
  bool RefuseUnstorable(QLineEdit *edit, const QString &fieldName);
  std::string SelectedProfile() const;

  ConfigurationHost &host_;
  MapiProfileLister profiles_;
  bool centred_ = false;
};

}  // namespace qnf
