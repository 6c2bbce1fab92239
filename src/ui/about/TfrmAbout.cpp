#include "ui/about/TfrmAbout.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/os/FileVersion.h"
#include "ui/common/Artwork.h"
#include "ui/common/DisplayText.h"
#include "ui/common/LinkLabel.h"
#include "ui/common/WidgetNaming.h"

namespace qnf {

namespace {


const char kThanks[] =
    "Quenfold is built on the work of others, with thanks:\n"
    "\n"
    "Qt, the interface toolkit.\n"
    "Boost.Regex, which matches the rule patterns and your filters.\n"
    "SQLite, which keeps the message store.\n"
    "libsodium, which protects the stored passwords.\n"
    "libuuid, which names the intercepted messages.\n"
    "\n"
    "And to everyone who sent in a spam sample.";

}  // namespace

QString TfrmAbout::HomePage() { return QStringLiteral("https://www.marrowby.example"); }

QString TfrmAbout::SupportAddress() { return QStringLiteral("support@marrowby.example"); }

TfrmAbout::TfrmAbout(const std::string &programFile, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About Quenfold"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  icoMain = Named(new QLabel(this), "icoMain");
  lblVersion = Named(new QLabel(QStringLiteral("Quenfold Version "), this), "lblVersion");
  QFont bold = lblVersion->font();
  bold.setBold(true);
  lblVersion->setFont(bold);
  lblNotice = Named(new QLabel(QStringLiteral("Copyright (C) Marrowby Software. All rights reserved."), this),
                    "lblNotice");
  lblWebsite = Named(new QLabel(QStringLiteral("Website:"), this), "lblWebsite");
  lnkWebsite = Named(new LinkLabel(HomePage(), QUrl(HomePage()), this), "lnkWebsite");
  lblSupport = Named(new QLabel(QStringLiteral("Support:"), this), "lblSupport");
  lnkSupport = Named(new LinkLabel(SupportAddress(), QUrl(QStringLiteral("mailto:") + SupportAddress()), this),
                     "lnkSupport");

  memoThanks = Named(new QPlainTextEdit(QString::fromLatin1(kThanks), this), "memoThanks");
  memoThanks->setReadOnly(true);
  memoThanks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoThanks->setFixedSize(340, 110);
  {
    // In the dialog's colour, not an edit's.
    QPalette palette = memoThanks->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    memoThanks->setPalette(palette);
  }

  btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &TfrmAbout::btnOKClick);

  auto *links = new QGridLayout;
  links->addWidget(lblWebsite, 0, 0);
  links->addWidget(lnkWebsite, 0, 1);
  links->addWidget(lblSupport, 1, 0);
  links->addWidget(lnkSupport, 1, 1);
  links->setColumnStretch(1, 1);
  auto *texts = new QVBoxLayout;
  texts->addWidget(lblVersion);
  texts->addWidget(lblNotice);
  texts->addLayout(links);
  auto *top = new QHBoxLayout;
  top->addWidget(icoMain, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(memoThanks);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FormCreate(programFile);
}

void TfrmAbout::FormCreate(const std::string &programFile) {
  QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) icon = ProgramIcon();
  icoMain->setPixmap(icon.pixmap(32, 32));
  lblVersion->setText(lblVersion->text() + ToDisplay(GetFileVersionText(programFile)));
}

void TfrmAbout::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

void TfrmAbout::btnOKClick() { accept(); }

}  // namespace qnf
