// The account wizard on its own: pages and buttons, server types and their
// ports, every page check, the Enter key, the duplicate check, Cancel, the
// stored attributes and a failed save.

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>

#include <QStyleOption>

#include "AppFont.h"
#include "AccountsTestSupport.h"
#include "config/PasswordVault.h"
#include "ui/accounts/TfrmNewAccount.h"

using qnf::TfrmMain;
using qnf::TfrmNewAccount;

namespace {

QString Title(const TfrmNewAccount &wizard) { return wizard.lblTitle->text(); }

// %1 takes the field's caption as the user reads it, not its object name.
const char kUnstorable[] = "Please remove the double quote or control character from \"%1\".";

// Where page 3's server-type row stands: its caption, the list and the
// word after it, in the wizard's own coordinates, and the wizard's size.
QList<QRect> ServerTypeRow(const TfrmNewAccount &wizard) {
  // The parts come in the order of the widget tree, which is the same for two wizards built alike,
  // so two results can be compared as whole lists. The word after the list is found by its text,
  // the caption by being the list's buddy.
  QList<QRect> row;
  for (const QWidget *part : wizard.TabSheet3->findChildren<QWidget *>()) {
    const auto *label = qobject_cast<const QLabel *>(part);
    const bool caption = label && (label->buddy() == wizard.cbxServerType || label->text() == "Server.");
    if (part == wizard.cbxServerType || caption) row << QRect(part->mapTo(&wizard, QPoint()), part->size());
  }
  // The wizard's size goes in as one more rectangle, so the same comparison also catches a window
  // that grew or shrank.
  row << QRect(QPoint(), wizard.size());
  return row;
}

// The control has the focus and is drawn with its focus mark.
QString FocusFault(QWidget *control) {
  // An empty result means no fault. Returning text instead of a bool lets the callers poll for the
  // empty string and print the reason when it never comes.
  if (!control->hasFocus()) return control->objectName() + " has no focus";
  QStyleOption option;
  option.initFrom(control);
  // Having the focus is not enough: styles may draw the focus mark only when the window is also in
  // its keyboard focus state, which initFrom copies into the option.
  if (!(option.state & QStyle::State_HasFocus) || !(option.state & QStyle::State_KeyboardFocusChange))
    return control->objectName() + " is not drawn as focused";
  return QString();
}

// The control looks different with the focus than without it.
bool FocusMarkShows(QWidget *control) {
  // The control must have the focus on entry, or both pictures would be taken without it and come
  // out alike. The focus is given back at the end, so the caller finds it where it was.
  const QImage focused = control->grab().toImage();
  control->clearFocus();
  const QImage unfocused = control->grab().toImage();
  control->setFocus();
  return focused != unfocused;
}

}  // namespace

