#include "ui/messages/TfrmReadMail.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "engine/MessageStore.h"
#include "engine/Mimeb64.h"
#include "platform/message/MailMessage.h"
#include "platform/os/FileWriter.h"
#include "platform/text/AsciiText.h"
#include "ui/common/DisplayText.h"
#include "ui/common/HeaderText.h"
#include "ui/common/Prompter.h"
#include "ui/common/SelectionColours.h"
#include "ui/messages/SafeHtmlView.h"
#include "ui/messages/StoreDate.h"
#include "ui/main/TfrmMain.h"
#include "ui/common/WidgetNaming.h"

namespace qnf {

namespace {

constexpr char kTempHtmlName[] = "qnf_mail_content_temp.html";

// `needle` is in lower case.
bool Contains(const std::string &haystack, const char *needle) {
  return ascii::Lower(haystack).find(needle) != std::string::npos;
}

std::string JoinLines(const std::vector<std::string> &lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace

TfrmReadMail::TfrmReadMail(TfrmMain &main, QWidget *parent) : QDialog(parent) {
  BuildWindow();
  FormCreate(main);
}

void TfrmReadMail::BuildWindow() {
  setObjectName(QStringLiteral("frmReadMail"));
  setWindowTitle(QStringLiteral("Mail Content"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  setFont(tahoma);

  auto *header = new QGroupBox(this);
  header->setObjectName(QStringLiteral("grpHeader"));
  auto *fields = new QFormLayout(header);
  auto field = [this, fields](const char *name, const QString &caption) {
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setFrame(false);
    // On the dialog's own colour, as a text rather than an input.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    fields->addRow(caption, edit);
    return edit;
  };
  edtFrom = field("edtFrom", QStringLiteral("From:"));
  edtTo = field("edtTo", QStringLiteral("To:"));
  edtSubject = field("edtSubject", QStringLiteral("Subject:"));
  edtDate = field("edtDate", QStringLiteral("Date:"));

  pgcMail = new QTabWidget(this);
  pgcMail->setObjectName(QStringLiteral("pgcMail"));
  edtMailContText = new QTextEdit;
  edtMailContText->setObjectName(QStringLiteral("edtMailContText"));
  edtMailContText->setAcceptRichText(false);
  edtMailContText->setLineWrapMode(QTextEdit::NoWrap);
  edtMailContText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edtMailContText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edtMailContText->setFont(tahoma);
  KeepSelectionColours(edtMailContText);
  browserMain = new SafeHtmlView;
  browserMain->setObjectName(QStringLiteral("browserMain"));
  pgcMail->addTab(edtMailContText, QStringLiteral("Text"));
  pgcMail->addTab(browserMain, QStringLiteral("HTML"));
  pgcMail->setCurrentIndex(0);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &TfrmReadMail::btnOKClick);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(header);
  layout->addWidget(pgcMail, 1);
  layout->addLayout(buttons);
  setFixedSize(560, 460);
  CentreOnScreen(this);
}

void TfrmReadMail::FormCreate(TfrmMain &main) {
  const std::string id = main.GetSelectedMessageId();
  if (id.empty()) return;
  const std::string path = main.Store().MessageFilePath(id);
  MailMessage message;
  if (!message.LoadFromFile(path)) {
    Prompter::ShowError(QStringLiteral("Cannot load message from file %1").arg(ToDisplay(path)));
    return;
  }
  FillFrom(message);
}

void TfrmReadMail::FillFrom(const MailMessage &message) {
  // The sender and recipients show as the header holds them, encoded words
  // and all; the subject shows decoded, each word in the charset it names.
  edtFrom->setText(RawHeaderToDisplay(message.HeaderValue("From"), message.CharSet));
  edtTo->setText(RawHeaderToDisplay(message.HeaderValue("To"), message.CharSet));
  edtSubject->setText(
      HeaderToDisplay(DecodeHeader(message.Subject), message.HeaderValue("Subject"), message.CharSet));
  // A message without a readable date shows none.
  edtDate->setText(StoreDateText(message.Date));
  for (QLineEdit *edit : {edtFrom, edtTo, edtSubject, edtDate}) edit->setCursorPosition(0);

  // Each text shows in the charset its own Content-Type declares.
  const std::string &type = message.ContentType;
  if (type.empty() || Contains(type, "text/plain"))
    edtMailContText->setPlainText(ToDisplay(JoinLines(message.Body), message.CharSet));
  else if (Contains(type, "text/html"))
    ShowHtml(JoinLines(message.Body), message.CharSet);

  // The last text part of each kind wins.
  for (const MessagePart &part : message.MessageParts) {
    if (part.PartKind != MessagePart::Kind::Text) continue;
    if (Contains(part.ContentType, "text/plain"))
      edtMailContText->setPlainText(ToDisplay(JoinLines(part.Body), part.CharSet));
    else if (Contains(part.ContentType, "text/html"))
      ShowHtml(JoinLines(part.Body), part.CharSet);
    else
      edtMailContText->setPlainText(ToDisplay(JoinLines(part.Body), part.CharSet));
  }
}

QString TfrmReadMail::TempHtmlPath() { return QDir(QDir::tempPath()).filePath(QLatin1String(kTempHtmlName)); }

void TfrmReadMail::ShowHtml(const std::string &text, const std::string &charset) {
  if (text.empty()) return;
  const QByteArray path = QFile::encodeName(TempHtmlPath());
  // The pane shows the text it was given, never what the file may hold by
  // the time it is read back; a file that cannot be written changes nothing
  // on screen.
  // ReplaceFile makes a new private file (0600, with O_EXCL) and renames
  // it over the name: a symbolic link or a file of someone else's at that
  // name is never written through, and in a sticky folder such a name
  // cannot be taken over, so the write fails instead.
  ReplaceFile(path.toStdString(), text);
  browserMain->ShowBlank();
  browserMain->ShowHtml(HtmlToDisplay(text, charset));
}

void TfrmReadMail::btnOKClick() { accept(); }

}  // namespace qnf
