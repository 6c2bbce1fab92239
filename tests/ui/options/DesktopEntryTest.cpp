// Desktop entries: the mail clients the options dialog offers, the command
// a client gives the mail-client field, and the autostart entry.

#include <QFile>
#include <QtTest>

#include "UiTestFolders.h"
#include "ui/options/AutostartEntry.h"
#include "ui/options/DesktopEntry.h"
#include "ui/options/MailClients.h"

using qnf::DesktopEntry;
using qnf::MailClients;

// Tests the reading of desktop entries, the start command taken from them, and the writing and
// removal of the autostart entry. The entry files come from the folder in fixtures_. The variables
// set in initTestCase supply the values for %NAME% references, both in those files and in the
// command strings of extractProgram. Listing clients goes through the XDG folder variables, while
// commandOfEntry names an entry file directly.
class DesktopEntryTest : public QObject {
  Q_OBJECT
 private:
  QString fixtures_ = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures");

 private slots:
  void initTestCase() {
    qputenv("QNF_TEST_MAILDIR", "/opt/kde");
    qputenv("QNF_TEST_PROFILE", "work");
    // 300 characters, longer than the 259 allowed for an expanded command in extractProgram_data.
    qputenv("QNF_TEST_LONG", QByteArray(300, 'x'));
    // Removed explicitly, since a value inherited from the caller's environment would be expanded
    // and break the undefined rows.
    qunsetenv("QNF_TEST_UNDEFINED");
  }

  void installedClientsInOrder() {
    UiTestFolders folders;
    qputenv("XDG_DATA_HOME", (fixtures_ + "/user").toUtf8());
    qputenv("XDG_DATA_DIRS", (fixtures_ + "/missing:" + fixtures_ + "/system").toUtf8());
    QStringList names;
    for (const qnf::MailClient &client : MailClients::Installed()) names << client.Name;
    // The user's entries first; a hidden user entry hides the system one;
    // entries that are no Email application are left out.
    QCOMPARE(names, (QStringList{"Thunderbird", "Evolution", "Hotmail", "KMail", "Middle Mail"}));
  }

