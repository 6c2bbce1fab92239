// The about box: its controls and texts, the version read from the program
// file's own version block, and the links.

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "DialogsTestSupport.h"
#include "ui/common/LinkLabel.h"
#include "ui/about/TfrmAbout.h"

using qnf::TfrmAbout;

namespace {

// The running test executable serves as the program file, so the label is checked against numbers
// compiled into the same binary that the dialog reads.
std::string ThisProgram() { return QCoreApplication::applicationFilePath().toStdString(); }

QString BuiltVersion() {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(QNF_VERSION_MAJOR)
      .arg(QNF_VERSION_MINOR)
      .arg(QNF_VERSION_PATCH)
      .arg(QNF_VERSION_TWEAK);
}

}  // namespace

// Catches what the desktop is asked to open.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  // QDesktopServices finds the handler by its name "Open" through the meta-object, so it must stay
  // a slot taking a QUrl. While registered, it receives https and mailto addresses instead of the
  // desktop.
  OpenedUrls() {
    QDesktopServices::setUrlHandler("https", this, "Open");
    QDesktopServices::setUrlHandler("mailto", this, "Open");
  }
  // The handlers are registered for the whole process, so they are taken back here before the next
  // test row installs its own.
  ~OpenedUrls() override {
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
  }
  QList<QUrl> Urls;
 public slots:
  void Open(const QUrl &url) { Urls << url; }
};

class AboutBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void controlsAndTexts() {
    UiTestFolders folders;
    TfrmAbout about(ThisProgram());
    about.show();
    QCOMPARE(about.windowTitle(), QString("About Quenfold"));
    QCOMPARE(about.findChild<QLabel *>("lblVersion")->text(), "Quenfold Version " + BuiltVersion());
    QVERIFY(about.findChild<QLabel *>("lblVersion")->font().bold());
    QVERIFY(!about.findChild<QLabel *>("icoMain")->pixmap().isNull());
    QVERIFY(!about.findChild<QLabel *>("lblNotice")->text().isEmpty());
    QVERIFY(!about.findChild<QLabel *>("lblNotice")->text().contains('\n'));
    QCOMPARE(about.findChild<QLabel *>("lblWebsite")->text(), QString("Website:"));
    QCOMPARE(about.findChild<QLabel *>("lblSupport")->text(), QString("Support:"));
    QCOMPARE(about.findChild<QPushButton *>("btnOK")->text(), QString("OK"));

    // Fixed size; only the close box in the title bar.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Tests the three hints together: a single one of them being set makes the masked value
    // non-zero and fails the check.
    QVERIFY(!(flags & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));

    auto *memo = about.findChild<QPlainTextEdit *>("memoThanks");
    QVERIFY(memo->isReadOnly());
    QVERIFY(!memo->toPlainText().isEmpty());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The memo's background equals the dialog's, so the read-only text does not look like an input
    // field.
    QCOMPARE(memo->palette().color(QPalette::Base), about.palette().color(QPalette::Window));
  }

  void linksShowAndOpenTheirAddress_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("opened");
    // The label text comes from the dialog's own functions while the opened address is spelled out
    // here, so a wrong target fails even when the text is right.
    QTest::newRow("home page") << "lnkWebsite" << TfrmAbout::HomePage() << QUrl("https://www.marrowby.example");
    QTest::newRow("support") << "lnkSupport" << TfrmAbout::SupportAddress()
                             << QUrl("mailto:support@marrowby.example");
  }
  void linksShowAndOpenTheirAddress() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QUrl, opened);
    UiTestFolders folders;
    OpenedUrls urls;
    TfrmAbout about(ThisProgram());
    about.show();
    auto *link = about.findChild<qnf::LinkLabel *>(name);
    QVERIFY(link);
    QCOMPARE(link->text(), text);
    QVERIFY(link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // The right click must come first: Urls only collects, so after a left click it could no
    // longer be shown empty.
    QTest::mouseClick(link, Qt::RightButton);
    QVERIFY(urls.Urls.isEmpty());  // only the left button opens
    QTest::mouseClick(link, Qt::LeftButton);
    // Comparing the whole list also proves that one click opens the address once and not twice.
    QCOMPARE(urls.Urls, QList<QUrl>{opened});
  }

  void fileWithoutVersionBlock_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no such file
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("text file") << QByteArray("not a program\n");
    // The literal is split after \x7f because a hex escape would otherwise swallow the E, itself a
    // hex digit. Seven bytes are an ELF file's beginning but far less than its header.
    QTest::newRow("truncated ELF header") << QByteArray("\x7f" "ELF\x02\x01\x01", 7);
  }
  void fileWithoutVersionBlock() {
    QFETCH(QByteArray, content);
    UiTestFolders folders;
    const QString path = folders.Root() + "/program";
    if (!content.isEmpty()) WriteBytes(path, content);
    TfrmAbout about(path.toStdString());
    // An unreadable version leaves the prefix with its trailing space; the constructor neither
    // fails nor needs the dialog to be shown.
    QCOMPARE(about.findChild<QLabel *>("lblVersion")->text(), QString("Quenfold Version "));
  }

  void okAndCloseBoxClose_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("OK") << false;
    QTest::newRow("close box") << true;
  }
  void okAndCloseBoxClose() {
    QFETCH(bool, closeBox);
    UiTestFolders folders;
    TfrmAbout about(ThisProgram());
    about.show();
    QVERIFY(about.isVisible());
    if (closeBox)
      about.close();
    else
      QTest::mouseClick(about.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    QVERIFY(!about.isVisible());
  }
};

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
