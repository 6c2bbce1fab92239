#pragma once
// The modal viewer "Mail Content" of one intercepted message: its sender,
// recipients, subject and date, its plain text and its HTML text. It loads
// the stored message file of the main window's selected row when it is
// made and changes nothing: the file and its record stay as they were.
//
// The stored message is hostile input. Its HTML is shown in a view that
// loads nothing the text names and follows no link; its text pane never
// reads the text as rich text; and the copy of the HTML kept in the
// temporary folder is written so that no one else's file or link there can
// be replaced or read through it.

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace qnf {

class MailMessage;
class SafeHtmlView;
class TfrmMain;

class TfrmReadMail : public QDialog {
  Q_OBJECT
 public:
  // Loads the message of `main`'s selected row (an error box when its file
  // cannot be read; the viewer then opens empty).
  explicit TfrmReadMail(TfrmMain &main, QWidget *parent = nullptr);

  // Writes `text` (bytes, as received) to the temporary HTML file and shows
  // it in the HTML pane, read in the declared `charset` ("" for none) or in
  // the one its own meta element names (HtmlToDisplay); an empty text
  // changes nothing. When the file cannot be written the pane shows the
  // text all the same.
  void ShowHtml(const std::string &text, const std::string &charset = std::string());

  // The temporary HTML file: "qnf_mail_content_temp.html" in the temporary
  // folder. It holds the last HTML text shown (0600), and outlives the
  // viewer.
  static QString TempHtmlPath();

 public slots:
  void btnOKClick();

 private:
  void BuildWindow();
  void FormCreate(TfrmMain &main);
  void FillFrom(const MailMessage &message);

  QLineEdit *edtFrom, *edtTo, *edtSubject, *edtDate;
  QTabWidget *pgcMail;
  QTextEdit *edtMailContText;
  SafeHtmlView *browserMain;
  QPushButton *btnOK;
};

}  // namespace qnf
