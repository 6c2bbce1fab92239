// The accounts list: its rows and type names, Add, Edit through the wizard
// in edit mode, Delete with its confirmation, and the double click.

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include <QScreen>
#include <QScrollBar>

#include "AppFont.h"
#include "AccountsTestSupport.h"
#include "ui/accounts/TfrmAccountsList.h"

using qnf::TfrmAccountsList;
using qnf::TfrmMain;
using qnf::TfrmNewAccount;

namespace {

// Returns the cells in row order, with an empty string for a blank cell, so one comparison checks
// content, order and number of rows.
QStringList Column(const TfrmAccountsList &list, int column) {
  QStringList texts;
  for (int i = 0; i < list.listAccounts->topLevelItemCount(); ++i)
    texts << list.listAccounts->topLevelItem(i)->text(column);
  return texts;
}

// Sets the current item directly instead of clicking, so it also works on a dialog that was never
// shown.
void Select(TfrmAccountsList &list, int row) {
  list.listAccounts->setCurrentItem(list.listAccounts->topLevelItem(row));
}

// An account element whose SERVER_TYPE is the given text.
void AddRawAccount(TfrmMain &main, const char *description, const char *type) {
  // Builds the element by hand because EmailAccount holds its server type as a number and could
  // not carry a text such as "abc". The address literal brings its own quotation marks; the other
  // two values go through TalqQuote.
  TalqElement *element = TalqAppendElement(main.Config().ConfigRoot, "EMAIL_ACCOUNT", 0, nGrowBy);
  TalqAppendAttribute(element, "DESCRIPTION", TalqQuote(description).c_str(), nGrowBy);
  TalqAppendAttribute(element, "ADDRESS", "\"raw@example.org\"", nGrowBy);
  TalqAppendAttribute(element, "SERVER_TYPE", TalqQuote(type).c_str(), nGrowBy);
}

// Accounts as people name them, the addresses of real length.
std::vector<qnf::EmailAccount> RealAccounts() {
  // The four entries cover types 2, 1, 0 and 3, and Account() gives each an address made from its
  // description. The lines below replace those addresses by index, so reordering the entries means
  // reordering them too.
  std::vector<qnf::EmailAccount> accounts = {Account("My email box on hotmail", 2), Account("Work", 1, "143"),
                                             Account("Home"), Account("Exchange", 3)};
  accounts[0].Address = "bob@example.org";
  accounts[1].Address = "robert.mitchell@mail.example.org";
  accounts[2].Address = "family.account@home-provider.example.net";
  accounts[3].Address = "r.mitchell@corp.example.com";
  return accounts;
}

// Every column at least its opening width and wide enough for its header
// and each of its cells; notes what is cut.
QStringList CutColumns(const TfrmAccountsList &list) {
  // The same widths that rowsColumnsAndTypeNames expects from a list with short texts; a changed
  // opening width has to be changed in both places.
  static const int opening[] = {120, 140, 100};
  QStringList cut;
  const QTreeWidget *view = list.listAccounts;
  const QHeaderView *header = view->header();
  for (int column = 0; column < 3; ++column) {
    // The largest of the three counts: with an opening width of 120, a header of 70 and a widest
    // cell of 150 need 150, while a widest cell of 90 still needs 120. The cast is needed because
    // QTreeView makes sizeHintForColumn protected, whereas its base class has it public; the call
    // still reaches QTreeView's version.
    const int need = std::max({opening[column], header->sectionSizeHint(column),
                               static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(column)});
    if (header->sectionSize(column) < need)
      cut << QString("column %1: %2 of %3").arg(column).arg(header->sectionSize(column)).arg(need);
  }
  return cut;
}

}  // namespace