// Each test builds its folders, the boxes, the main window and then the wizard, in that order. The
// wizard is a local that also has the main window as parent, so it must be declared after it:
// locals end in reverse order, and a main window that ended first would delete a wizard living on
// the stack. Slots ending in _data supply the rows for the test of the same name.
class WizardTest : public QObject {
  Q_OBJECT
 private slots:
  void pagesTitlesAndButtons() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    // The lister holds its own copy of the names and shares the counter, so the temporary
    // FakeProfiles may end with this statement.
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));

    QCOMPARE(wizard.windowTitle(), QString("New Email Account Wizard"));
    QVERIFY(!wizard.EditMode);
    QVERIFY(wizard.PreviousDescription.empty());
    // Opening the wizard does not ask for profiles; that waits until MAPI is chosen.
    QVERIFY(!wizard.ProfilesListed);
    QCOMPARE(wizard.cbxServerType->currentIndex(), 0);
    QCOMPARE(wizard.cbxServerType->count(), 4);
    QCOMPARE(wizard.cbxServerType->itemText(0), QString("POP3"));
    QCOMPARE(wizard.cbxServerType->itemText(1), QString("IMAP"));
    QCOMPARE(wizard.cbxServerType->itemText(3), QString("MAPI (e.g. MS Exchange Server)"));
    QVERIFY(!wizard.cbxServerType->isEditable());
    // POP3 and its port 110 are there from the start, before any choice has run the change
    // handler.
    QCOMPARE(wizard.edtServerPort->text(), QString("110"));
    QCOMPARE(wizard.cbxProfileName->count(), 0);
    QCOMPARE(wizard.edtPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(wizard.btnBack->text(), QString("< Back"));
    QCOMPARE(wizard.btnNext->text(), QString("Next >"));
    QCOMPARE(wizard.btnFinish->text(), QString("Finish"));
    QCOMPARE(wizard.btnCancel->text(), QString("Cancel"));

    // Title, Back, and which of Next and Finish shows, page by page.
    const struct {
      // The last two pages share a title, so the loop below compares the page number as well.
      QString title;
      bool back;
    } pages[] = {{"Description", false},
                 {"Internet E-mail Address", true},
                 {"E-mail Server Names", true},
                 {"Internet Mail Logon", true},
                 {"Internet Mail Logon", true}};
    WizardEntries entries;
    for (int page = 0; page < 5; ++page) {
      // Page 0 is already in view, so the first call does nothing; each later one fills one page
      // and clicks Next once.
      QVERIFY(AdvanceTo(wizard, page, entries));
      QCOMPARE(wizard.CurrentPage(), page);
      QCOMPARE(Title(wizard), pages[page].title);
      QCOMPARE(wizard.btnBack->isEnabled(), pages[page].back);
      const bool last = page == 4;
      // isVisible is true only while the wizard itself is shown, so this relies on the show()
      // above.
      QCOMPARE(wizard.btnNext->isVisible(), !last);
      QCOMPARE(wizard.btnFinish->isVisible(), last);
      QCOMPARE(wizard.btnFinish->isDefault(), last);
    }
    // Finish takes Next's place.
    QCOMPARE(wizard.btnFinish->geometry(), wizard.btnNext->geometry());

    // Back runs no check and changes nothing, down to page 1.
    wizard.edtPassword->setText("");
    // The first Back goes from page 4 to page 3, where the password is now empty. Next would
    // refuse to leave that page, but Back goes on down to page 0 with no box shown.
    for (int page = 3; page >= 0; --page) {
      QTest::mouseClick(wizard.btnBack, Qt::LeftButton);
      QCOMPARE(wizard.CurrentPage(), page);
      QVERIFY(wizard.btnNext->isVisible());
      QVERIFY(!wizard.btnFinish->isVisible());
      QVERIFY(!wizard.btnFinish->isDefault());
    }
    QCOMPARE(Title(wizard), QString("Description"));
    QCOMPARE(wizard.edtDescription->text(), QString("Home"));
    QVERIFY(boxes.Seen.isEmpty());
    QVERIFY(main.AccountDescriptions().empty());
  }

  // A row lists the types chosen one after another, what is typed into the port just before the
  // last choice, and then the port and the visible panels that must result.
  void serverTypesSetAndKeepPorts_data() {
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<QString>("typed");  // typed into the port before the last choice
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("serverPanel");
    QTest::addColumn<bool>("mapiPanel");
    // Traced: the port starts at 110, 995 is typed over it, and choosing IMAP writes 143.
    QTest::newRow("IMAP replaces a typed port") << QList<int>{1} << "995" << "143" << true << false;
    QTest::newRow("POP3 again puts 110") << QList<int>{1, 0} << "" << "110" << true << false;
    // The selection does not change here, as POP3 is already chosen. Only the list's activated
    // signal tells the wizard, so the port must be reset on activation and not on a change of
    // index.
    QTest::newRow("POP3 chosen again replaces a typed port") << QList<int>{0} << "995" << "110" << true << false;
    // Types 2 and 3 bring no port of their own, so whatever the field holds must survive the
    // choice.
    QTest::newRow("Hotmail/MSN keeps the port, no panel") << QList<int>{2} << "995" << "995" << false << false;
    QTest::newRow("MAPI keeps the port") << QList<int>{3} << "995" << "995" << false << true;
    QTest::newRow("IMAP after MAPI") << QList<int>{3, 1} << "" << "143" << true << false;
  }
  void serverTypesSetAndKeepPorts() {
    QFETCH(QList<int>, choices);
    QFETCH(QString, typed);
    QFETCH(QString, port);
    QFETCH(bool, serverPanel);
    QFETCH(bool, mapiPanel);
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    // The panels lie on page 2 and count as visible only while that page is in view.
    QVERIFY(AdvanceTo(wizard, 2, WizardEntries()));
    for (int i = 0; i < choices.size(); ++i) {
      // Typed only before the last choice, so that this one choice decides whether the text stays.
      // An empty value leaves the port as the earlier choices set it.
      if (i == choices.size() - 1 && !typed.isEmpty()) wizard.edtServerPort->setText(typed);
      ChooseServerType(wizard, choices[i]);
    }
    QCOMPARE(wizard.edtServerPort->text(), port);
    QCOMPARE(wizard.pnlServerInfo->isVisible(), serverPanel);
    QCOMPARE(wizard.pnlMAPIInfo->isVisible(), mapiPanel);
  }

  // Choosing a server type never moves the row it is chosen in, so the
  // pointer stays on the list: from each type to each other, at the
  // default font and with the desktop's font set larger, and also when
  // the wizard opens with a type already chosen (edit mode).
  void serverTypeRowStaysInPlace_data() {
    QTest::addColumn<int>("points");  // 0: the default font
    QTest::addColumn<int>("preset");  // the type chosen before showing, -1 none
    // Ten rows: two font sizes, each with no preset and with each of the four types. The row names
    // are built in temporaries, which is fine because newRow copies them.
    for (int points : {0, 11}) {
      QTest::newRow(qPrintable(QString("%1 pt").arg(points))) << points << -1;
      for (int type = TfrmNewAccount::Pop3; type <= TfrmNewAccount::Mapi; ++type)
        QTest::newRow(qPrintable(QString("%1 pt, opened as type %2").arg(points).arg(type))) << points << type;
    }
  }
  void serverTypeRowStaysInPlace() {
    QFETCH(int, points);
    QFETCH(int, preset);
    // Declared before every window, so all of them are built with this font and are gone before
    // the object ends.
    const AppFont desktop(AppFont::Desktop(points));
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    FakeProfiles profiles;
    profiles.Names = {"Outlook"};
    // The row as a new wizard shows it.
    QList<QRect> expected;
    {
      TfrmNewAccount fresh(main, profiles.Lister(), &main);
      fresh.show();
      QVERIFY(AdvanceTo(fresh, 2, WizardEntries()));
      // Measured with POP3 chosen, the state of a new wizard; every other type and preset must
      // match it to the pixel.
      expected = ServerTypeRow(fresh);
      // Two labels, the list and the window size. Without this check a search that found no parts
      // would give two lists that match and prove nothing about the row.
      QCOMPARE(expected.size(), 4);
    }
    TfrmNewAccount wizard(main, profiles.Lister(), &main);
    // Setting the index in code does not run the change handler, so the panels are brought into
    // line by a direct call before the wizard is shown.
    if (preset >= 0) {
      wizard.cbxServerType->setCurrentIndex(preset);
      wizard.UpdateServerTypePanels();
    }
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QVERIFY(PassTo(wizard, 0));
    wizard.edtDescription->setText("Home");
    wizard.edtEmailAddress->setText("me@example.org");
    QVERIFY(PassTo(wizard, 2));
    QCOMPARE(ServerTypeRow(wizard), expected);
    // The middle of the list, as a user's pointer would stand on it. It is taken once and must go
    // on hitting the list after every choice.
    const QPoint pointer = wizard.cbxServerType->mapTo(&wizard, wizard.cbxServerType->rect().center());
    // All sixteen pairs, a type followed by itself included.
    for (int from = TfrmNewAccount::Pop3; from <= TfrmNewAccount::Mapi; ++from) {
      for (int to = TfrmNewAccount::Pop3; to <= TfrmNewAccount::Mapi; ++to) {
        ChooseServerType(wizard, from);
        ChooseServerType(wizard, to);
        // Qt posts layout requests instead of acting on them at once. Without delivering them
        // here, the row would be measured before the new panel had its effect.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(ServerTypeRow(wizard), expected);
        // Equal rectangles do not show whether another widget now covers the list; asking which
        // child lies under the pointer does.
        QCOMPARE(wizard.childAt(pointer), static_cast<QWidget *>(wizard.cbxServerType));
      }
    }
  }

  // The control that has the focus when a page opens shows its focus
  // mark, though the wizard was opened and its pages reached with the
  // mouse, on the way forward and back.
  void focusedControlShowsItsMark() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    // The control expected to have the focus on each page, by page number. Page 2 starts on the
    // server type list and the last page on Finish.
    QWidget *const focused[] = {wizard.edtDescription, wizard.edtEmailAddress, wizard.cbxServerType,
                                wizard.edtAccount, wizard.btnFinish};
    for (int page = 0; page < 5; ++page) {
      QVERIFY(AdvanceTo(wizard, page, WizardEntries()));
      // Polled, because focus and window activation may arrive through later events. The message
      // is worked out anew, so it names the fault still present at the end.
      QTRY_VERIFY2(FocusFault(focused[page]).isEmpty(), qPrintable(FocusFault(focused[page])));
    }
    for (int page = 3; page >= 0; --page) {
      QTest::mouseClick(wizard.btnBack, Qt::LeftButton);
      QTRY_VERIFY2(FocusFault(focused[page]).isEmpty(), qPrintable(FocusFault(focused[page])));
    }
    // The fields still hold what the way forward typed, so Next passes pages 0 and 1 without
    // filling them again.
    QVERIFY(PassTo(wizard, 2));
    QTRY_VERIFY2(FocusFault(wizard.cbxServerType).isEmpty(), qPrintable(FocusFault(wizard.cbxServerType)));
    // The list, unlike an edit field, shows the focus by its mark alone.
    QVERIFY(FocusMarkShows(wizard.cbxServerType));
  }

  // The port is replaced only when UpdateServerTypePanels runs. setCurrentIndex does not emit
  // activated, so 2110 stays after IMAP is set in code and turns to 143 only with the call that
  // follows.
  void selectionSetInCodeLeavesThePort() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.edtServerPort->setText("2110");
    wizard.cbxServerType->setCurrentIndex(TfrmNewAccount::Imap);
    QCOMPARE(wizard.edtServerPort->text(), QString("2110"));
    wizard.UpdateServerTypePanels();
    QCOMPARE(wizard.edtServerPort->text(), QString("143"));
    // No type chosen: nothing changes.
    wizard.edtServerPort->setText("2110");
    // An index of -1 means no selection. There is no default port to take for it, so the call must
    // leave 2110 alone.
    wizard.cbxServerType->setCurrentIndex(-1);
    wizard.UpdateServerTypePanels();
    QCOMPARE(wizard.edtServerPort->text(), QString("2110"));
  }

  // A row names the page, the server type, the field and its text, then the box expected from Next
  // and the text left in the field. The type matters because it decides which checks run.
  void pageChecks_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("complaint");  // empty: Next passes
    QTest::addColumn<QString>("shown");      // the field's text afterwards

    const QString description = "Please enter a valid description.";
    const QString address = "Please enter a valid email address.";
    const QString server = "Please enter a valid mail incoming server.";
    const QString port = "Please enter a positive server port.";
    const QString account = "Please enter your account name.";
    const QString password = "Please enter your account password.";
    const QString mapi = "Unable to find any installed MAPI mail client,MAPI disabled.";

    QTest::newRow("empty description") << 0 << 0 << "edtDescription" << "" << description << "";
    // The trimmed text is put back even when the page refuses it: the blanks are gone from the
    // field although the complaint was shown.
    QTest::newRow("blank description") << 0 << 0 << "edtDescription" << " \t " << description << "";
    QTest::newRow("description trimmed") << 0 << 0 << "edtDescription" << "  My box \t" << "" << "My box";
    QTest::newRow("empty address") << 1 << 0 << "edtEmailAddress" << "  " << address << "";
    QTest::newRow("address without at sign") << 1 << 0 << "edtEmailAddress" << "me.example.org" << address
                                             << "me.example.org";
    QTest::newRow("address without dot") << 1 << 0 << "edtEmailAddress" << "me@example" << address << "me@example";
    // An at sign and a dot must both be present, but the dot may stand anywhere: this passes,
    // while "me@example" above has no dot and is refused.
    QTest::newRow("dot only before the at sign") << 1 << 0 << "edtEmailAddress" << "first.last@example" << ""
                                                 << "first.last@example";
    QTest::newRow("address trimmed") << 1 << 0 << "edtEmailAddress" << " me@example.org " << "" << "me@example.org";
    QTest::newRow("empty server") << 2 << 0 << "edtIncomingServer" << " " << server << "";
    QTest::newRow("server trimmed") << 2 << 1 << "edtIncomingServer" << " imap.example.org " << ""
                                    << "imap.example.org";
    // Unlike the other fields the port is not trimmed: " 110" is refused and stays as typed. The
    // row names carry the text in quotes, so the empty one can still be told apart.
    for (const char *bad : {"0", "-1", "-5", "abc", "", " 110", "+110", "1.5"})
      QTest::addRow("port '%s'", bad) << 2 << 0 << "edtServerPort" << bad << port << bad;
    QTest::newRow("port 70000") << 2 << 1 << "edtServerPort" << "70000" << "" << "70000";
    // Judged by its number but kept as typed, with the zero in front.
    QTest::newRow("port 0110") << 2 << 0 << "edtServerPort" << "0110" << "" << "0110";
    // The server fields are hidden for this type, so Next does not complain about what they hold,
    // not even about "abc" as a port in the next row.
    QTest::newRow("Hotmail/MSN: no server check") << 2 << 2 << "edtIncomingServer" << "" << "" << "";
    QTest::newRow("Hotmail/MSN: no port check") << 2 << 2 << "edtServerPort" << "abc" << "" << "abc";
    // The fake lister has no names here, so page 2 cannot be left with MAPI chosen. The server
    // field plays no part and keeps its "x".
    QTest::newRow("MAPI without profiles") << 2 << 3 << "edtIncomingServer" << "x" << mapi << "x";
    QTest::newRow("empty account") << 3 << 0 << "edtAccount" << " " << account << "";
    QTest::newRow("empty password") << 3 << 1 << "edtPassword" << "  " << password << "";
    // Only the blanks at the ends go; the one inside belongs to the password.
    QTest::newRow("password trimmed") << 3 << 0 << "edtPassword" << " pass word " << "" << "pass word";
    QTest::newRow("account trimmed") << 3 << 2 << "edtAccount" << "\tme " << "" << "me";
  }
  void pageChecks() {
    QFETCH(int, page);
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, complaint);
    QFETCH(QString, shown);
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    WizardEntries entries;
    entries.ServerType = type;
    // AdvanceTo stops with the wanted page in view but not yet filled. FillPage then gives every
    // field on it a good value, so only the field under test can cause a complaint.
    QVERIFY(AdvanceTo(wizard, page, entries));
    FillPage(wizard, entries);
    // Found by object name, so the names in the rows must match those the wizard gives its fields.
    auto *edit = wizard.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setText(value);
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    if (complaint.isEmpty()) {
      QVERIFY2(boxes.Seen.isEmpty(), qPrintable(boxes.Texts().join('|')));
      QCOMPARE(wizard.CurrentPage(), page + 1);
    } else {
      // Compared as a whole list: a page that fails must show this one box and no second one.
      QCOMPARE(boxes.Texts(), QStringList{complaint});
      QCOMPARE(boxes.Seen[0].first, qnf::Prompter::Kind::Info);
      QCOMPARE(wizard.CurrentPage(), page);
    }
    QCOMPARE(edit->text(), shown);
  }

  void mapiAccountNameNotRequired() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    FakeProfiles profiles;
    // One profile is needed to leave page 2 with MAPI chosen.
    profiles.Names = {"Office"};
    TfrmNewAccount wizard(main, profiles.Lister(), &main);
    wizard.show();
    WizardEntries entries;
    entries.ServerType = TfrmNewAccount::Mapi;
    QVERIFY(AdvanceTo(wizard, 3, entries));
    QVERIFY(!wizard.edtAccount->isEnabled());
    QVERIFY(!wizard.lblAccount->isEnabled());
    // The password is required for MAPI too, although the account name is not.
    wizard.edtPassword->setText("");
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    QCOMPARE(boxes.TakeTexts(), QStringList{"Please enter your account password."});
    wizard.edtPassword->setText("pw");
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    QVERIFY(boxes.Seen.isEmpty());
    QCOMPARE(wizard.CurrentPage(), 4);

    // Back to POP3: the account name is enabled and required again.
    QTest::mouseClick(wizard.btnBack, Qt::LeftButton);
    // Two steps back, from page 4 over page 3 to page 2, where the type is chosen.
    QTest::mouseClick(wizard.btnBack, Qt::LeftButton);
    ChooseServerType(wizard, TfrmNewAccount::Pop3);
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    QCOMPARE(wizard.CurrentPage(), 3);
    QVERIFY(wizard.edtAccount->isEnabled());
    QVERIFY(wizard.lblAccount->isEnabled());
    // The account field was disabled when page 3 was filled, so FillPage skipped it and it is
    // still empty. The password "pw" is in place, so the account name is the only thing left to
    // complain about.
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    QCOMPARE(boxes.TakeTexts(), QStringList{"Please enter your account name."});
  }

  void profilesAreListedOnce() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    FakeProfiles none;
    TfrmNewAccount wizard(main, none.Lister(), &main);
    wizard.show();
    QVERIFY(AdvanceTo(wizard, 2, WizardEntries()));
    ChooseServerType(wizard, TfrmNewAccount::Mapi);
    // Set even though the lister returned no names: it records that the question was asked, not
    // that something was found.
    QVERIFY(wizard.ProfilesListed);
    QCOMPARE(*none.Calls, 1);
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    QCOMPARE(boxes.TakeTexts(), QStringList{"Unable to find any installed MAPI mail client,MAPI disabled."});
    ChooseServerType(wizard, TfrmNewAccount::Imap);
    ChooseServerType(wizard, TfrmNewAccount::Mapi);
    // Leaving MAPI and coming back does not ask again, so the count stays at 1 and the empty list
    // stands for the life of this wizard.
    QCOMPARE(*none.Calls, 1);

    // With names: the first is selected; names the configuration could not
    // hold are left out.
    FakeProfiles some;
    // The first name holds double quotes and is dropped. Two of three remain, and "Office" moves
    // up to be the selected one.
    some.Names = {"Work \"main\"", "Office", "Home"};
    TfrmNewAccount second(main, some.Lister(), &main);
    second.cbxServerType->setCurrentIndex(TfrmNewAccount::Mapi);
    second.UpdateServerTypePanels();
    QCOMPARE(second.cbxProfileName->count(), 2);
    QCOMPARE(second.cbxProfileName->currentText(), QString("Office"));
    second.UpdateServerTypePanels();
    QCOMPARE(*some.Calls, 1);
    QCOMPARE(second.cbxProfileName->count(), 2);

    // A failed listing lists nothing.
    FakeProfiles failing;
    failing.Names = {"Office"};
    failing.Succeeds = false;
    TfrmNewAccount third(main, failing.Lister(), &main);
    // Called directly to see the return value: a lister that fails gives false, and its "Office"
    // never reaches the list.
    QVERIFY(!third.ListMapiProfiles());
    QCOMPARE(third.cbxProfileName->count(), 0);
  }

  void pop3AccountIsStoredInOrder() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    WizardEntries entries;
    // The blanks at the ends must be gone from the box text, the menu and the file alike.
    entries.Description = "  Home box ";
    // A password may hold what other values cannot: it is stored protected.
    entries.Password = " s3\"cr\\et ";
    QVERIFY(AdvanceTo(wizard, 4, entries));
    // No box so far means the password, with its quote and backslash, passed the page checks that
    // refuse a quote in other fields.
    QVERIFY(boxes.Seen.isEmpty());
    QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    QCOMPARE(boxes.Texts(), QStringList{"New account Home box saved."});
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QVERIFY(!wizard.EditMode);
    QCOMPARE(MenuNames(main), QStringList{"Home box"});

    // In the file: the attributes in order, the password protected.
    const std::string text = ReadConfigText(folders.Data());
    // Searches for a piece of the password without its double quote, so the plain text would be
    // found even if the quote were written in some other form.
    QVERIFY(text.find("cr\\et") == std::string::npos);
    TalqDocument saved = ParseConfigFile(folders.Data());
    QVERIFY(saved);
    TalqElement *account = TalqFindPath(saved.get(), "QNF_CONFIGURATION/EMAIL_ACCOUNT");
    QVERIFY(account);
    // Seven attributes and no MAPI_PROFILE, because the profile list of this wizard is empty.
    QCOMPARE(AttributeNames(account), (QStringList{"DESCRIPTION", "ADDRESS", "SERVER_TYPE", "INCOMING_SERVER",
                                                   "ACCOUNT_NAME", "PASSWORD", "SERVER_PORT"}));
    QCOMPARE(GetAttributeText(account, "DESCRIPTION"), std::string("Home box"));
    QCOMPARE(GetAttributeText(account, "ADDRESS"), std::string("me@example.org"));
    QCOMPARE(GetAttributeText(account, "SERVER_TYPE"), std::string("0"));
    QCOMPARE(GetAttributeText(account, "INCOMING_SERVER"), std::string("pop.example.org"));
    QCOMPARE(GetAttributeText(account, "ACCOUNT_NAME"), std::string("me"));
    QCOMPARE(GetAttributeText(account, "SERVER_PORT"), std::string("110"));
    QVERIFY(qnf::PasswordVault::IsProtected(GetAttributeText(account, "PASSWORD")));
    // ... and in memory the plain password, trimmed; read back the same.
    QCOMPARE(GetAttributeText(qnf::FindEmailAccount(main.Config(), "Home box"), "PASSWORD"), std::string("s3\"cr\\et"));
    // A second configuration on the same folders takes its values from the file and not from the
    // main window's memory, so the protected password has to make the whole way back to plain
    // text.
    qnf::Configuration reread(folders.Data().toStdString(), folders.Settings().toStdString());
    qnf::LoadConfiguration(reread);
    QCOMPARE(qnf::ReadEmailAccount(qnf::FindEmailAccount(reread, "Home box")).Password, std::string("s3\"cr\\et"));
  }

  void hiddenFieldsAndListedProfileAreWritten() {
    // A Hotmail/MSN account keeps what the hidden server fields hold, and
    // MAPI_PROFILE is written whenever the profile list holds a name.
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    FakeProfiles profiles;
    profiles.Names = {"Office", "Home"};
    TfrmNewAccount wizard(main, profiles.Lister(), &main);
    wizard.show();
    WizardEntries entries;
    entries.ServerType = TfrmNewAccount::Mapi;
    QVERIFY(AdvanceTo(wizard, 2, entries));
    // AdvanceTo left page 2 unfilled, so this call is what chooses MAPI and thereby fills the
    // profile list that the next line selects from.
    FillPage(wizard, entries);
    wizard.cbxProfileName->setCurrentIndex(1);
    ChooseServerType(wizard, TfrmNewAccount::Hotmail);
    wizard.edtServerPort->setText("abc");
    // Must follow the choice above: FillPage compares the list with this value and would switch
    // back to MAPI. Port is empty in the entries, so "abc" is not overwritten on the way.
    entries.ServerType = TfrmNewAccount::Hotmail;
    QVERIFY(AdvanceTo(wizard, 4, entries));
    QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    TalqDocument saved = ParseConfigFile(folders.Data());
    TalqElement *account = TalqFindPath(saved.get(), "QNF_CONFIGURATION/EMAIL_ACCOUNT");
    QVERIFY(account);
    QCOMPARE(AttributeNames(account).last(), QString("MAPI_PROFILE"));
    QCOMPARE(GetAttributeText(account, "MAPI_PROFILE"), std::string("Home"));
    QCOMPARE(GetAttributeText(account, "SERVER_TYPE"), std::string("2"));
    QCOMPARE(GetAttributeText(account, "INCOMING_SERVER"), std::string("pop.example.org"));
    QCOMPARE(GetAttributeText(account, "SERVER_PORT"), std::string("abc"));
  }

  void enterAdvancesOnePage() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    // Read after the main window is built, so anything its construction writes is not taken for a
    // change by the wizard.
    const QByteArray before = ConfigFileBytes(folders.Data());
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    WizardEntries entries;
    // The field of each page from which Enter is pressed. On page 2 that is the port and on page 3
    // the password, the field before the last page.
    QLineEdit *lastField[4] = {wizard.edtDescription, wizard.edtEmailAddress, wizard.edtServerPort,
                               wizard.edtPassword};
    for (int page = 0; page < 4; ++page) {
      FillPage(wizard, entries);
      QTest::keyClick(lastField[page], Qt::Key_Return);
      // Exactly one page on: a key handled both by the field and by the default button would skip
      // a page or show a complaint.
      QCOMPARE(wizard.CurrentPage(), page + 1);
      QVERIFY(boxes.Seen.isEmpty());
    }
    // Enter in the password field went to the last page and saved nothing.
    QCOMPARE(ConfigFileBytes(folders.Data()), before);
    QVERIFY(wizard.isVisible());
    QVERIFY(main.AccountDescriptions().empty());
    // On the last page Enter presses Finish.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(wizard.btnFinish));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(boxes.Texts(), QStringList{"New account Home saved."});
    QCOMPARE(MenuNames(main), QStringList{"Home"});
    QCOMPARE(AccountNamesInFile(folders.Data()), QStringList{"Home"});
  }

  void enterOnAFailingPageComplainsOnce() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    // The keypad's Enter is a different key code from Return and must work the same. One box, not
    // two, shows that the key is handled once.
    QTest::keyClick(wizard.edtDescription, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(boxes.TakeTexts(), QStringList{"Please enter a valid description."});
    QCOMPARE(wizard.CurrentPage(), 0);
    // The server-type list has no Enter handling.
    QVERIFY(AdvanceTo(wizard, 2, WizardEntries()));
    // Pressed with page 2 filled only in part, so an Enter that acted like Next would have shown a
    // complaint here.
    QTest::keyClick(wizard.cbxServerType, Qt::Key_Return);
    QCOMPARE(wizard.CurrentPage(), 2);
    QVERIFY(boxes.Seen.isEmpty());
    // Enter on a focused button presses that button alone.
    wizard.btnBack->setFocus();
    // From page 2 to page 1: Back was pressed, and Next did not run as well.
    QTest::keyClick(wizard.btnBack, Qt::Key_Return);
    QCOMPARE(wizard.CurrentPage(), 1);
    QVERIFY(boxes.Seen.isEmpty());
  }

  void duplicateDescriptionReturnsToFirstPage() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, {Account("Home")});
    // Taken after "Home" was saved, so any difference later on comes from the wizard.
    const QByteArray before = ConfigFileBytes(folders.Data());
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    QVERIFY(AdvanceTo(wizard, 4, WizardEntries()));
    QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    QCOMPARE(boxes.TakeTexts(), QStringList{"The description has existed."});
    // The duplicate is found only on Finish, so the wizard goes back to the page where the
    // description can be changed.
    QCOMPARE(wizard.CurrentPage(), 0);
    QVERIFY(wizard.isVisible());
    QCOMPARE(ConfigFileBytes(folders.Data()), before);
    QCOMPARE(MenuNames(main), QStringList{"Home"});
    // Every entry is as it was.
    QCOMPARE(wizard.edtDescription->text(), QString("Home"));
    QCOMPARE(wizard.edtPassword->text(), QString("secret"));

    // Page 1 shows Next, not Finish: neither a blank nor an untrimmed
    // description can be saved from here.
    QVERIFY(wizard.btnNext->isVisible());
    QVERIFY(!wizard.btnFinish->isVisible());
    QVERIFY(!wizard.btnFinish->isDefault());
    wizard.edtDescription->setText("   ");
    // Called directly because the button is hidden on this page. It must do nothing: the single
    // box taken below belongs to the Enter key that follows.
    wizard.btnFinishClick();
    QTest::keyClick(wizard.edtDescription, Qt::Key_Return);
    QCOMPARE(boxes.TakeTexts(), QStringList{"Please enter a valid description."});
    QCOMPARE(ConfigFileBytes(folders.Data()), before);
    wizard.edtDescription->setText(" home ");
    QTest::keyClick(wizard.edtDescription, Qt::Key_Return);
    // The blanks are trimmed as the page is left, so the wizard now stands on page 1 with "home".
    QCOMPARE(wizard.edtDescription->text(), QString("home"));

    // A description differing only in letter case is another account.
    QVERIFY(AdvanceTo(wizard, 4, WizardEntries()));
    // AdvanceTo went on from page 1 and did not fill page 0 again, so the description is still
    // "home" and not the default "Home".
    QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    QCOMPARE(boxes.TakeTexts(), QStringList{"New account home saved."});
    QCOMPARE(AccountNamesInFile(folders.Data()), (QStringList{"Home", "home"}));
    QCOMPARE(MenuNames(main), (QStringList{"Home", "home"}));
  }

  // Every kind of text is tried in every listed field, four times six rows, and three single cases
  // follow. Each value must be refused on its own page, by the field's caption.
  void unstorableValuesAreRefused_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    const struct {
      int page;
      int type;
      const char *field;
      const char *name;
      const char *suffix;  // keeps the other checks of the field passing
    } fields[] = {{0, 0, "edtDescription", "Description", ""},
                  {1, 0, "edtEmailAddress", "E-mail address", "@example.org"},
                  {2, 0, "edtIncomingServer", "Incoming mail (POP3,IMAP) server", ""},
                  {3, 0, "edtAccount", "Account name", ""}};
    // The two literals with hex escapes are split before the "b", because b is a hex digit and
    // would otherwise be read as part of the escape.
    const struct {
      const char *what;
      const char *text;
    } values[] = {{"double quote", "my \"box\""}, {"tab", "a\tb"}, {"line break", "a\nb"},
                  {"carriage return", "a\r\nb"}, {"scramble byte", "a\x17" "b"}, {"delete", "a\x7f" "b"}};
    for (const auto &f : fields)
      for (const auto &v : values)
        QTest::addRow("%s, %s", f.field, v.what) << f.page << f.type << f.field << f.name
                                                 << QString(v.text) + f.suffix;
    // A "<" in a value that ends in "=" would not read back either.
    QTest::newRow("edtDescription, tag start before an equals sign")
        << 0 << 0 << "edtDescription" << "Description" << "a<b =";
    // The "<" stands at the very start here, and a single character between it and the closing "="
    // is enough.
    QTest::newRow("edtIncomingServer, tag start before an equals sign")
        << 2 << 0 << "edtIncomingServer" << "Incoming mail (POP3,IMAP) server" << "<x=";
    // A hidden server field is written too, so it is checked as well.
    QTest::newRow("hidden server of Hotmail/MSN") << 2 << 2 << "edtIncomingServer"
                                                  << "Incoming mail (POP3,IMAP) server" << "a\"b";
  }
  void unstorableValuesAreRefused() {
    QFETCH(int, page);
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(QString, value);
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    FakeProfiles profiles;
    profiles.Names = {"Office"};
    TfrmNewAccount wizard(main, profiles.Lister(), &main);
    wizard.show();
    WizardEntries entries;
    entries.ServerType = type;
    QVERIFY(AdvanceTo(wizard, page, entries));
    // Puts good values in the other fields of the page; the bad value must come after it, or it
    // would be overwritten.
    FillPage(wizard, entries);
    wizard.findChild<QLineEdit *>(field)->setText(value);
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    // One box only: the page stops at the first complaint instead of going on to its other checks.
    QCOMPARE(boxes.Texts(), QStringList{QString(kUnstorable).arg(name)});
    QCOMPARE(wizard.CurrentPage(), page);
  }

  void pastedLineBreakIsRefused() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    // The system clipboard is shared, so this text replaces whatever was there before the test.
    QApplication::clipboard()->setText("Home\nbox");
    wizard.edtDescription->setFocus();
    wizard.edtDescription->paste();
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    // Makes sure the field still holds the pasted break. A field that dropped it would have had
    // nothing to refuse, and the test would be about something else.
    QVERIFY(wizard.edtDescription->text().contains('\n'));
    QCOMPARE(boxes.Texts(), QStringList{QString(kUnstorable).arg("Description")});
    QCOMPARE(wizard.CurrentPage(), 0);
  }

  void cancelAsksAndCloseBoxDoesNot() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    const QByteArray before = ConfigFileBytes(folders.Data());
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    QVERIFY(AdvanceTo(wizard, 2, WizardEntries()));
    // The answer No: the wizard must stay open on the same page with its entries kept.
    boxes.Answers = {false};
    QTest::mouseClick(wizard.btnCancel, Qt::LeftButton);
    QCOMPARE(boxes.TakeTexts(), QStringList{"Are you sure to exit the wizard?"});
    QVERIFY(wizard.isVisible());
    QCOMPARE(wizard.CurrentPage(), 2);
    QCOMPARE(wizard.edtDescription->text(), QString("Home"));
    // Escape asks the same question.
    QTest::keyClick(wizard.edtIncomingServer, Qt::Key_Escape);
    QCOMPARE(boxes.TakeTexts(), QStringList{"Are you sure to exit the wizard?"});
    QVERIFY(wizard.isVisible());
    boxes.Answers = {true};
    QTest::mouseClick(wizard.btnCancel, Qt::LeftButton);
    // Yes closes the wizard as rejected, so its caller can tell this from a finished run.
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Rejected));

    TfrmNewAccount closed(main, FakeProfiles().Lister(), &main);
    closed.show();
    QVERIFY(AdvanceTo(closed, 4, WizardEntries()));
    boxes.Seen.clear();
    // Closing the window is not the same as Cancel: even on the last page, with everything filled
    // in, it asks nothing and stores nothing.
    QVERIFY(closed.close());
    QVERIFY(boxes.Seen.isEmpty());
    QCOMPARE(ConfigFileBytes(folders.Data()), before);
    QVERIFY(main.AccountDescriptions().empty());
  }

  void failedSaveIsShownAndNotCalledSaved() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    // A folder in the file's place: the new file cannot replace it.
    QVERIFY(QFile::remove(folders.Data() + "/qnfConf.dat"));
    // The wizard opened below then fails in the real save code, with no fake needed for the file.
    QVERIFY(QDir(folders.Data()).mkdir("qnfConf.dat"));
    TfrmNewAccount wizard(main, FakeProfiles().Lister(), &main);
    wizard.show();
    QVERIFY(AdvanceTo(wizard, 4, WizardEntries()));
    QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    const QStringList texts = boxes.Texts();
    // One box alone: the message that the account was saved must not follow the failure.
    QCOMPARE(texts.size(), 1);
    // Only the beginning is compared, and the whole text is printed if it differs.
    QVERIFY2(texts[0].startsWith("The configuration could not be saved."), qPrintable(texts[0]));
    // The wizard closes in spite of the failure, since the account has been taken into the
    // configuration in memory.
    QVERIFY(!wizard.isVisible());
    // The account is in this run's document, for the next save.
    QCOMPARE(MenuNames(main), QStringList{"Home"});
  }
};

// Runs the private slots in the order they are declared, a test with a _data slot once for each of
// its rows.
QTEST_MAIN(WizardTest)
#include "WizardTest.moc"
