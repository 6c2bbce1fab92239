#pragma once
// The "Options" dialog: mail client and exit actions, autostart, automatic
// check interval, size limit, the SMTP server for resending, and the
// language rules. OK rewrites the OPTIONS element, saves and refreshes the
// main window; the same OK runs unseen at first run.

#include <QDialog>

#include "config/OptionsValues.h"
#include "ui/options/OptionsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace qnf {

class ConfigurationHost;
class UpDown;

class TfrmOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOptions(ConfigurationHost &host, QWidget *parent = nullptr);

  // The page the dialog opens on, when set before it is first shown;
  // General otherwise.
  void OpenOnPage(OptionsPage page) { OpeningPage_ = page; }
  OptionsPage CurrentPage() const;

  bool OptionsLoaded() const { return OptionsLoaded_; }
  // The values the controls hold now, as OK would write them (the account
  // as typed; OK trims it first).
  OptionsValues Values() const;

 public slots:
  // Validates, rewrites OPTIONS, saves, refreshes the main window, closes.
  // Returns without writing when a value is refused.
  void btnOKClick();
  void btnCancelClick();
  void chkAutoCheckClick();
  void chkSizeLimitClick();
  void chkSmtpAuthenticationClick();
  void cbxMailClientsChange();
  void btnBrowseClick();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  // The constructor runs these steps in this order: the order in which the
  // controls are made is their tab order.
  void BuildGeneralPage();
  void BuildMessagePage();
  void BuildSmtpPage();
  void BuildFilteringPage();
  void BuildButtons();
  void LayOutDialog();
  void ConnectControls();

  void LoadOptions();
  QWidget *PageWidget(OptionsPage page) const;
  void ApplyEnablingRules();
  // False (after the complaint) when a text holds a double quote or a
  // control character, which the configuration cannot store.
  bool RefuseUnstorable(QLineEdit *edit, const std::string &bytes, const QString &fieldName);

  ConfigurationHost &host_;
  bool OptionsLoaded_ = false;
  OptionsPage OpeningPage_ = OptionsPage::General;

  QTabWidget *pgcMain;
  QWidget *tab1, *tab2, *TabSheet3, *TabSheet1;
  QComboBox *cbxMailClients;
  QLineEdit *edtEmailClient;
  QPushButton *btnBrowse;
  QCheckBox *chkRunClientExit, *chkStartWithWindows;
  QCheckBox *chkAutoCheck;
  QLineEdit *edtCheckInterval;
  UpDown *UpDown1;
  QCheckBox *chkSizeLimit;
  QLineEdit *edtSizeLimit;
  UpDown *UpDown2;
  QCheckBox *chkClearSpamExit;
  QLineEdit *edtSmtpServer, *edtSmtpServerPort;
  QCheckBox *chkSmtpAuthentication;
  QWidget *pnlSmtpAuthentication;
  QLineEdit *edtSmtpAccount, *edtSmtpPassword;
  QCheckBox *chkFilterChinese, *chkFilterKorean, *chkFilterJanpanese, *chkFilterAsian;
  QPushButton *btnOK, *btnCancel;
};

}  // namespace qnf