// Each test builds its own set of objects and shares nothing with the others: folders first, then
// the message box recorder, the main window and the list, so that they are destroyed in the
// reverse order. Where the wizard is expected or must not appear, a WhenModal is made before the
// call that could open it, since that call does not return until the dialog is closed.
class AccountsListTest : public QObject {
  Q_OBJECT
 private slots:
  void rowsColumnsAndTypeNames() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    // The types run from 0 to 3, plus 7, which has no name. "Gone" sits between two accounts that
    // stay, so a gap or a shifted row would show up in the columns.
    AddAccounts(main, {Account("Pop"), Account("Gone"), Account("Imap", 1, "143"), Account("Web", 2),
                       Account("Local", 3), Account("Seven", 7)});
    qnf::ClearEmailAccount(main.Config(), "Gone");
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    QCOMPARE(list.windowTitle(), QString("Existed Accounts"));
    QCOMPARE(list.lblHint->text(), QString("Double click on an account or select an account and then click 'Edit' \n"
                                           "button to view or edit it."));
    QCOMPARE(list.btnAdd->text(), QString("Add"));
    QCOMPARE(list.btnEdit->text(), QString("Edit"));
    QCOMPARE(list.btnDelete->text(), QString("Delete"));
    QCOMPARE(list.btnExit->text(), QString("OK"));
    QTreeWidget *view = list.listAccounts;
    QCOMPARE(view->headerItem()->text(0), QString("Description"));
    QCOMPARE(view->headerItem()->text(1), QString("Email Address"));
    QCOMPARE(view->headerItem()->text(2), QString("Type"));
    // The texts here are short, so the columns keep their opening widths; columnsFitTheAddresses
    // covers texts that need more.
    QCOMPARE(view->header()->sectionSize(0), 120);
    QCOMPARE(view->header()->sectionSize(1), 140);
    QCOMPARE(view->header()->sectionSize(2), 100);
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);

    QCOMPARE(Column(list, 0), (QStringList{"Pop", "Imap", "Web", "Local", "Seven"}));
    QCOMPARE(Column(list, 1), (QStringList{"Pop@example.org", "Imap@example.org", "Web@example.org",
                                           "Local@example.org", "Seven@example.org"}));
    // Type 7 is a valid number without a name: its cell stays blank and no message appears, unlike
    // the unreadable type in the next test.
    QCOMPARE(Column(list, 2), (QStringList{"POP3", "IMAP", "Hotmail/MSN", "MAPI", ""}));
    QVERIFY(boxes.Seen.isEmpty());
  }

  void unreadableTypeIsReportedAndListingGoesOn() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, {Account("First")});
    // The broken account goes between two good ones, because only a row after it can show that
    // filling the list went on.
    AddRawAccount(main, "Broken", "abc");
    qnf::PutEmailAccount(main.Config(), Account("Last", 1));
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    // The message is already there once the constructor returns, as the list fills itself while
    // being built. The recorder therefore has to exist before the list.
    QCOMPARE(boxes.Seen.size(), 1);
    QCOMPARE(boxes.Seen[0].first, qnf::Prompter::Kind::Error);
    QCOMPARE(boxes.Seen[0].second, QString("'abc' is not a valid integer value"));
    QCOMPARE(Column(list, 0), (QStringList{"First", "Broken", "Last"}));
    QCOMPARE(Column(list, 2), (QStringList{"POP3", "", "IMAP"}));

    // Edit on that row shows the same error and opens no wizard.
    boxes.Seen.clear();
    // The action is empty on purpose. Should a wizard open after all, WhenModal rejects it, so the
    // test does not hang, and Ran() turns true and fails the check below.
    WhenModal<TfrmNewAccount> wizard([](TfrmNewAccount &) {});
    Select(list, 1);
    list.btnEditClick();
    QCOMPARE(boxes.Texts(), QStringList{"'abc' is not a valid integer value"});
    QVERIFY(!wizard.Ran());
    // ... and it can be deleted.
    boxes.Seen.clear();
    // Answers the confirmation that Delete is about to ask for; it has to be in place before the
    // click, which returns only after the question is settled.
    boxes.Answers = {true};
    Select(list, 1);
    list.btnDeleteClick();
    QCOMPARE(Column(list, 0), (QStringList{"First", "Last"}));
    QCOMPARE(AccountNamesInFile(folders.Data()), (QStringList{"First", "Last"}));
  }

  void editAndDeleteNeedASelection() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.listAccounts->topLevelItemCount(), 0);
    WhenModal<TfrmNewAccount> wizard([](TfrmNewAccount &) {});
    QTest::mouseClick(list.btnEdit, Qt::LeftButton);
    QTest::mouseClick(list.btnDelete, Qt::LeftButton);
    // The list is empty, so this position hits no row; the double click still has to lead to the
    // message. With Edit and Delete that makes the three texts expected next.
    QTest::mouseDClick(list.listAccounts->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(boxes.Texts(), QStringList(3, "Please select an account first."));
    QVERIFY(!wizard.Ran());

    // With accounts but none selected, the same.
    AddAccounts(main, {Account("Home")});
    // The accounts were added behind the open dialog's back, so it has to be refilled by hand.
    // Filling leaves no row selected, which is the case tested here.
    list.FillAccountsList();
    boxes.Seen.clear();
    list.btnEditClick();
    list.btnDeleteClick();
    QCOMPARE(boxes.Texts(), QStringList(2, "Please select an account first."));
  }

  void deleteAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No changes nothing") << false;
    QTest::newRow("Yes removes it from file, list and menu") << true;
  }
  void deleteAsksFirst() {
    QFETCH(bool, yes);
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, {Account("Home"), Account("Work")});
    // Taken before the list is built, so the comparison after "No" also shows that opening the
    // list and asking the question write nothing to the file.
    const QByteArray before = ConfigFileBytes(folders.Data());
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    Select(list, 0);
    boxes.Answers = {yes};
    list.btnDeleteClick();
    QCOMPARE(boxes.Texts(), QStringList{"Are you sure to delete selected account?"});
    // The same expectation is held against the list, the saved file and the main window's menu, so
    // a deletion that misses one of the three fails.
    const QStringList remaining = yes ? QStringList{"Work"} : QStringList{"Home", "Work"};
    QCOMPARE(Column(list, 0), remaining);
    QCOMPARE(AccountNamesInFile(folders.Data()), remaining);
    QCOMPARE(MenuNames(main), remaining);
    if (!yes) QCOMPARE(ConfigFileBytes(folders.Data()), before);
  }

  void deletingTheOnlyAccountEmptiesEverything() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, {Account("Home")});
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    Select(list, 0);
    boxes.Answers = {true};
    list.btnDeleteClick();
    QCOMPARE(list.listAccounts->topLevelItemCount(), 0);
    QVERIFY(main.AccountDescriptions().empty());
    QVERIFY(AccountNamesInFile(folders.Data()).isEmpty());
    // Searches the raw text as well as the parsed names, which also catches a remnant of the
    // account outside a readable account element.
    QVERIFY(ReadConfigText(folders.Data()).find("Home") == std::string::npos);
    QVERIFY(!qnf::FindEmailAccount(main.Config(), "Home"));
  }

  void editFillsTheWizardAndMovesTheAccountLast() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    // The values differ from what Account() and the wizard would fill in by themselves, so a field
    // that was not loaded from the account is noticed. The password contains a space to show that
    // it survives saving and loading.
    qnf::EmailAccount imap = Account("Imap", 1, "993");
    imap.IncomingServer = "imap.example.org";
    imap.AccountName = "joe";
    imap.Password = "p w";
    // The edited account starts in the middle, so that its move to the end is visible: First,
    // Imap, Last becomes First, Last, Renamed.
    AddAccounts(main, {Account("First"), imap, Account("Last")});
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    Select(list, 1);
    // Runs from WhenModal's timer while btnEditClick is still inside the wizard's event loop. A
    // failed comparison returns only from this lambda; WhenModal then rejects the wizard so that
    // the outer call can end, and the failure stays recorded.
    WhenModal<TfrmNewAccount> edit([&](TfrmNewAccount &wizard) {
      QCOMPARE(wizard.windowTitle(), QString("Editing account 'Imap'"));
      QVERIFY(wizard.EditMode);
      QCOMPARE(wizard.PreviousDescription, std::string("Imap"));
      QCOMPARE(wizard.edtDescription->text(), QString("Imap"));
      QCOMPARE(wizard.edtEmailAddress->text(), QString("Imap@example.org"));
      QCOMPARE(wizard.cbxServerType->currentIndex(), int(TfrmNewAccount::Imap));
      QCOMPARE(wizard.edtIncomingServer->text(), QString("imap.example.org"));
      // The stored port, not the type's default.
      QCOMPARE(wizard.edtServerPort->text(), QString("993"));
      QCOMPARE(wizard.edtAccount->text(), QString("joe"));
      QCOMPARE(wizard.edtPassword->text(), QString("p w"));
      wizard.edtDescription->setText("Renamed");
      QVERIFY(PassTo(wizard, 4));
      QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    });
    list.btnEditClick();
    // Without this check a wizard that never opened would skip all the comparisons in the lambda
    // unnoticed.
    QVERIFY(edit.Ran());
    QCOMPARE(boxes.Texts(), QStringList{"Account updated."});
    const QStringList order{"First", "Last", "Renamed"};
    QCOMPARE(Column(list, 0), order);
    QCOMPARE(MenuNames(main), order);
    QCOMPARE(AccountNamesInFile(folders.Data()), order);
    // Parses the saved file afresh instead of asking main.Config(), so the checks see what was
    // written and not what is in memory. The element found next points into this document, which
    // has to stay alive as long as it is used.
    TalqDocument saved = ParseConfigFile(folders.Data());
    TalqElement *renamed = FindElementByAttribute(TalqFindPath(saved.get(), "QNF_CONFIGURATION"), "EMAIL_ACCOUNT",
                                                  "DESCRIPTION", "Renamed");
    QVERIFY(renamed);
    // Compares names and order, so an added, dropped or moved attribute in the saved account fails
    // here.
    QCOMPARE(AttributeNames(renamed), (QStringList{"DESCRIPTION", "ADDRESS", "SERVER_TYPE", "INCOMING_SERVER",
                                                   "ACCOUNT_NAME", "PASSWORD", "SERVER_PORT"}));
    QCOMPARE(GetAttributeText(renamed, "SERVER_PORT"), std::string("993"));
    QCOMPARE(GetAttributeText(renamed, "SERVER_TYPE"), std::string("1"));
    QCOMPARE(qnf::ReadEmailAccount(qnf::FindEmailAccount(main.Config(), "Renamed")).Password, std::string("p w"));
  }

  void editKeepingTheDescriptionPasses() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, {Account("Home"), Account("Work")});
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    Select(list, 0);
    // Only the address changes. The check for an existing description must not count the account
    // being edited, or saving it under its own name would be refused.
    WhenModal<TfrmNewAccount> edit([&](TfrmNewAccount &wizard) {
      wizard.edtEmailAddress->setText("new@example.org");
      QVERIFY(PassTo(wizard, 4));
      QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    });
    list.btnEditClick();
    QVERIFY(edit.Ran());
    QCOMPARE(boxes.Texts(), QStringList{"Account updated."});
    // Saving puts the account last even when its name stays, so Home now follows Work.
    QCOMPARE(Column(list, 0), (QStringList{"Work", "Home"}));
    QCOMPARE(Column(list, 1), (QStringList{"Work@example.org", "new@example.org"}));
    QCOMPARE(AccountNamesInFile(folders.Data()), (QStringList{"Work", "Home"}));
  }

  void editToAnotherAccountsDescriptionIsRefused() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, {Account("Home"), Account("Work")});
    const QByteArray before = ConfigFileBytes(folders.Data());
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    Select(list, 1);
    WhenModal<TfrmNewAccount> edit([&](TfrmNewAccount &wizard) {
      wizard.edtDescription->setText("Home");
      QVERIFY(PassTo(wizard, 4));
      QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
      // TakeTexts also empties the record, so the comparison after the wizard has closed sees only
      // the question asked by Cancel.
      QCOMPARE(boxes.TakeTexts(), QStringList{"The description has existed."});
      // The refusal leads back to the first page, with the wizard still open and in edit mode, so
      // the description can be corrected.
      QCOMPARE(wizard.CurrentPage(), 0);
      QVERIFY(wizard.EditMode);
      // Supplied only now, after the refusal message has been dealt with, so that it answers the
      // question Cancel asks.
      boxes.Answers = {true};
      QTest::mouseClick(wizard.btnCancel, Qt::LeftButton);
    });
    list.btnEditClick();
    QVERIFY(edit.Ran());
    QCOMPARE(boxes.Texts(), QStringList{"Are you sure to exit the wizard?"});
    QCOMPARE(ConfigFileBytes(folders.Data()), before);
    QCOMPARE(Column(list, 0), (QStringList{"Home", "Work"}));
    QCOMPARE(Column(list, 1), (QStringList{"Home@example.org", "Work@example.org"}));
    QVERIFY(qnf::FindEmailAccount(main.Config(), "Work"));
    // Not refilled: the selection stays.
    QCOMPARE(list.listAccounts->currentItem(), list.listAccounts->topLevelItem(1));
  }

  void editKeepsDescriptionBytesThatAreNotUtf8() {
    // "Café" in Windows-1252: shown as text, kept as the stored bytes.
    AccountFolders folders;
    // The stored name ends in the single byte E9, which is not valid UTF-8 on its own. Turning the
    // displayed text back into UTF-8 would give the two bytes C3 A9, and a lookup by those would
    // miss the account; edit and delete therefore have to work with the stored bytes.
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, {Account("Caf\xe9"), Account("Work")});
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    QCOMPARE(Column(list, 0).first(), QString::fromUtf8("Caf\u00e9"));
    Select(list, 0);
    WhenModal<TfrmNewAccount> edit([&](TfrmNewAccount &wizard) {
      wizard.edtEmailAddress->setText("new@example.org");
      QVERIFY(PassTo(wizard, 4));
      QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    });
    list.btnEditClick();
    QVERIFY(edit.Ran());
    QCOMPARE(boxes.TakeTexts(), QStringList{"Account updated."});
    // The name is still the original bytes, and the edited account has moved behind Work, which is
    // why the deletion below selects row 1.
    QCOMPARE(main.AccountDescriptions(), (std::vector<std::string>{"Work", "Caf\xe9"}));
    QCOMPARE(qnf::ReadEmailAccount(qnf::FindEmailAccount(main.Config(), "Caf\xe9")).Address,
             std::string("new@example.org"));
    // ... and Delete finds it by those bytes.
    Select(list, 1);
    boxes.Answers = {true};
    list.btnDeleteClick();
    QCOMPARE(main.AccountDescriptions(), std::vector<std::string>{"Work"});
  }

  void doubleClickEditsTheRow() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, {Account("Home"), Account("Work")});
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Copied out of the lambda because the wizard is gone by the time the caption is compared.
    QString caption;
    WhenModal<TfrmNewAccount> edit([&](TfrmNewAccount &wizard) {
      caption = wizard.windowTitle();
      wizard.close();
    });
    // visualItemRect gives viewport coordinates, so both clicks below must be sent to the viewport
    // and not to the list itself.
    const QRect row = list.listAccounts->visualItemRect(list.listAccounts->topLevelItem(1));
    // The first click of the double click (QTest's double click sends the
    // second one alone).
    QTest::mouseClick(list.listAccounts->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list.listAccounts->viewport(), Qt::LeftButton, {}, row.center());
    // Keeps the event loop running until the wizard has been handled, so the test does not depend
    // on it opening before the double click returns.
    QTRY_VERIFY(edit.Ran());
    QCOMPARE(caption, QString("Editing account 'Work'"));
    QVERIFY(boxes.Seen.isEmpty());
    QCOMPARE(Column(list, 0), (QStringList{"Home", "Work"}));
  }

  // "Home" is the second of the two installed profiles, so selecting it cannot be mistaken for the
  // default choice. "Gone" is not installed, and the box then stands on the first one, "Office".
  void editedMapiProfileIsSelectedWhenInstalled_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    QTest::newRow("installed") << "Home" << "Home";
    QTest::newRow("no longer installed") << "Gone" << "Office";
  }
  void editedMapiProfileIsSelectedWhenInstalled() {
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    qnf::EmailAccount mapi = Account("Local", 3, "0");
    mapi.HasMapiProfile = true;
    mapi.MapiProfile = stored.toStdString();
    AddAccounts(main, {mapi});
    FakeProfiles profiles;
    profiles.Names = {"Office", "Home"};
    TfrmAccountsList list(main, profiles.Lister(), &main);
    Select(list, 0);
    QString shown;
    bool mapiPanel = false;
    WhenModal<TfrmNewAccount> edit([&](TfrmNewAccount &wizard) {
      shown = wizard.cbxProfileName->currentText();
      QVERIFY(PassTo(wizard, 2));
      // Has to be read while the wizard is open on this page: isVisible() is false for panels on a
      // hidden page or in a closed dialog.
      mapiPanel = wizard.pnlMAPIInfo->isVisible() && !wizard.pnlServerInfo->isVisible();
      wizard.close();
    });
    list.btnEditClick();
    QVERIFY(edit.Ran());
    QCOMPARE(shown, selected);
    QVERIFY(mapiPanel);
    // Building the list and editing one account together ask for the profiles exactly once.
    QCOMPARE(*profiles.Calls, 1);
  }

  void addOpensANewWizardAndListsTheAccount() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, {Account("Home")});
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    // The counterpart to the edit tests: the wizard starts empty and not in edit mode, and
    // AdvanceTo fills in the entries on the way to the last page.
    WhenModal<TfrmNewAccount> add([&](TfrmNewAccount &wizard) {
      QCOMPARE(wizard.windowTitle(), QString("New Email Account Wizard"));
      QVERIFY(!wizard.EditMode);
      QCOMPARE(wizard.edtDescription->text(), QString());
      WizardEntries entries;
      entries.Description = "Work";
      QVERIFY(AdvanceTo(wizard, 4, entries));
      QTest::mouseClick(wizard.btnFinish, Qt::LeftButton);
    });
    list.btnAddClick();
    QVERIFY(add.Ran());
    QCOMPARE(boxes.Texts(), QStringList{"New account Work saved."});
    QCOMPARE(Column(list, 0), (QStringList{"Home", "Work"}));
    QCOMPARE(MenuNames(main), (QStringList{"Home", "Work"}));
  }

  // Each column is as wide as what it shows, in the font in use, and the
  // list as wide as its columns: at the desktop's default font and with
  // it set larger (a font setting, not a scale factor).
  void columnsFitTheAddresses_data() {
    QTest::addColumn<int>("points");  // 0: the default font
    // A row named "0 pt" stands for the default font; the others set the point size directly.
    for (int points : {0, 8, 10, 11, 12, 13}) QTest::newRow(qPrintable(QString("%1 pt").arg(points))) << points;
  }
  void columnsFitTheAddresses() {
    QFETCH(int, points);
    // Made before any window, so that main and the list are built and laid out in this font from
    // the start.
    const AppFont desktop(AppFont::Desktop(points));
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    AddAccounts(main, RealAccounts());
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTreeWidget *view = list.listAccounts;
    // Makes sure that the long addresses really are listed; an empty list would pass the width
    // checks without testing anything.
    QCOMPARE(Column(list, 1).size(), 4);
    QVERIFY2(CutColumns(list).isEmpty(), qPrintable(CutColumns(list).join("; ")));
    QVERIFY(view->header()->length() <= view->viewport()->width());
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    // The dialog grows with the list; it was laid out again, not cut.
    QVERIFY(list.width() >= view->width());
    // The view's geometry is relative to the dialog and the dialog's is in screen coordinates, so
    // the view is moved by the dialog's position first: with the dialog at (100, 50), a view at
    // (10, 40) is compared as (110, 90).
    QVERIFY(list.geometry().contains(view->geometry().translated(list.geometry().topLeft())));

    // A longer address added later, and then the font changed while the
    // list is open: the columns follow.
    qnf::EmailAccount longer = Account("Newsletters");
    longer.Address = "newsletters.and.notifications@lists.example.org";
    // Changes only the configuration; the open list learns of the new address, and widens its
    // column, through the refill below.
    AddAccounts(main, {longer});
    list.FillAccountsList();
    QVERIFY2(CutColumns(list).isEmpty(), qPrintable(CutColumns(list).join("; ")));
    // One point more than the font really in use. QFontInfo reports the resolved size, whereas a
    // QFont set in pixels would return -1 as its point size.
    QApplication::setFont(AppFont::Desktop(QFontInfo(QApplication::font()).pointSize() + 1));
    // The font change reaches the widgets through events, so the columns may follow a little
    // later; the macro repeats the check until it passes or times out.
    QTRY_VERIFY2(CutColumns(list).isEmpty(), qPrintable(CutColumns(list).join("; ")));
    // Side by side, unless the list has reached the screen's width (the
    // offscreen screen is small) and scrolls.
    QVERIFY(view->header()->length() <= view->viewport()->width() ||
            list.width() > list.screen()->availableGeometry().width() * 8 / 10);
  }

  // An address wider than the screen: the list stops at the screen's
  // width and scrolls, its columns still whole.
  void listWiderThanTheScreenScrolls() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    qnf::EmailAccount wide = Account("Wide");
    // 300 letters and the 12 characters of the domain make an address of 312 characters, meant to
    // need more width than the screen offers.
    wide.Address = std::string(300, 'w') + "@example.org";
    AddAccounts(main, {wide});
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The column must still hold the whole address: the limit applies to the dialog's width, and
    // the rest is reached with the scroll bar checked below.
    QVERIFY2(CutColumns(list).isEmpty(), qPrintable(CutColumns(list).join("; ")));
    QVERIFY(list.width() <= list.screen()->availableGeometry().width());
    QVERIFY(list.listAccounts->horizontalScrollBar()->maximum() > 0);
  }

  void okCloses() {
    AccountFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    TfrmAccountsList list(main, FakeProfiles().Lister(), &main);
    list.show();
    QTest::mouseClick(list.btnExit, Qt::LeftButton);
    QVERIFY(!list.isVisible());
    // A dialog's result is Rejected until it is set, so this tells OK apart from a plain close.
    QCOMPARE(list.result(), int(QDialog::Accepted));
  }
};

// Creates the application object and runs the private slots as tests; those ending in _data only
// supply the rows for their namesakes. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(AccountsListTest)
#include "AccountsListTest.moc"