  void commandOfEntry_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("command");
    QTest::newRow("field code removed") << "user/applications/thunderbird.desktop" << "thunderbird";
    QTest::newRow("quoted path without its arguments")
        << "system/applications/evolution.desktop" << "/opt/Evo Mail/evolution";
    QTest::newRow("reference at the start")
        << "system/applications/kde/kmail.desktop" << "/opt/kde/kmail -composer";
    QTest::newRow("reference in the middle, escaped blank")
        << "system/applications/middle.desktop" << "/usr/bin/middle-mail --profile=work";
  }
  void commandOfEntry() {
    QFETCH(QString, entry);
    QFETCH(QString, command);
    const auto got = MailClients::CommandOf(fixtures_ + "/" + entry);
    // Checked first: a failed QVERIFY leaves the slot, so an empty optional is not dereferenced
    // below.
    QVERIFY(got.has_value());
    QCOMPARE(*got, command);
  }

  void missingEntryGivesNothing() {
    QVERIFY(!MailClients::CommandOf(fixtures_ + "/no-such.desktop").has_value());
  }

  void extractProgram_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("program");
    // Without a leading quote the text is taken whole, arguments included.
    QTest::newRow("plain") << "mutt -y" << "mutt -y";
    QTest::newRow("quoted with arguments") << "\"/opt/a b/mail\" -compose \"x\"" << "/opt/a b/mail";
    // Two quotes in a row stand for one, so the quoted part ends only at the quote after b.
    QTest::newRow("doubled quote inside") << "\"/opt/a\"\"b\" -x" << "/opt/a\"b";
    QTest::newRow("escaped quote inside") << "\"/opt/a\\\"b\" -x" << "/opt/a\"b";
    // An empty quoted part would leave no program to name, so the command comes back unchanged.
    QTest::newRow("empty quoted part stays whole") << "\"\" -x" << "\"\" -x";
    QTest::newRow("unclosed quote") << "\"/opt/mail" << "/opt/mail";
    QTest::newRow("reference first") << "%QNF_TEST_MAILDIR%/kmail" << "/opt/kde/kmail";
    QTest::newRow("quoted reference") << "\"%QNF_TEST_MAILDIR%/k mail\" %u" << "/opt/kde/k mail";
    QTest::newRow("reference in the middle") << "mail --p=%QNF_TEST_PROFILE% -x" << "mail --p=work -x";
    QTest::newRow("two references") << "%QNF_TEST_MAILDIR%/%QNF_TEST_PROFILE%" << "/opt/kde/work";
    QTest::newRow("undefined left as written") << "%QNF_TEST_UNDEFINED%/mail" << "%QNF_TEST_UNDEFINED%/mail";
    // The first name is unknown, so its opening percent sign and name stay. Its closing percent
    // sign then opens the reference to QNF_TEST_PROFILE, which becomes "work".
    QTest::newRow("undefined then defined")
        << "%QNF_TEST_UNDEFINED%QNF_TEST_PROFILE%" << "%QNF_TEST_UNDEFINEDwork";
    QTest::newRow("single percent") << "mail 50%" << "mail 50%";
    QTest::newRow("only double percent") << "mail %%" << "mail %%";
    // Expanded, this would be 300 + 5 = 305 characters, so the reference is left as written.
    QTest::newRow("expansion beyond 259 characters") << "%QNF_TEST_LONG%/mail" << "%QNF_TEST_LONG%/mail";
  }
  void extractProgram() {
    QFETCH(QString, command);
    QFETCH(QString, program);
    QCOMPARE(MailClients::ExtractProgram(command), program);
  }

  void fieldCodesOnlyAsWholeArguments() {
    // The bare %u and %F go. The %u inside --x=%u, the quoted %f and the %% stay, because none of
    // them is an unquoted field code standing alone.
    QCOMPARE(DesktopEntry::CommandWithoutFieldCodes("mail %u --x=%u \"%f\" %% %F"),
             QString("mail --x=%u \"%f\" %%"));
  }

  void listValues() {
    QTemporaryDir dir;
    QFile file(dir.filePath("a.desktop"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The Name in the other group must not be picked up. In the file the category text reads A\;B,
    // so that semicolon belongs to the value, and the empty parts after Email are dropped.
    file.write("[Other]\nName=Wrong\n[Desktop Entry]\nName=Right\nCategories=A\\;B;Email;;\n");
    // Closing flushes the buffered text, so that Load sees the whole file.
    file.close();
    DesktopEntry entry;
    QVERIFY(entry.Load(file.fileName()));
    QCOMPARE(entry.Value("Name"), QString("Right"));
    QCOMPARE(entry.List("Categories"), (QStringList{"A;B", "Email"}));
  }

  void autostartEntry_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("execLine");
    QTest::newRow("plain") << "/opt/quenfold/quenfold" << "Exec=\"/opt/quenfold/quenfold\"";
    QTest::newRow("blank") << "/opt/my apps/quenfold" << "Exec=\"/opt/my apps/quenfold\"";
    // Exec quoting escapes " ` $ \ with a backslash; the file's string
    // escapes then double every backslash; "%" is doubled for Exec.
    QTest::newRow("reserved characters")
        << "/opt/a\"b`c$d\\e%f/quenfold" << "Exec=\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f/quenfold\"";
  }
  void autostartEntry() {
    QFETCH(QString, program);
    QFETCH(QString, execLine);
    UiTestFolders folders;
    QVERIFY(!qnf::AutostartEntry::Exists());
    QCOMPARE(qnf::AutostartEntry::Path(), folders.Config() + "/autostart/Quenfold.desktop");
    QVERIFY(qnf::AutostartEntry::Write(program));
    QFile file(qnf::AutostartEntry::Path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Split into lines so that a whole line must match; the order of the lines is not checked.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    QVERIFY(lines.contains("[Desktop Entry]"));
    QVERIFY(lines.contains("Type=Application"));
    QVERIFY2(lines.contains(execLine), qPrintable(lines.join(" | ")));
    QVERIFY(qnf::AutostartEntry::Remove());
    QVERIFY(!qnf::AutostartEntry::Exists());
    QVERIFY(qnf::AutostartEntry::Remove());  // nothing to remove is no failure
  }
};

QTEST_MAIN(DesktopEntryTest)
#include "DesktopEntryTest.moc"
