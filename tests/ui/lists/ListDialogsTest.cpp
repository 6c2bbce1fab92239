// The friends, rejecting and filter list dialogs and their input dialogs:
// the controls and texts of each kind, loading on first show or creation,
// Add, Delete, OK writing the whole file with CR LF, Cancel writing
// nothing, and the files that cannot be read or written.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "DialogsTestSupport.h"
#include "ui/lists/TfrmAddNewFriend.h"
#include "ui/lists/TfrmFilters.h"
#include "ui/lists/TfrmFriendsList.h"
#include "ui/lists/TfrmNewFilter.h"

using qnf::TfrmAddNewFriend;
using qnf::TfrmFilters;
using qnf::TfrmFriendsList;
using qnf::TfrmNewFilter;

namespace {

// Row texts from top to bottom, so a comparison checks the order as well as the contents.
QStringList Rows(const QListWidget *list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

// How an input dialog is left after typing.
enum class Ending { OK, Enter, CloseBox, Cancel, Escape };

// The keys go to the input field, where the user's focus would be after typing. close() takes the
// same path as the window's close box.
void Finish(qnf::ListInputDialog &input, Ending ending) {
  switch (ending) {
    case Ending::OK: QTest::mouseClick(input.btnOK, Qt::LeftButton); break;
    case Ending::Enter: QTest::keyClick(input.edtInputValue, Qt::Key_Return); break;
    case Ending::CloseBox: input.close(); break;
    case Ending::Cancel: QTest::mouseClick(input.btnCancel, Qt::LeftButton); break;
    case Ending::Escape: QTest::keyClick(input.edtInputValue, Qt::Key_Escape); break;
  }
}

// Clicks Add on a list dialog and answers its input dialog of type D with
// `typed`, left as `ending`. The input dialog's caption is returned.
template <typename D>
QString Add(QPushButton *btnAdd, const QString &typed, Ending ending = Ending::OK) {
  QString caption;
  // Set up before the click, because the click does not return until the input dialog has been
  // left.
  WhenModal<D> input([&](D &dialog) {
    caption = dialog.windowTitle();
    // setText hands over the whole string at once, including tabs, control characters and line
    // breaks that some rows rely on.
    dialog.edtInputValue->setText(typed);
    Finish(dialog, ending);
  });
  QTest::mouseClick(btnAdd, Qt::LeftButton);
  // A dialog that does not open leaves just this warning; the test goes on and its own checks have
  // to notice.
  if (!input.Ran()) qWarning("the input dialog did not open");
  return caption;
}

}  // namespace

// Lets Ending be a column type in inputDialogEndings_data. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

class ListDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void addressListKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("friendsImage");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("inputCaption");
    // The number is the ListKind: 0 for friends, 1 for rejecting. It decides the title, message,
    // image, file and input caption together.
    QTest::newRow("friends") << 0 << "Friends List"
                             << "All mail messages from your friends will never be \nintercepted" << true
                             << "qnfFriends.dat" << "Add a New Friend";
    QTest::newRow("rejecting") << 1 << "Rejecting List"
                               << "All mail messages from rejecting senders will be\nintercepted" << false
                               << "qnfRejecting.dat" << "Add a New Rejecting Item";
  }
  void addressListKinds() {
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, friendsImage);
    QFETCH(QString, file);
    QFETCH(QString, inputCaption);
    UiTestFolders folders;
    Boxes boxes;
    TfrmFriendsList dialog(folders.Data().toStdString());
    // Before the first show the dialog is a friends list with no file chosen and nothing read.
    QCOMPARE(dialog.ListKind, 0);
    QVERIFY(dialog.ListFile.empty());
    QVERIFY(!dialog.ListLoaded);
    QCOMPARE(dialog.windowTitle(), QString("Friends List"));
    // The kind must be set before the first show, since showing picks the file from it and reads
    // that file.
    dialog.ListKind = kind;
    dialog.show();
    QVERIFY(dialog.ListLoaded);
    QCOMPARE(QString::fromStdString(dialog.ListFile), folders.Data() + "/" + file);
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.findChild<QLabel *>("lblTypeMsg")->text(), message);
    QCOMPARE(dialog.findChild<QLabel *>("imgFriends")->isVisible(), friendsImage);
    // One image replaces the other; the two are never expected together.
    QCOMPARE(dialog.findChild<QLabel *>("imgRejecting")->isVisible(), !friendsImage);
    const struct {
      const char *name, *text;
    } buttons[] = {{"btnAdd", "Add"}, {"btnDelete", "Delete"}, {"btnExit", "OK"}, {"btnCancel", "Cancel"}};
    for (const auto &button : buttons) QCOMPARE(dialog.findChild<QPushButton *>(button.name)->text(), button.text);
    auto *list = dialog.findChild<QListWidget *>("listFriends");
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    // Sorting would change the order of the entries, and with it the order in which they are
    // written back.
    QVERIFY(!list->isSortingEnabled());
    // Equal minimum and maximum mean that the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    // Copied out of the input dialog, because the lines are checked after that dialog has been
    // left.
    QString tips;
    WhenModal<TfrmAddNewFriend> input([&](TfrmAddNewFriend &add) {
      tips = add.findChild<QLabel *>("lblTips")->text();
      QVERIFY(add.findChild<QLineEdit *>("edtInputValue"));
      QCOMPARE(add.findChild<QPushButton *>("btnOK")->text(), QString("OK"));
      QCOMPARE(add.findChild<QPushButton *>("btnCancel")->text(), QString("Cancel"));
      QCOMPARE(add.windowTitle(), inputCaption);
      add.btnCancelClick();
    });
    QTest::mouseClick(dialog.btnAdd, Qt::LeftButton);
    QVERIFY(input.Ran());
    const QStringList lines = tips.split('\n');
    // Checked first so that the indexes below are in range. The expected lines are the prompt, a
    // blank line and two examples.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString("Please enter a single email address or a domain name."));
    QCOMPARE(lines[1], QString());
    QVERIFY(lines[2].startsWith("Example (Email Address) : ") && lines[2].contains('@'));
    // The prefix is 24 characters long, so a longer line has an example after it.
    QVERIFY(lines[3].startsWith("Example (Domain Name) : ") && lines[3].size() > 24);
    // No message may have come up, although neither list file exists in this test: a missing file
    // simply gives an empty list.
    QVERIFY(boxes.Seen.isEmpty());
  }

  void filterDialogControls() {
    UiTestFolders folders;
    TfrmFilters dialog(folders.Data().toStdString());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Custom Filters"));
    QCOMPARE(dialog.findChild<QLabel *>("lblFilterMsg")->text(),
             QString("Mail messages which includes following words \nor phrases will be intercepted."));
    QVERIFY(!dialog.findChild<QLabel *>("imgFilters")->pixmap().isNull());
    auto *list = dialog.findChild<QListWidget *>("lsbFilters");
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    const struct {
      const char *name, *text;
    } buttons[] = {{"btnAdd", "Add"}, {"btnDelete", "Delete"}, {"btnOK", "OK"}, {"btnCancel", "Cancel"}};
    // The button that saves is btnOK here, but btnExit in the address list dialog, with the same
    // text "OK".
    for (const auto &button : buttons) QCOMPARE(dialog.findChild<QPushButton *>(button.name)->text(), button.text);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    WhenModal<TfrmNewFilter> input([&](TfrmNewFilter &add) {
      QCOMPARE(add.windowTitle(), QString("Add a New Filter"));
      QCOMPARE(add.findChild<QLabel *>("lblTips")->text(), QString("Please enter a single word or phrase."));
      QVERIFY(add.findChild<QLineEdit *>("edtInputValue"));
      add.btnCancelClick();
    });
    QTest::mouseClick(dialog.btnAdd, Qt::LeftButton);
    QVERIFY(input.Ran());
  }

  void fileReadAndWrittenBack_data() {
    // The columns follow one round trip: the bytes on disk, the rows shown, and the bytes after OK
    // without any edit.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("CR LF") << QByteArray("a.example\r\nb@c.example\r\n") << QStringList{"a.example", "b@c.example"}
                           << QByteArray("a.example\r\nb@c.example\r\n");
    QTest::newRow("LF alone") << QByteArray("one\ntwo\n") << QStringList{"one", "two"}
                              << QByteArray("one\r\ntwo\r\n");
    // The last line has no line end in the file but gets one when written: 7 bytes in, two rows,
    // 10 bytes out.
    QTest::newRow("CR alone") << QByteArray("one\rtwo") << QStringList{"one", "two"}
                              << QByteArray("one\r\ntwo\r\n");
    // CR LF counts as one line end and a following lone LF as another, which gives two empty rows
    // between "one" and "two". They come back as two empty lines.
    QTest::newRow("empty lines kept") << QByteArray("one\r\n\r\n\ntwo\r\n") << QStringList{"one", "", "", "two"}
                                      << QByteArray("one\r\n\r\n\r\ntwo\r\n");
    // Reading neither trims nor folds case, unlike adding to an address list, so these two rows
    // stay distinct.
    QTest::newRow("as they stand") << QByteArray(" Mixed Case \r\nMixed Case\r\n")
                                   << QStringList{" Mixed Case ", "Mixed Case"}
                                   << QByteArray(" Mixed Case \r\nMixed Case\r\n");
    // The length is passed because QByteArray would otherwise stop at the NUL itself. Reading
    // stops there too: "tw" still becomes a row, while "o" and "three" are not shown and are
    // absent from the file after OK.
    QTest::newRow("NUL ends the reading") << QByteArray("one\r\ntw\0o\r\nthree\r\n", 19) << QStringList{"one", "tw"}
                                          << QByteArray("one\r\ntw\r\n");
    // The single byte E9 is shown as the letter é and goes back as the same single byte, not as
    // the two bytes C3 A9 that UTF-8 would use.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("caf\xe9.example\r\n")
                                              << QStringList{QString::fromUtf8("caf\xc3\xa9.example")}
                                              << QByteArray("caf\xe9.example\r\n");
    // No rows give no bytes, not a lone CR LF.
    QTest::newRow("empty file") << QByteArray() << QStringList{} << QByteArray();
  }
  void fileReadAndWrittenBack() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, written);
    // 0 and 1 are ListKind values and -1 stands for the filter dialog. Folders and boxes are made
    // anew in each round, so no file carries over to the next.
    for (int kind : {0, 1, -1}) {
      UiTestFolders folders;
      Boxes boxes;
      const QString name = kind == 0 ? "qnfFriends.dat" : kind == 1 ? "qnfRejecting.dat" : "qnfFilters.dat";
      const QString path = folders.Data() + "/" + name;
      WriteBytes(path, file);
      if (kind < 0) {
        TfrmFilters dialog(folders.Data().toStdString());
        QCOMPARE(Rows(dialog.lsbFilters), rows);  // read at creation
        dialog.show();
        // Called directly here, while the address list goes through a real click on btnExit; both
        // have to save and close.
        dialog.btnOKClick();
        QVERIFY(!dialog.isVisible());
      } else {
        TfrmFriendsList dialog(folders.Data().toStdString());
        dialog.ListKind = kind;
        QVERIFY(Rows(dialog.listFriends).isEmpty());  // read at the first show
        dialog.show();
        QCOMPARE(Rows(dialog.listFriends), rows);
        QTest::mouseClick(dialog.btnExit, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
      }
      QCOMPARE(FileBytes(path), written);
      QVERIFY(boxes.Seen.isEmpty());
    }
  }

  void addToAddressList_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");  // after "old\r\n"
    // An address entry is trimmed and put in lower case before it joins the list.
    QTest::newRow("capitals and spaces") << "  Bob@Example.COM  " << QByteArray("bob@example.com\r\n");
    // Trimming takes off the leading tab and the trailing control character 01 as well as spaces.
    QTest::newRow("tab and control characters") << "\tExample.ORG\x01" << QByteArray("example.org\r\n");
    // "OLD" becomes "old", equal to the entry already there, and is still added: the file then
    // holds "old" twice.
    QTest::newRow("a duplicate") << "OLD" << QByteArray("old\r\n");
    // The form of the entry is not checked, and spaces inside it are kept.
    QTest::newRow("not an address") << "no address here" << QByteArray("no address here\r\n");
    // Lower case reaches beyond ASCII: É (C3 89) becomes é (C3 A9). In this file the letters are
    // written as UTF-8, unlike the lone E9 byte above.
    QTest::newRow("letters beyond ASCII") << QString::fromUtf8("\xC3\x89L\xC3\x89ONORE.example")
                                          << QByteArray("\xc3\xa9l\xc3\xa9onore.example\r\n");
    // Nothing is left after trimming, so no row is added, and no message comes up either.
    QTest::newRow("spaces only") << "   " << QByteArray();
    QTest::newRow("nothing") << "" << QByteArray();
  }
  void addToAddressList() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    UiTestFolders folders;
    Boxes boxes;
    // One existing entry shows that new ones go to the end. The kind stays at its default 0, hence
    // the friends file.
    WriteBytes(folders.Data() + "/qnfFriends.dat", "old\r\n");
    TfrmFriendsList dialog(folders.Data().toStdString());
    dialog.show();
    Add<TfrmAddNewFriend>(dialog.btnAdd, typed);
    dialog.btnOKClick();
    QCOMPARE(FileBytes(folders.Data() + "/qnfFriends.dat"), "old\r\n" + written);
    QVERIFY(boxes.Seen.isEmpty());
  }

  void addToFilters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");
    // Filters are stored exactly as typed, with outer spaces and capitals, unlike addresses.
    QTest::newRow("spaces kept") << "  Free Money  " << QByteArray("  Free Money  \r\n");
    // Three spaces make a valid filter, because without trimming just the empty text counts as
    // nothing.
    QTest::newRow("spaces only") << "   " << QByteArray("   \r\n");
    QTest::newRow("a pattern") << "v[i1]agra" << QByteArray("v[i1]agra\r\n");
    QTest::newRow("nothing") << "" << QByteArray();
  }
  void addToFilters() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    UiTestFolders folders;
    Boxes boxes;
    // No filter file exists yet: the dialog starts empty without a message, and OK creates the
    // file.
    TfrmFilters dialog(folders.Data().toStdString());
    dialog.show();
    Add<TfrmNewFilter>(dialog.btnAdd, typed);
    dialog.btnOKClick();
    QCOMPARE(FileBytes(folders.Data() + "/qnfFilters.dat"), written);
    QVERIFY(boxes.Seen.isEmpty());
  }

  void inputDialogEndings_data() {
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("added");
    QTest::newRow("OK") << Ending::OK << true;
    QTest::newRow("Enter") << Ending::Enter << true;
    // Closing the input dialog by its window accepts the typed text like OK, whereas Escape
    // discards it. Closing a list dialog the same way discards its changes, as cancelWritesNothing
    // shows.
    QTest::newRow("close box") << Ending::CloseBox << true;
    QTest::newRow("Cancel") << Ending::Cancel << false;
    QTest::newRow("Escape") << Ending::Escape << false;
  }
  void inputDialogEndings() {
    QFETCH(Ending, ending);
    QFETCH(bool, added);
    UiTestFolders folders;
    TfrmFriendsList friends(folders.Data().toStdString());
    friends.show();
    Add<TfrmAddNewFriend>(friends.btnAdd, "typed.example", ending);
    QCOMPARE(Rows(friends.listFriends), added ? QStringList{"typed.example"} : QStringList{});
    // Leaves the first dialog before the filter dialog is tried with the same ending.
    friends.reject();
    TfrmFilters filters(folders.Data().toStdString());
    filters.show();
    Add<TfrmNewFilter>(filters.btnAdd, "typed words", ending);
    QCOMPARE(Rows(filters.lsbFilters), added ? QStringList{"typed words"} : QStringList{});
  }

  // A line break would turn one entry into two rows at the next reading, and a NUL would end that
  // reading early, so neither may get into the list.
  void entriesTheFileCannotHoldAreRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("line feed") << "one\ntwo";
    QTest::newRow("carriage return") << "one\rtwo";
    // Joined from parts because a plain literal would end at the NUL.
    QTest::newRow("NUL") << QString("one") + QChar(0) + "two";
  }
  void entriesTheFileCannotHoldAreRefused() {
    QFETCH(QString, typed);
    UiTestFolders folders;
    Boxes boxes;
    TfrmFriendsList friends(folders.Data().toStdString());
    friends.show();
    Add<TfrmAddNewFriend>(friends.btnAdd, typed);
    TfrmFilters filters(folders.Data().toStdString());
    filters.show();
    Add<TfrmNewFilter>(filters.btnAdd, typed);
    QCOMPARE(friends.listFriends->count(), 0);
    QCOMPARE(filters.lsbFilters->count(), 0);
    // One message from each dialog. The NUL row gets the same text as the line breaks.
    QCOMPARE(boxes.Texts(), QStringList(2, "An entry cannot hold a line break."));
    friends.btnOKClick();
    filters.btnOKClick();
    // OK after a refusal saves the list without the refused entry, here an empty one.
    QCOMPARE(FileBytes(folders.Data() + "/qnfFriends.dat"), QByteArray());
    QCOMPARE(FileBytes(folders.Data() + "/qnfFilters.dat"), QByteArray());
  }

  void deleteRemovesTheSelectedEntry() {
    UiTestFolders folders;
    const QString path = folders.Data() + "/qnfRejecting.dat";
    WriteBytes(path, "a\r\nb\r\nc\r\n");
    TfrmFriendsList dialog(folders.Data().toStdString());
    dialog.ListKind = 1;
    dialog.show();
    QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);  // nothing selected: nothing happens
    QCOMPARE(Rows(dialog.listFriends), (QStringList{"a", "b", "c"}));
    // Delete goes by the selection, so the row is selected explicitly. Taking the middle one shows
    // that its neighbours keep their order.
    dialog.listFriends->item(1)->setSelected(true);
    QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
    QCOMPARE(Rows(dialog.listFriends), (QStringList{"a", "c"}));
    QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);  // nothing is selected after a delete
    QCOMPARE(Rows(dialog.listFriends), (QStringList{"a", "c"}));
    QCOMPARE(FileBytes(path), QByteArray("a\r\nb\r\nc\r\n"));  // not before OK
    QTest::mouseClick(dialog.btnExit, Qt::LeftButton);
    QCOMPARE(FileBytes(path), QByteArray("a\r\nc\r\n"));

    const QString filters = folders.Data() + "/qnfFilters.dat";
    WriteBytes(filters, "x\r\ny\r\n");
    TfrmFilters filterDialog(folders.Data().toStdString());
    filterDialog.show();
    // The same for filters, whose rows are there from creation on; removing "x" leaves "y" alone
    // in the file.
    filterDialog.lsbFilters->item(0)->setSelected(true);
    QTest::mouseClick(filterDialog.btnDelete, Qt::LeftButton);
    QTest::mouseClick(filterDialog.btnOK, Qt::LeftButton);
    QCOMPARE(FileBytes(filters), QByteArray("y\r\n"));
  }

  void cancelWritesNothing_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("existing file, Cancel") << true << false;
    QTest::newRow("existing file, close box") << true << true;
    QTest::newRow("missing file, Cancel") << false << false;
    QTest::newRow("missing file, close box") << false << true;
  }
  void cancelWritesNothing() {
    QFETCH(bool, fileExists);
    QFETCH(bool, closeBox);
    UiTestFolders folders;
    const QString friends = folders.Data() + "/qnfFriends.dat";
    const QString filters = folders.Data() + "/qnfFilters.dat";
    if (fileExists) {
      // The lone LF is deliberate: saving would turn it into CR LF, so unchanged bytes prove that
      // the file was not written at all, even with the same entries.
      WriteBytes(friends, "keep\n");
      WriteBytes(filters, "keep\n");
    }
    {
      TfrmFriendsList dialog(folders.Data().toStdString());
      dialog.show();
      // Leaves an unsaved change pending, so that there is something for Cancel or the close box
      // to throw away.
      Add<TfrmAddNewFriend>(dialog.btnAdd, "new.example");
      if (fileExists) {
        // New entries go to the end, so row 0 is "keep", the entry that came from the file.
        dialog.listFriends->item(0)->setSelected(true);
        dialog.btnDeleteClick();
      }
      if (closeBox)
        dialog.close();
      else
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
      QVERIFY(!dialog.isVisible());
    }
    {
      TfrmFilters dialog(folders.Data().toStdString());
      dialog.show();
      Add<TfrmNewFilter>(dialog.btnAdd, "new words");
      if (closeBox)
        dialog.close();
      else
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
      QVERIFY(!dialog.isVisible());
    }
    for (const QString &path : {friends, filters}) {
      // A file that was missing must stay missing: Cancel does not even create an empty one.
      QCOMPARE(QFileInfo::exists(path), fileExists);
      if (fileExists) QCOMPARE(FileBytes(path), QByteArray("keep\n"));  // not even rewritten
    }
  }

  void okOnEmptyListWritesEmptyFile() {
    UiTestFolders folders;
    TfrmFriendsList dialog(folders.Data().toStdString());
    dialog.show();
    dialog.btnOKClick();
    const QFileInfo written(folders.Data() + "/qnfFriends.dat");
    // Existence is checked separately because QFileInfo also reports size 0 for a file that is not
    // there.
    QVERIFY(written.exists());
    QCOMPARE(written.size(), 0);
  }

  void fileThatCannotBeWrittenKeepsTheDialogOpen() {
    UiTestFolders folders;
    Boxes boxes;
    // Opening with this folder gives no message, since a missing file counts as an empty list. The
    // trouble starts when OK tries to create the file.
    const QString missing = folders.Root() + "/no-such-folder";
    TfrmFriendsList friends(missing.toStdString());
    friends.show();
    Add<TfrmAddNewFriend>(friends.btnAdd, "a.example");
    friends.btnOKClick();
    QVERIFY(friends.isVisible());
    // The unsaved entry is still in the list, so the user loses nothing by the failed save.
    QCOMPARE(Rows(friends.listFriends), QStringList{"a.example"});
    TfrmFilters filters(missing.toStdString());
    filters.show();
    Add<TfrmNewFilter>(filters.btnAdd, "words");
    filters.btnOKClick();
    QVERIFY(filters.isVisible());
    QCOMPARE(Rows(filters.lsbFilters), QStringList{"words"});
    // One message for each failed OK, and none from opening the dialogs.
    QCOMPARE(boxes.Seen.size(), 2);
    QCOMPARE(boxes.Seen[0].first, qnf::Prompter::Kind::Error);
    QCOMPARE(boxes.Seen[0].second, "Cannot create file " + missing + "/qnfFriends.dat");
    QCOMPARE(boxes.Seen[1].second, "Cannot create file " + missing + "/qnfFilters.dat");
    // OK does not create the missing folder on its own.
    QVERIFY(!QFileInfo::exists(missing));
  }

  void fileThatCannotBeReadIsNeverReplaced() {
    // A folder where the list file should be: it cannot be read, and the
    // dialog offers nothing that would replace it.
    UiTestFolders folders;
    Boxes boxes;
    const QString friends = folders.Data() + "/qnfFriends.dat";
    const QString filters = folders.Data() + "/qnfFilters.dat";
    QVERIFY(QDir().mkpath(friends));
    QVERIFY(QDir().mkpath(filters));
    TfrmFriendsList dialog(folders.Data().toStdString());
    dialog.show();
    // Waits, because the message may come after show() has returned. The filter dialog below reads
    // at creation, and its message is there at once.
    QTRY_COMPARE(boxes.Texts(), QStringList{"Cannot read file " + friends});
    QCOMPARE(boxes.Seen[0].first, qnf::Prompter::Kind::Error);
    QVERIFY(!dialog.btnAdd->isEnabled());
    QVERIFY(!dialog.btnDelete->isEnabled());
    QVERIFY(!dialog.btnExit->isEnabled());
    // Cancel is the way out that stays open to the user.
    QVERIFY(dialog.btnCancel->isEnabled());
    // Called directly, past the disabled button: the handler itself must also refuse to save and
    // close.
    dialog.btnOKClick();
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());

    TfrmFilters filterDialog(folders.Data().toStdString());
    QCOMPARE(boxes.Texts().last(), "Cannot read file " + filters);
    QVERIFY(!filterDialog.btnOK->isEnabled());
    QVERIFY(!filterDialog.btnAdd->isEnabled());
    filterDialog.btnOKClick();
    // The direct OK call added no message: there is one for each unreadable file and no more.
    QCOMPARE(boxes.Seen.size(), 2);
    // Both are still folders, so nothing was put in their place.
    QVERIFY(QFileInfo(friends).isDir());
    QVERIFY(QFileInfo(filters).isDir());
  }

  void reshowDoesNotReload() {
    UiTestFolders folders;
    const QString path = folders.Data() + "/qnfFriends.dat";
    WriteBytes(path, "first\r\n");
    TfrmFriendsList dialog(folders.Data().toStdString());
    dialog.show();
    Add<TfrmAddNewFriend>(dialog.btnAdd, "second");
    dialog.hide();
    // Changed behind the hidden dialog. A second reading would show "changed" and lose "second",
    // which has not been saved.
    WriteBytes(path, "changed\r\n");
    dialog.show();
    QCOMPARE(Rows(dialog.listFriends), (QStringList{"first", "second"}));
  }
};

QTEST_MAIN(ListDialogsTest)
#include "ListDialogsTest.moc"
