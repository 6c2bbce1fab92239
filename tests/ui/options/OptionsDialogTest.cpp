// The options dialog: its first-run values, loading, enabling rules, spin
// ranges, validation texts, the mail-client list, and what OK writes.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "ConfigFileReader.h"
#include "UiTestFolders.h"
#include "WhenModal.h"
#include "config/EmailAccount.h"
#include "config/OptionsValues.h"
#include "config/PasswordVault.h"
#include "ui/common/Prompter.h"
#include "ui/main/TfrmMain.h"
#include "ui/options/TfrmOptions.h"
#include "ui/common/UpDown.h"

using qnf::OptionsValues;
using qnf::Prompter;
using qnf::TfrmMain;
using qnf::TfrmOptions;

namespace {

// Drives the options dialog through its own controls and checks what it shows, asks for and
// writes. A case usually builds temporary folders, a main window over them and then the dialog, so
// values go from main.Config() into the controls and, on OK, back into that tree and the
// configuration file. Find reaches controls by object name, and ParseConfigFile or ReadConfigText
// reads the file back. Prompter holds one answerer for the whole program, so whatever a case
// installs there must be taken out again before the next one runs.
struct Boxes {
  // The texts of the boxes raised so far, in order; an empty list means the dialog complained
  // about nothing.
  QStringList Texts;
  Boxes() {
    // The function captures this, so the object must stay where it is for as long as the answerer
    // is installed.
    Prompter::SetAnswerer([this](Prompter::Kind, const QString &text) {
      Texts << text;
      // A question is answered with No; a plain message only needs to be recorded.
      return false;
    });
  }
  // Takes out the function that points to this object. Cases declare Boxes before the main window
  // and the dialog, so those are destroyed first, while their prompts can still be answered.
  ~Boxes() { Prompter::SetAnswerer({}); }
};

// Looks up a child by type and object name. A control that was renamed or is of another type ends
// the whole test program through qFatal, so callers use the result without a null check.
template <typename W>
W *Find(QWidget &dialog, const char *name) {
  W *w = dialog.findChild<W *>(name);
  if (!w) qFatal("no control %s", name);
  return w;
}

// Compares field by field. A field added to OptionsValues has to be added here too, or a
// difference in it goes unnoticed by the loading and first-run cases.
bool SameValues(const OptionsValues &a, const OptionsValues &b) {
  return a.EmailClient == b.EmailClient && a.StartWithWindows == b.StartWithWindows &&
         a.AutoCheck == b.AutoCheck && a.CheckInterval == b.CheckInterval &&
         a.SizeLimitOn == b.SizeLimitOn && a.SizeLimit == b.SizeLimit &&
         a.RunClientExit == b.RunClientExit && a.ClearSpamExit == b.ClearSpamExit &&
         a.SmtpServer == b.SmtpServer && a.SmtpServerPort == b.SmtpServerPort &&
         a.SmtpAuthentication == b.SmtpAuthentication && a.SmtpAccount == b.SmtpAccount &&
         a.SmtpPassword == b.SmtpPassword && a.FilterChinese == b.FilterChinese &&
         a.FilterKorean == b.FilterKorean && a.FilterAsian == b.FilterAsian &&
         a.FilterJapanese == b.FilterJapanese;
}

// The pointer leads into the tree that doc holds, so it is good only as long as doc lives. The
// path starts at QNF_CONFIGURATION because the search begins at the document; searches from
// ConfigRoot start at OPTIONS.
TalqElement *SavedOptions(const TalqDocument &doc) {
  return TalqFindPath(doc.get(), "QNF_CONFIGURATION/OPTIONS");
}

}  // namespace

class OptionsDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void initialValuesAreTheFirstRunOptions() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    TfrmOptions dialog(main, &main);
    QVERIFY(SameValues(dialog.Values(), OptionsValues()));
    QCOMPARE(dialog.windowTitle(), QString("Options"));
    // Nothing was stored yet, so the values come from the defaults and the dialog reports that it
    // loaded none.
    QVERIFY(!dialog.OptionsLoaded());
  }

  void captions() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    TfrmOptions dialog(main, &main);
    auto *pages = Find<QTabWidget>(dialog, "pgcMain");
    QCOMPARE(pages->count(), 4);
    // Names and titles are matched by index. The numbers in the object names do not follow the tab
    // order: TabSheet3 is the third page and TabSheet1 the fourth.
    const char *names[] = {"tab1", "tab2", "TabSheet3", "TabSheet1"};
    const QStringList titles{"General", "Message", "SMTP", "Filtering"};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(pages->widget(i)->objectName(), QString(names[i]));
      QCOMPARE(pages->tabText(i), titles[i]);
    }
    // One row for each check box: its object name, its exact caption and its state when no options
    // are stored.
    const struct {
      const char *name;
      const char *caption;
      bool checked;
    } boxes[] = {
        {"chkRunClientExit", "Run the email client when exit program", false},
        {"chkStartWithWindows", "Auto start Quenfold with Windows", false},
        {"chkAutoCheck", "Auto check messages every", false},
        {"chkSizeLimit", "Don't check message lager than", true},
        {"chkClearSpamExit", "Clear all spam messages when exit program", false},
        {"chkSmtpAuthentication", "Server requires authentication", false},
        {"chkFilterChinese", "Chinese", true},
        {"chkFilterKorean", "Korean", true},
        {"chkFilterJanpanese", "Janpanese", true},
        {"chkFilterAsian", "Treat mail message in Asian language as Spam", true},
    };
    for (const auto &box : boxes) {
      auto *check = Find<QCheckBox>(dialog, box.name);
      QCOMPARE(check->text(), QString(box.caption));
      QCOMPARE(check->isChecked(), box.checked);
    }
    // The interval shows its default of 10 although automatic checking is off and the edit is
    // disabled.
    QCOMPARE(Find<QLineEdit>(dialog, "edtCheckInterval")->text(), QString("10"));
    QCOMPARE(Find<QLineEdit>(dialog, "edtSizeLimit")->text(), QString("100"));
    QCOMPARE(Find<QLineEdit>(dialog, "edtSmtpServerPort")->text(), QString("25"));
    QCOMPARE(Find<QLineEdit>(dialog, "edtSmtpPassword")->echoMode(), QLineEdit::Password);
    // Read-only for typing, so the text comes from the Browse button or the client list; setText
    // in the cases below still works on it.
    QVERIFY(Find<QLineEdit>(dialog, "edtEmailClient")->isReadOnly());
    QCOMPARE(Find<QPushButton>(dialog, "btnBrowse")->text(), QString("Browse..."));
    QCOMPARE(Find<QPushButton>(dialog, "btnOK")->text(), QString("OK"));
    QCOMPARE(Find<QPushButton>(dialog, "btnCancel")->text(), QString("Cancel"));
    QCOMPARE(Find<QComboBox>(dialog, "cbxMailClients")->itemText(0), QString("-- Other --"));
  }

  void enablingRules() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    TfrmOptions dialog(main, &main);
    dialog.show();
    auto *interval = Find<QLineEdit>(dialog, "edtCheckInterval");
    auto *size = Find<QLineEdit>(dialog, "edtSizeLimit");
    auto *panel = Find<QWidget>(dialog, "pnlSmtpAuthentication");
    // From the first moment, before any box was touched.
    QVERIFY(!interval->isEnabled());
    QVERIFY(size->isEnabled());
    QVERIFY(!panel->isEnabled());
    QVERIFY(!Find<QLineEdit>(dialog, "edtSmtpAccount")->isEnabled());
    // The arrows stay usable while their edit is disabled.
    QVERIFY(Find<qnf::UpDown>(dialog, "UpDown1")->UpButton()->isEnabled());

    // click() toggles the box and sends its signals as a user's click does, so the enabling rule
    // runs at once.
    Find<QCheckBox>(dialog, "chkAutoCheck")->click();
    QVERIFY(interval->isEnabled());
    // This box starts checked, so the click turns the limit off and the edit must become disabled.
    Find<QCheckBox>(dialog, "chkSizeLimit")->click();
    QVERIFY(!size->isEnabled());
    Find<QCheckBox>(dialog, "chkSmtpAuthentication")->click();
    QVERIFY(panel->isEnabled());
    QVERIFY(Find<QLineEdit>(dialog, "edtSmtpPassword")->isEnabled());
  }

  void loadingSetsControlsAndRules() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    OptionsValues stored;
    stored.EmailClient = "/usr/bin/mutt";
    stored.AutoCheck = true;
    stored.CheckInterval = "25";
    // The size limit is held as a number, while the interval and the port are held as text.
    stored.SizeLimit = 4000;
    stored.StartWithWindows = true;
    stored.SmtpServer = "smtp.example.org";
    stored.SmtpServerPort = "587";
    stored.SmtpAuthentication = true;
    stored.SmtpAccount = "bob";
    stored.SmtpPassword = "secret";
    // The filters start switched on, so a stored false shows that the value was really loaded and
    // is not just the default.
    stored.FilterKorean = false;
    // Stored before the dialog is built, so that it finds options to load.
    qnf::WriteOptions(main.Config(), stored);
    TfrmOptions dialog(main, &main);
    dialog.show();
    QVERIFY(dialog.OptionsLoaded());
    // The values read back from the controls must equal the stored ones, which covers both filling
    // the controls and collecting from them.
    QVERIFY(SameValues(dialog.Values(), stored));
    QVERIFY(Find<QLineEdit>(dialog, "edtCheckInterval")->isEnabled());
    QVERIFY(Find<QWidget>(dialog, "pnlSmtpAuthentication")->isEnabled());
    QCOMPARE(Find<QLineEdit>(dialog, "edtSizeLimit")->text(), QString("4000"));  // no separator
    QCOMPARE(Find<QTabWidget>(dialog, "pgcMain")->currentIndex(), 0);
  }

  void spinRanges() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    TfrmOptions dialog(main, &main);
    auto *interval = Find<qnf::UpDown>(dialog, "UpDown1");
    auto *size = Find<qnf::UpDown>(dialog, "UpDown2");
    auto *intervalEdit = Find<QLineEdit>(dialog, "edtCheckInterval");
    auto *sizeEdit = Find<QLineEdit>(dialog, "edtSizeLimit");
    // The position starts at 10 and steps by 1: nine clicks reach 1, and the other eleven must
    // leave it there.
    for (int i = 0; i < 20; ++i) interval->DownButton()->click();
    QCOMPARE(intervalEdit->text(), QString("1"));
    // From 998 the first click reaches the maximum of 999 and the second changes nothing.
    interval->SetPosition(998);
    interval->UpButton()->click();
    interval->UpButton()->click();
    QCOMPARE(intervalEdit->text(), QString("999"));
    size->UpButton()->click();
    QCOMPARE(sizeEdit->text(), QString("110"));
    // The size steps by 10. 9995 + 10 would be 10005, so the position is held at the maximum of
    // 10000 and the step is not refused.
    size->SetPosition(9995);
    size->UpButton()->click();
    QCOMPARE(sizeEdit->text(), QString("10000"));
    // 5 - 10 would be -5, which is held at the minimum of 1.
    size->SetPosition(5);
    size->DownButton()->click();
    QCOMPARE(sizeEdit->text(), QString("1"));
  }

  // Both numbers can be typed and stepped from the keyboard: digits only,
  // never above the maximum, Up and Down step within the range, and a text
  // left below the minimum gives way to the position when the edit loses
  // the focus (here by Tab, which goes on to the up arrow).
  void keyboardEditsTheNumbers_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("arrows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("shown");
    // none only fills the key column of rows with 0 presses; it is not sent as a key.
    const int none = 0, up = Qt::Key_Up, down = Qt::Key_Down;
    QTest::newRow("interval typed") << "edtCheckInterval" << "UpDown1" << "25" << none << 0 << 25 << "25";
    QTest::newRow("interval stepped up") << "edtCheckInterval" << "UpDown1" << "25" << up << 2 << 27 << "27";
    QTest::newRow("interval stops at 1") << "edtCheckInterval" << "UpDown1" << "2" << down << 5 << 1 << "1";
    QTest::newRow("interval stops at 999") << "edtCheckInterval" << "UpDown1" << "998" << up << 3 << 999 << "999";
    // The digits 1, 0 and 0 are accepted one by one. The last 0 would make 1000, above 999, so
    // that key is refused and 100 stays.
    QTest::newRow("interval above 999 refused") << "edtCheckInterval" << "UpDown1" << "1000" << none << 0 << 100 << "100";
    // The letter and the minus sign are dropped while the digits around them are kept, which
    // leaves 12.
    QTest::newRow("letters refused") << "edtCheckInterval" << "UpDown1" << "1a-2" << none << 0 << 12 << "12";
    // 0 is below the minimum, so the position stays at its starting value of 10, and that replaces
    // the text on Tab.
    QTest::newRow("zero gives way") << "edtCheckInterval" << "UpDown1" << "0" << none << 0 << 10 << "10";
    QTest::newRow("empty gives way") << "edtCheckInterval" << "UpDown1" << "" << none << 0 << 10 << "10";
    // The typed text already means 7; leaving the edit rewrites it in its plain form.
    QTest::newRow("leading zero dropped") << "edtCheckInterval" << "UpDown1" << "07" << none << 0 << 7 << "7";
    QTest::newRow("size steps by 10") << "edtSizeLimit" << "UpDown2" << "55" << up << 1 << 65 << "65";
    // 9999 + 10 would be 10009, so the step ends at the maximum.
    QTest::newRow("size stops at 10000") << "edtSizeLimit" << "UpDown2" << "9999" << up << 1 << 10000 << "10000";
    // The fifth digit would make 10001, so it is refused and 1000 stays.
    QTest::newRow("size above 10000 refused") << "edtSizeLimit" << "UpDown2" << "10001" << none << 0 << 1000 << "1000";
    QTest::newRow("size stops at 1") << "edtSizeLimit" << "UpDown2" << "5" << down << 1 << 1 << "1";
  }
  void keyboardEditsTheNumbers() {
    QFETCH(QString, edit);
    QFETCH(QString, arrows);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, position);
    QFETCH(QString, shown);
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    TfrmOptions dialog(main, &main);
    dialog.show();
    // Both number edits are on the second page, and a control on a hidden page cannot take the
    // focus.
    Find<QTabWidget>(dialog, "pgcMain")->setCurrentIndex(1);
    // The interval edit is disabled until this box is checked, and a disabled edit takes no keys.
    // The size edit is enabled from the start.
    Find<QCheckBox>(dialog, "chkAutoCheck")->setChecked(true);
    auto *field = Find<QLineEdit>(dialog, edit.toUtf8().constData());
    auto *spin = Find<qnf::UpDown>(dialog, arrows.toUtf8().constData());
    QVERIFY(!field->isReadOnly());
    // A control has the focus only in the active window, and activation may arrive later through
    // the event loop, hence the wait below.
    dialog.activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Empties the edit by keyboard, so the typed text replaces the default. In the "empty gives
    // way" row the edit is still empty when Tab is pressed.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    for (int i = 0; i < presses; ++i) QTest::keyClick(field, Qt::Key(key));
    // Leaving the edit is what brings an unusable text back to the position, so the results are
    // checked only after the focus has moved.
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY(spin->UpButton()->hasFocus());
    QCOMPARE(spin->Position(), position);
    QCOMPARE(field->text(), shown);
    // The collected values must agree with the screen as well: the interval as text, the size as a
    // number.
    if (edit == "edtCheckInterval")
      QCOMPARE(dialog.Values().CheckInterval, shown.toStdString());
    else
      QCOMPARE(dialog.Values().SizeLimit, position);
  }

  // The arrows are reached by Tab, and step on Space and on Up and Down.
  void arrowsTakeTheFocus() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    TfrmOptions dialog(main, &main);
    dialog.show();
    // The size edit and its arrows must be on the visible page to take the focus.
    Find<QTabWidget>(dialog, "pgcMain")->setCurrentIndex(1);
    auto *field = Find<QLineEdit>(dialog, "edtSizeLimit");
    auto *spin = Find<qnf::UpDown>(dialog, "UpDown2");
    dialog.activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY(spin->UpButton()->hasFocus());
    QTest::keyClick(spin->UpButton(), Qt::Key_Space);
    // Waits for the result, since the step need not have happened by the time keyClick returns.
    QTRY_COMPARE(spin->Position(), 110);
    QTest::keyClick(spin->UpButton(), Qt::Key_Tab);
    QTRY_VERIFY(spin->DownButton()->hasFocus());
    QTest::keyClick(spin->DownButton(), Qt::Key_Space);
    QTRY_COMPARE(spin->Position(), 100);
    // The key sets the direction, not the arrow that has the focus: Up pressed on the down arrow
    // goes from 100 to 110.
    QTest::keyClick(spin->DownButton(), Qt::Key_Up);
    QCOMPARE(spin->Position(), 110);
    QCOMPARE(field->text(), QString("110"));
    // A click leaves the focus where it was.
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    // One step up from 110.
    QCOMPARE(spin->Position(), 120);
    QVERIFY(field->hasFocus());
  }

  // Browse opens in the home folder, and then, for every dialog of this
  // run, in the folder of the program chosen last; a cancelled choice
  // changes nothing.
  void browseStartsAtHomeThenAtTheLastChoice() {
    UiTestFolders folders;
    const QString programs = folders.Root() + "/programs";
    QVERIFY(QDir().mkpath(programs));
    QFile program(programs + "/mailer");
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    // Resolves symbolic links, so that two spellings of one folder compare equal, for instance
    // when the temporary folder is reached through a link. It gives an empty text for a path that
    // does not exist.
    const auto canonical = [](const QString &path) { return QFileInfo(path).canonicalFilePath(); };
    TfrmMain main(folders.Folders());
    QStringList opened;
    // The first pass chooses a program and the next two cancel. The third shows that cancelling
    // does not disturb the remembered folder.
    for (bool choose : {true, false, false}) {
      // A new dialog in each pass, so the remembered folder has to outlive the dialog in which it
      // was chosen.
      TfrmOptions dialog(main, &main);
      dialog.show();
      // Set up before the click, because the file dialog is modal and the click does not return
      // until it has closed.
      WhenModal<QFileDialog> pick([&](QFileDialog &files) {
        QCOMPARE(files.objectName(), QString("dlgSpecifyClient"));
        opened << canonical(files.directory().absolutePath());
        // Leaves without accepting, which must count as a cancelled choice and keep the client
        // field empty.
        if (!choose) return;
        // Typed as a whole path, as a user may; the folder shown stays.
        auto *name = files.findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText(program.fileName());
        // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the file
        // dialog's own version still runs.
        static_cast<QDialog &>(files).accept();
      });
      Find<QPushButton>(dialog, "btnBrowse")->click();
      QVERIFY(pick.Ran());
      // OK is not pressed in any pass, so the chosen program is not stored and the later dialogs
      // start with an empty field.
      QCOMPARE(Find<QLineEdit>(dialog, "edtEmailClient")->text(), choose ? program.fileName() : QString());
    }
    QCOMPARE(opened, (QStringList{canonical(folders.Root() + "/home"), canonical(programs), canonical(programs)}));
  }

  // A port is accepted only if the whole text is a positive number.
  void portValidation_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("initial 25") << "25" << true;
    QTest::newRow("2525") << "2525" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("negative") << "-25" << false;
    QTest::newRow("not a number") << "smtp" << false;
    QTest::newRow("empty") << "" << false;
    // A conversion that stops at the first letter would read 25 here, so the whole text has to be
    // examined.
    QTest::newRow("trailing letters") << "25x" << false;
    // Too large for a 32-bit integer; it must be refused and not wrap round to some other port.
    QTest::newRow("beyond 32 bits") << "99999999999" << false;
  }
  void portValidation() {
    QFETCH(QString, port);
    QFETCH(bool, accepted);
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    // Taken after the main window is built, so the later comparison covers only what the dialog
    // does.
    const std::string before = ReadConfigText(folders.Data());
    TfrmOptions dialog(main, &main);
    dialog.show();
    Find<QLineEdit>(dialog, "edtSmtpServerPort")->setText(port);
    Find<QCheckBox>(dialog, "chkSizeLimit")->click();  // a change OK would write
    Find<QPushButton>(dialog, "btnOK")->click();
    if (accepted) {
      QVERIFY(boxes.Texts.isEmpty());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      // The parsed document is a temporary that lives until the end of this comparison, long
      // enough for the attribute to be read from it.
      QCOMPARE(GetAttributeText(TalqFindPath(SavedOptions(ParseConfigFile(folders.Data())), "SMTP_SERVER"),
                                "SERVER_PORT"),
               port.toStdString());
    } else {
      QCOMPARE(boxes.Texts, QStringList{"Please enter a positive server port."});
      // A refusal leaves the dialog open, so that the user can correct the field.
      QVERIFY(dialog.isVisible());
      // The size limit was changed too, so an identical file shows that the check comes before
      // anything is written.
      QCOMPARE(ReadConfigText(folders.Data()), before);
    }
  }

  void accountValidation_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("stored");
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("tab and blanks") << "\t \t" << "";
    QTest::newRow("blanks around") << "  bob  " << "bob";
  }
  void accountValidation() {
    QFETCH(QString, account);
    QFETCH(QString, stored);
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    TfrmOptions dialog(main, &main);
    dialog.show();
    // The account is required only with authentication on; portValidation accepts ports with it
    // off and no account entered.
    Find<QCheckBox>(dialog, "chkSmtpAuthentication")->click();
    auto *edit = Find<QLineEdit>(dialog, "edtSmtpAccount");
    edit->setText(account);
    dialog.btnOKClick();
    QCOMPARE(edit->text(), stored);  // the field shows the trimmed text
    // An expected text that is empty marks a row that must be refused, because nothing is left
    // after trimming.
    if (stored.isEmpty()) {
      QCOMPARE(boxes.Texts, QStringList{"Please enter your SMTP server account."});
      QVERIFY(dialog.isVisible());
    } else {
      QVERIFY(boxes.Texts.isEmpty());
      QCOMPARE(GetAttributeText(TalqFindPath(SavedOptions(ParseConfigFile(folders.Data())), "SMTP_SERVER"),
                                "ACCOUNT"),
               stored.toStdString());
    }
  }

  // The complaint names the field by its caption, so each row also checks that the right field is
  // blamed.
  void unstorableTextsAreRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("quote in the server")
        << "edtSmtpServer" << "smtp\"x" << "Please remove the double quote or control character from \"SMTP Server\".";
    QTest::newRow("control character in the server")
        << "edtSmtpServer" << "smtp\x01x" << "Please remove the double quote or control character from \"SMTP Server\".";
    QTest::newRow("quote in the mail client")
        << "edtEmailClient" << "mail \"x\"" << "Please remove the double quote or control character from \"Email Client\".";
    // This text holds neither a quote nor a control character: "<" followed by a name and "=" is
    // refused as well, with the same message.
    QTest::newRow("tag start before an equals sign in the mail client")
        << "edtEmailClient" << "mail <x=" << "Please remove the double quote or control character from \"Email Client\".";
    QTest::newRow("quote in the account")
        << "edtSmtpAccount" << "bo\"b" << "Please remove the double quote or control character from \"Account\".";
  }
  void unstorableTextsAreRefused() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, complaint);
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    const std::string before = ReadConfigText(folders.Data());
    TfrmOptions dialog(main, &main);
    dialog.show();
    Find<QCheckBox>(dialog, "chkSmtpAuthentication")->click();
    // A valid account, so that the only complaint is about the field under test. In the account
    // row the next line overwrites it.
    Find<QLineEdit>(dialog, "edtSmtpAccount")->setText("bob");
    // Set from code, because the mail-client edit is read-only and would not take typed text.
    Find<QLineEdit>(dialog, field.toLatin1().constData())->setText(text);
    dialog.btnOKClick();
    QCOMPARE(boxes.Texts, QStringList{complaint});
    QVERIFY(dialog.isVisible());
    // The changed authentication box must not reach the file either.
    QCOMPARE(ReadConfigText(folders.Data()), before);
  }

  void okWritesAttributesInOrder() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    qnf::EmailAccount account;
    account.Description = "one";
    // Gives the tree a second element beside OPTIONS, so that the order of the two in the file can
    // be checked.
    qnf::PutEmailAccount(main.Config(), account);
    TfrmOptions dialog(main, &main);
    dialog.show();
    // These five boxes all start unchecked, so one click turns each of them on. The size limit is
    // already on and is left alone.
    for (const char *box : {"chkStartWithWindows", "chkAutoCheck", "chkRunClientExit", "chkClearSpamExit",
                            "chkSmtpAuthentication"})
      Find<QCheckBox>(dialog, box)->click();
    Find<qnf::UpDown>(dialog, "UpDown2")->SetPosition(1500);
    Find<QLineEdit>(dialog, "edtSmtpServer")->setText("smtp.example.org");
    Find<QLineEdit>(dialog, "edtSmtpAccount")->setText("bob");
    // A password may hold a double quote: it is stored protected.
    Find<QLineEdit>(dialog, "edtSmtpPassword")->setText("se\"cret");
    // The Korean filter starts on, so this click turns it off, and its attribute must be absent
    // from FILTER_RULES below.
    Find<QCheckBox>(dialog, "chkFilterKorean")->click();
    Find<QPushButton>(dialog, "btnOK")->click();

    TalqDocument saved = ParseConfigFile(folders.Data());
    TalqElement *root = TalqFindPath(saved.get(), "QNF_CONFIGURATION");
    // OPTIONS moved after the account.
    int32_t cursor = 0;
    // Each call moves the cursor on to the next child, so these two comparisons depend on their
    // order.
    QCOMPARE(QString(TalqNextElement(root, &cursor)->lpszName), QString("EMAIL_ACCOUNT"));
    QCOMPARE(QString(TalqNextElement(root, &cursor)->lpszName), QString("OPTIONS"));
    TalqElement *options = SavedOptions(saved);
    // The names are compared as a list, so a missing, extra or misplaced attribute fails.
    QCOMPARE(AttributeNames(options), (QStringList{"EMAIL_CLIENT", "START_WITH_WINDOWS", "INTERVAL", "SIZE_LIMIT",
                                                   "RUN_CLIENT_EXIT", "CLEAR_SPAM_EXIT"}));
    // The interval was not edited, so the default is what gets written once automatic checking is
    // on.
    QCOMPARE(GetAttributeText(options, "INTERVAL"), std::string("10"));
    QCOMPARE(GetAttributeText(options, "SIZE_LIMIT"), std::string("1500"));
    TalqElement *smtp = TalqFindPath(options, "SMTP_SERVER");
    QCOMPARE(AttributeNames(smtp), (QStringList{"SERVER_NAME", "SERVER_PORT", "ACCOUNT", "PASSWORD"}));
    QVERIFY(qnf::PasswordVault::IsProtected(GetAttributeText(smtp, "PASSWORD")));  // protected in the file
    // The tree in memory holds the password as typed, quote included; only the file has the
    // protected form.
    QCOMPARE(GetAttributeText(TalqFindPath(main.Config().ConfigRoot, "OPTIONS/SMTP_SERVER"), "PASSWORD"),
             std::string("se\"cret"));
    QCOMPARE(AttributeNames(TalqFindPath(options, "FILTER_RULES")),
             (QStringList{"DENY_CHINESE", "DENY_ASIAN", "DENY_JAPANESE"}));
    // The main window took the new interval.
    QTimer *timer = main.findChild<QTimer *>("objTimer");
    QVERIFY(timer->isActive());
    // The interval is in minutes and the timer in milliseconds: 10 * 60 * 1000 = 600000.
    QCOMPARE(timer->interval(), 600000);
  }

  void authenticationOffDropsAccountAndPassword() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    OptionsValues stored;
    stored.SmtpAuthentication = true;
    stored.SmtpAccount = "bob";
    stored.SmtpPassword = "secret";
    qnf::WriteOptions(main.Config(), stored);
    TfrmOptions dialog(main, &main);
    dialog.show();
    // Authentication was loaded as on, so this click turns it off while the account and password
    // are still stored.
    Find<QCheckBox>(dialog, "chkSmtpAuthentication")->click();
    dialog.btnOKClick();
    TalqDocument saved = ParseConfigFile(folders.Data());
    // Both attributes have to go altogether; one left behind with an empty value would still show
    // up in this list.
    QCOMPARE(AttributeNames(TalqFindPath(SavedOptions(saved), "SMTP_SERVER")),
             (QStringList{"SERVER_NAME", "SERVER_PORT"}));
  }

  void storedServerWithoutPortIsRefused() {
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    // Writes a full set of options first, so that there is an OPTIONS element whose server entry
    // can be replaced.
    qnf::WriteOptions(main.Config(), OptionsValues());
    TalqElement *smtp = TalqFindPath(main.Config().ConfigRoot, "OPTIONS/SMTP_SERVER");
    TalqClearElement(smtp);  // an SMTP_SERVER without SERVER_PORT
    TalqElement *options = TalqFindPath(main.Config().ConfigRoot, "OPTIONS");
    // The new SMTP_SERVER gets only a name. The value is passed with its surrounding quotes as
    // part of the text.
    TalqAppendAttribute(TalqAppendElement(options, "SMTP_SERVER", 0, nGrowBy), "SERVER_NAME", "\"s\"", nGrowBy);
    TfrmOptions dialog(main, &main);
    dialog.show();
    // The absent port shows as an empty field, not as the default of 25, so OK meets the same
    // refusal as an empty port typed by the user.
    QCOMPARE(Find<QLineEdit>(dialog, "edtSmtpServerPort")->text(), QString());
    dialog.btnOKClick();
    QCOMPARE(boxes.Texts, QStringList{"Please enter a positive server port."});
  }

  void unchangedOkWritesTheSameFile() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    const std::string before = ReadConfigText(folders.Data());
    TfrmOptions dialog(main, &main);
    dialog.show();
    dialog.btnOKClick();
    // Nothing was stored before, so OK with untouched controls must not add the default options to
    // the file.
    QCOMPARE(ReadConfigText(folders.Data()), before);
  }

  void cancelWritesNothing() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    const std::string before = ReadConfigText(folders.Data());
    TfrmOptions dialog(main, &main);
    dialog.show();
    // Makes a change, so that Cancel has something to discard.
    Find<QCheckBox>(dialog, "chkClearSpamExit")->click();
    Find<QPushButton>(dialog, "btnCancel")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(ReadConfigText(folders.Data()), before);
    // The tree in memory must be untouched too; otherwise a later save would carry the cancelled
    // change into the file.
    QVERIFY(GetAttributeText(TalqFindPath(main.Config().ConfigRoot, "OPTIONS"), "CLEAR_SPAM_EXIT").empty());
  }

  void choosingAMailClient_data() {
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("field");
    QTest::newRow("desktop entry") << "Evolution" << "/opt/Evo Mail/evolution";
    // This choice fills the field with a web address instead of a program.
    QTest::newRow("Hotmail") << "Hotmail" << "https://outlook.live.com/mail/";
    QTest::newRow("other empties the field") << "-- Other --" << "";
  }
  void choosingAMailClient() {
    QFETCH(QString, client);
    QFETCH(QString, field);
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    const QString fixtures = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures");
    // Both variables are set before the dialog is built, so that its list comes from the fixtures
    // and not from the clients installed on this machine.
    qputenv("XDG_DATA_HOME", (fixtures + "/user").toUtf8());
    qputenv("XDG_DATA_DIRS", (fixtures + "/system").toUtf8());
    TfrmOptions dialog(main, &main);
    dialog.show();
    auto *list = Find<QComboBox>(dialog, "cbxMailClients");
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    QCOMPARE(items, (QStringList{"-- Other --", "Thunderbird", "Evolution", "Hotmail", "KMail", "Middle Mail"}));
    QCOMPARE(list->currentIndex(), 0);
    auto *edit = Find<QLineEdit>(dialog, "edtEmailClient");
    // Some earlier text, so that the "-- Other --" row shows the field being emptied and not just
    // left empty.
    edit->setText("/usr/bin/previous");
    const int index = list->findText(client);
    list->setCurrentIndex(index);
    // Qt sends activated only when a user picks an item, not when code sets the index, so the
    // signal is sent by hand to reach the dialog's handler.
    emit list->activated(index);
    QCOMPARE(edit->text(), field);
  }

  // The dialog opens on its first page unless its opener names the page
  // of the setting it is opened for; the page shows from the first paint.
  void opensOnTheNamedPage_data() {
    QTest::addColumn<int>("page");  // -1: none named
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("control");  // a control of that page
    QTest::newRow("none named") << -1 << "General" << "cbxMailClients";
    QTest::newRow("General") << int(qnf::OptionsPage::General) << "General" << "cbxMailClients";
    QTest::newRow("Message") << int(qnf::OptionsPage::Message) << "Message" << "chkAutoCheck";
    QTest::newRow("SMTP") << int(qnf::OptionsPage::Smtp) << "SMTP" << "edtSmtpServer";
    QTest::newRow("Filtering") << int(qnf::OptionsPage::Filtering) << "Filtering" << "chkFilterChinese";
  }
  void opensOnTheNamedPage() {
    QFETCH(int, page);
    QFETCH(QString, tab);
    QFETCH(QString, control);
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    TfrmOptions dialog(main, &main);
    // Named before show(), since the page has to be in place when the window first appears.
    if (page >= 0) dialog.OpenOnPage(static_cast<qnf::OptionsPage>(page));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *pages = Find<QTabWidget>(dialog, "pgcMain");
    QCOMPARE(pages->tabText(pages->currentIndex()), tab);
    // With no page named, -1 in the row stands for General.
    QCOMPARE(int(dialog.CurrentPage()), page < 0 ? int(qnf::OptionsPage::General) : page);
    // A control on a page that is not current is not visible, so this checks the page itself as
    // well as the tab title.
    QVERIFY(Find<QWidget>(dialog, control.toLatin1().constData())->isVisible());
  }

  // The main window's openers: the Options commands, and the question for
  // a mail client (on the page where it is chosen).
  void mainWindowOpensOnTheSettingsPage_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("tab");
    QTest::newRow("Options button") << "btnOptions" << "General";
    QTest::newRow("Options menu item") << "Options1" << "General";
    QTest::newRow("no mail client, specify it now") << "btnMailClient" << "General";
  }
  void mainWindowOpensOnTheSettingsPage() {
    QFETCH(QString, action);
    QFETCH(QString, tab);
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    // Answers Yes, unlike Boxes, so that the question about a missing mail client leads on to the
    // options dialog.
    Prompter::SetAnswerer([](Prompter::Kind, const QString &) { return true; });
    QString shown;
    // Waiting before the action is triggered, because the dialog is modal and trigger() returns
    // only after it has closed.
    WhenModal<TfrmOptions> options([&](TfrmOptions &dialog) {
      auto *pages = Find<QTabWidget>(dialog, "pgcMain");
      shown = pages->tabText(pages->currentIndex());
    });
    main.findChild<QAction *>(action)->trigger();
    // Taken out before the checks: a failed check leaves the slot at once and would keep the
    // answerer installed for later cases.
    Prompter::SetAnswerer({});
    // Without this, a dialog that did not open would show up only as an empty tab title.
    QVERIFY(options.Ran());
    QCOMPARE(shown, tab);
  }
};

QTEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"
