// The main window's commands on intercepted messages, each on a window
// whose list was filled from messages stored through the message store.

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <sys/stat.h>

#include "MessageTestSupport.h"
#include "UiTestFolders.h"
#include "ui/messages/TfrmReadMail.h"
#include "ui/messages/TfrmSendMessage.h"

using namespace msgtest;
using qnf::TfrmMain;

namespace {

// Compared whole with the recorded box text, so every letter here has to match what the window
// shows.
const QString kNoSelection = QStringLiteral("Please selecte a mail item first.");

// Three stored messages and the window over them; ids[0] is the oldest.
struct Window {
  // Declared first and so destroyed last: the window goes away before the folders it works in.
  UiTestFolders folders;
  std::vector<std::string> ids;
  std::unique_ptr<TfrmMain> main;

  // The messages are stored before the window is made, because the window fills its list from what
  // it finds in the data folder.
  explicit Window(const std::vector<std::string> &raws = {Message("one@spam.example", "first"),
                                                          Message("Two <two@spam.example>", "second"),
                                                          Message("three@spam.example", "third")}) {
    // Identifiers are kept in storing order, which is also the order RecordIds reports. The list
    // shows them the other way round: with three messages ids[2] is the top row and ids[0] the
    // bottom one.
    for (const std::string &raw : raws) ids.push_back(Store(folders.Data(), raw));
    main = std::make_unique<TfrmMain>(folders.Folders());
    main->show();
  }
  QString File(const std::string &id) const { return folders.Data() + "/MsgStore/" + QString::fromStdString(id) + ".eml"; }
  QString Friends() const { return folders.Data() + "/qnfFriends.dat"; }
  // Finds the action by object name and runs it synchronously: when the command opens a box or a
  // modal dialog, this returns only after that is closed. Boxes, queued answers and WhenModal
  // watchers therefore have to be set up before the call. An unknown name is recorded as a
  // failure, but the check returns from this function alone, so the calling test goes on.
  void Trigger(const char *action) {
    QAction *found = main->findChild<QAction *>(action);
    QVERIFY2(found, action);
    found->trigger();
  }
};

// Types a full path into the save dialog's name field and presses Save.
void Choose(QFileDialog *dialog, const QString &path) {
  // The object name of the name field in Qt's own file dialog; a native dialog of the platform has
  // no such child.
  auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
  QVERIFY(name);
  name->setText(path);
  // QFileDialog makes accept() protected while QDialog has it public. The call through the base is
  // virtual, so the file dialog's own acceptance still runs.
  static_cast<QDialog *>(dialog)->accept();
}

// Hidden and system entries are included so that dot files count too, and the names are sorted so
// that a comparison does not depend on the order the folder yields. A folder that does not exist
// gives an empty list.
QStringList EntryNames(const QString &folder) {
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

}  // namespace

// Qt Test runs the private slots one by one; a slot ending in _data supplies the rows for the slot
// of the same name without that ending. Each test builds its own Window, so nothing stored or
// configured in one reaches the next.
class MessageCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  // Toolbar and menu actions are listed by object name, since each has to reach the same check for
  // a selection.
  void withoutSelectionEachCommandOnlyNotifies_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("read") << "btnReadMail";
    QTest::newRow("read from the menu") << "ReadMessage1";
    QTest::newRow("save") << "btnSaveMail";
    QTest::newRow("friend") << "AddtoFriendsList1";
    QTest::newRow("delete") << "Delete1";
    QTest::newRow("resend") << "btnResendMail";
  }
  void withoutSelectionEachCommandOnlyNotifies() {
    QFETCH(QString, action);
    Window window;
    Boxes boxes;
    // Closes a dialog that a command should not have opened, so that the command returns and the
    // count below shows it.
    WhenModal<QDialog> anyDialog([](QDialog *dialog) { dialog->reject(); });
    // clearSelection drops the selected rows but leaves the current item alone, so the command has
    // to go by the selection.
    List(*window.main)->clearSelection();
    window.Trigger(action.toLatin1().constData());
    // Comparing the whole list also fails when a second box follows the notice.
    QCOMPARE(boxes.Texts(), QStringList{kNoSelection});
    QCOMPARE(boxes.Kinds(), QStringList{"info"});
    QCOMPARE(anyDialog.Runs(), 0);
    QCOMPARE(RowIds(*window.main).size(), std::size_t(3));
    QCOMPARE(RecordIds(*window.main), window.ids);
    QCOMPARE(Count(*window.main), QString("3"));
    QVERIFY(!QFile::exists(window.Friends()));
    for (const std::string &id : window.ids) QVERIFY(QFile::exists(window.File(id)));
  }

  void doubleClickOnTheEmptyListAsksForASelection() {
    // The vector type is spelled out so that an empty list reaches the constructor in place of the
    // three default messages.
    Window window(std::vector<std::string>{});
    Boxes boxes;
    WhenModal<QDialog> anyDialog([](QDialog *dialog) { dialog->reject(); });
    QTreeWidget *list = List(*window.main);
    // With no rows in the list this point hits none, so the double click arrives without an item
    // under it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(boxes.Texts(), QStringList{kNoSelection});
    QCOMPARE(anyDialog.Runs(), 0);
  }

  void deleteRemovesRowRecordAndFile_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  void deleteRemovesRowRecordAndFile() {
    QFETCH(bool, answer);
    Window window;
    Boxes boxes;
    // Queued before the command runs, because the question is asked and answered inside Trigger.
    boxes.Answers << answer;
    // The middle message has a neighbour on either side, so removing the wrong row or record shows
    // in the lists below.
    const std::string victim = window.ids[1];
    QVERIFY(Select(*window.main, victim));
    const auto idsBefore = window.main->MessageIds();
    window.Trigger("btnDeleteMail");

    QCOMPARE(boxes.Texts(), QStringList{"Are you sure to delete selected message?"});
    // Rows run newest first and records oldest first. After a yes, ids[1] drops out of both, which
    // leaves rows {2, 0} and records {0, 2}.
    std::vector<std::string> rows = {window.ids[2], window.ids[1], window.ids[0]};
    std::vector<std::string> records = window.ids;
    if (answer) {
      rows = {window.ids[2], window.ids[0]};
      records = {window.ids[0], window.ids[2]};
    }
    QCOMPARE(RowIds(*window.main), rows);
    QCOMPARE(RecordIds(*window.main), records);
    QCOMPARE(QFile::exists(window.File(victim)), !answer);
    QCOMPARE(Count(*window.main), answer ? QString("2") : QString("3"));
    // The window's set of message identifiers stays as it was even after a yes: a deleted message
    // is still counted among those known.
    QVERIFY(window.main->MessageIds() == idsBefore);
    QVERIFY(!window.main->Store().DbTable().Active());
  }

  void deleteWithoutRecordRemovesRowAndKeepsFile() {
    Window window;
    Boxes boxes;
    boxes.Answers << true;
    {
      // A second store on the same data folder removes the record behind the window's back. The
      // block ends its life before the window's command uses the table.
      qnf::MessageStore store(window.folders.Data().toStdString());
      qnf::Table &table = store.DbTable();
      table.Open();
      // The identifier is looked up through this index, and Delete then drops the record found
      // there.
      table.SetIndexName("byStrID");
      QVERIFY(table.FindKey(window.ids[0]));
      table.Delete();
      table.Close();
    }
    QVERIFY(Select(*window.main, window.ids[0]));
    window.Trigger("Deleteselectedmessages1");
    // The row goes although it has no record, the two other records are untouched, and the message
    // file is left where it is.
    QCOMPARE(RowIds(*window.main), (std::vector<std::string>{window.ids[2], window.ids[1]}));
    QCOMPARE(RecordIds(*window.main), (std::vector<std::string>{window.ids[1], window.ids[2]}));
    QVERIFY(QFile::exists(window.File(window.ids[0])));
    QCOMPARE(Count(*window.main), QString("2"));
  }

  void deleteActsOnTheRowChosenWhenRowsArriveDuringTheQuestion() {
    Window window;
    Boxes boxes;
    boxes.Answers << true;
    // A check stores a new message while the question is open: its row
    // goes on top, above the selected one.
    qnf::StoredMessage arrived;
    // Only a row is made for this identifier; nothing is stored under it, so it does not turn up
    // among the records checked below.
    arrived.Id = "00000000-0000-0000-0000-000000000001";
    arrived.From = "late@spam.example";
    // Runs inside the question, before its answer is returned, so the new row is in place when the
    // deletion goes on. The selected row moves from position 0 to 1; a command that remembered the
    // position would take out the new row instead.
    boxes.OnBox = [&](const QString &) { window.main->MessageStored(arrived); };
    QVERIFY(Select(*window.main, window.ids[2]));  // the top row
    window.Trigger("btnDeleteMail");
    // The rows go from {2, 1, 0} to {new, 2, 1, 0} with the arrival, and to {new, 1, 0} with the
    // deletion.
    QCOMPARE(RowIds(*window.main), (std::vector<std::string>{arrived.Id, window.ids[1], window.ids[0]}));
    QCOMPARE(RecordIds(*window.main), (std::vector<std::string>{window.ids[0], window.ids[1]}));
    QCOMPARE(Count(*window.main), QString("3"));  // 3 + 1 - 1
  }

  void clearAll_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("asked, yes") << true << QList<bool>{true} << true;
    QTest::newRow("asked, no") << true << QList<bool>{false} << false;
    // With no answer queued the recorder returns false, so a dismissed question counts as No.
    QTest::newRow("asked, dismissed") << true << QList<bool>{} << false;
    QTest::newRow("not asked on exit") << false << QList<bool>{} << true;
  }
  void clearAll() {
    QFETCH(bool, confirm);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, cleared);
    Window window;
    const QString folder = window.folders.Data() + "/MsgStore";
    // Entries besides the messages show what clearing spares: those whose names start with a dot
    // stay, while the plain empty folder goes.
    QVERIFY(WriteAll(folder + "/.keep", "dot file"));
    QVERIFY(QDir(folder).mkpath(".hidden-folder/inside"));
    QVERIFY(QDir(folder).mkpath("empty-folder"));
    // One entry in the seen table, to show that clearing the messages does not touch it.
    window.main->Store().RecordSeen("<seen@spam.example>");
    // Taken after the extra entries were made, so a refused clearing has to keep these as well as
    // the message files.
    const QStringList before = EntryNames(folder);
    Boxes boxes;
    boxes.Answers = answers;
    window.main->ConfirmClear = confirm;
    window.Trigger("btnClearSpam");

    QCOMPARE(boxes.Texts(), confirm ? QStringList{"Are you sure to delete all spam messages?"} : QStringList{});
    if (cleared) {
      QCOMPARE(List(*window.main)->topLevelItemCount(), 0);
      QVERIFY(RecordIds(*window.main).empty());
      // The names are sorted, so .hidden-folder comes before .keep; the three message files and
      // empty-folder are gone.
      QCOMPARE(EntryNames(folder), (QStringList{".hidden-folder", ".keep"}));
      QCOMPARE(Count(*window.main), QString("0"));
    } else {
      QCOMPARE(RowIds(*window.main).size(), std::size_t(3));
      QCOMPARE(RecordIds(*window.main), window.ids);
      QCOMPARE(EntryNames(folder), before);
      QCOMPARE(Count(*window.main), QString("3"));
    }
    // Checked for both outcomes: neither the seen table nor the window's known identifiers shrink
    // when the messages are cleared.
    QCOMPARE(SeenCount(*window.main), qint64(1));
    QCOMPARE(window.main->MessageIds().size(), std::size_t(3));
    // overrideCursor() is null when no override is set, so a wait cursor left behind by the
    // clearing would fail here.
    QVERIFY(!QGuiApplication::overrideCursor());
  }

  void clearOnExitAsksNothing() {
    Window window;
    TalqElement *options = TalqFindPath(window.main->Config().ConfigRoot, "OPTIONS");
    // Set in the loaded configuration once the window is up, so the window has to look at it when
    // it closes and not just when it starts.
    SetAttribute(options, "CLEAR_SPAM_EXIT", "YES");
    Boxes boxes;
    // close() delivers the close event before it returns, so the clearing can be checked at once.
    // The window object itself lives on and still gives access to the records.
    window.main->close();
    QVERIFY(boxes.All.isEmpty());
    QVERIFY(RecordIds(*window.main).empty());
    QCOMPARE(EntryNames(window.folders.Data() + "/MsgStore"), QStringList{});
  }

  void friendAppendsTheSenderAddress_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("before");  // "-" for no file
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QByteArray>("after");   // "-" for no file
    QTest::newRow("new list") << "sender@spam.example" << QByteArray("-") << true
                              << QByteArray("sender@spam.example\r\n");
    // Only the address between the angle brackets is written, and its capitals are kept.
    QTest::newRow("display name left out")
        << "\"Spam King\" <King@Spam.Example>" << QByteArray("a@x\r\n") << true
        << QByteArray("a@x\r\nKing@Spam.Example\r\n");
    // LF, CR and a last line with no end at all each become CR LF: three old lines in, the same
    // three and the new address out.
    QTest::newRow("lone line ends rewritten") << "s@x" << QByteArray("a@x\nb.example\rc@y") << true
                                              << QByteArray("a@x\r\nb.example\r\nc@y\r\ns@x\r\n");
    // An address already in the list is added again; the second line is expected.
    QTest::newRow("duplicate appended") << "s@x" << QByteArray("s@x\r\n") << true
                                        << QByteArray("s@x\r\ns@x\r\n");
    // A No leaves the bytes alone, so even the lone LF is not rewritten.
    QTest::newRow("answered no") << "s@x" << QByteArray("a@x\n") << false << QByteArray("a@x\n");
    QTest::newRow("no list, answered no") << "s@x" << QByteArray("-") << false << QByteArray("-");
  }
  void friendAppendsTheSenderAddress() {
    QFETCH(QString, from);
    QFETCH(QByteArray, before);
    QFETCH(bool, answer);
    QFETCH(QByteArray, after);
    Window window({Message(from.toStdString(), "only")});
    // "-" leaves the file out altogether, which is not the same case as an empty list.
    if (before != "-") QVERIFY(WriteAll(window.Friends(), before));
    Boxes boxes;
    boxes.Answers << answer;
    QVERIFY(Select(*window.main, window.ids[0]));
    window.Trigger("btnAddFriend");
    QCOMPARE(boxes.Texts(), QStringList{"Add the sender to your friends list?"});
    // Absence is checked by itself, because ReadAll returns empty bytes for a missing file and an
    // empty one alike.
    if (after == "-")
      QVERIFY(!QFile::exists(window.Friends()));
    else
      QCOMPARE(ReadAll(window.Friends()), after);
  }

  void friendOfAMessageWithoutSenderAddsAnEmptyLine() {
    // The headers have no From line, so the address to add is empty.
    Window window({"To: user@example.org\r\nSubject: nobody\r\n\r\nbody\r\n"});
    Boxes boxes;
    boxes.Answers << true;
    QVERIFY(Select(*window.main, window.ids[0]));
    window.Trigger("AddtoFriendsList1");
    // There was no list before, so the empty address and its line end are the whole file.
    QCOMPARE(ReadAll(window.Friends()), QByteArray("\r\n"));
  }

  void friendNeverReplacesAListItCannotRead() {
    Window window;
    // A folder where the list should be: it exists but cannot be read.
    QVERIFY(QDir().mkpath(window.Friends()));
    Boxes boxes;
    boxes.Answers << true;
    QVERIFY(Select(*window.main, window.ids[0]));
    window.Trigger("btnAddFriend");
    // The list is opened only after the user has said yes, so the question comes first and the
    // error second.
    QCOMPARE(boxes.Kinds(), (QStringList{"confirm", "error"}));
    // Only the start is compared, which leaves open what the message says after the path.
    QVERIFY(boxes.Texts().at(1).startsWith("Cannot open file \"" + window.Friends() + "\""));
    QVERIFY(QFileInfo(window.Friends()).isDir());
  }

  void missingMessageFileEndsTheCommand_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<bool>>("answers");
    QTest::newRow("friend") << "btnAddFriend" << QList<bool>{true};
    QTest::newRow("resend") << "btnResendMail" << QList<bool>{true};
    // Saving asks no question, so no answer is queued for it.
    QTest::newRow("save") << "btnSaveMail" << QList<bool>{};
  }
  void missingMessageFileEndsTheCommand() {
    QFETCH(QString, action);
    QFETCH(QList<bool>, answers);
    Window window;
    // With a server set, resending gets past the offer to set one up and reaches the loading of
    // the message.
    SetAttribute(TalqFindPath(window.main->Config().ConfigRoot, "OPTIONS/SMTP_SERVER"), "SERVER_NAME",
                 "127.0.0.1");
    // Just the file goes; the row and the record stay, so the message can still be selected.
    QVERIFY(QFile::remove(window.File(window.ids[1])));
    const QString target = window.folders.Root() + "/saved.eml";
    WhenModal<QFileDialog> save([&](QFileDialog *dialog) {
      Choose(dialog, target);
    });
    // Does nothing but count: a send window that appeared would show in Runs().
    WhenModal<qnf::TfrmSendMessage> send([](qnf::TfrmSendMessage *) {});
    Boxes boxes;
    boxes.Answers = answers;
    QVERIFY(Select(*window.main, window.ids[1]));
    window.Trigger(action.toLatin1().constData());
    QVERIFY(!boxes.All.isEmpty());
    // The last box is the one that matters, since friend and resend ask their question before the
    // load fails.
    QCOMPARE(boxes.All.last().Kind, QString("error"));
    QCOMPARE(boxes.All.last().Text, "Cannot load message from file " + window.File(window.ids[1]));
    QVERIFY(!QFile::exists(window.Friends()));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(send.Runs(), 0);
  }

  void saveWritesTheMessageAsTheMessageObjectWritesIt() {
    // Header lines with LF only: the saved file has them with CR LF.
    Window window({"From: a@spam.example\nSubject: lf\nX-Folded: one\n two\n\nline\n"});
    const QString first = window.folders.Root() + "/first.eml";
    const QString second = window.folders.Root() + "/second.txt";
    // The expected text comes from loading and saving the stored file through the same message
    // class, so the test holds the command to that class's output and not to the bytes in the
    // store.
    qnf::MailMessage stored;
    QVERIFY(stored.LoadFromFile(window.File(window.ids[0]).toStdString()));
    const std::string expected = stored.SaveToString();
    QVERIFY(!expected.empty());
    Boxes boxes;
    QVERIFY(Select(*window.main, window.ids[0]));
    {
      WhenModal<QFileDialog> save([&](QFileDialog *dialog) {
        // A wrong name returns from the callback before Choose; the dialog then stays open until
        // the watcher gives up and rejects it.
        QCOMPARE(dialog->objectName(), QString("dlgSaveMail"));
        Choose(dialog, first);
      });
      // A watcher acts once, so each save gets its own, and the block ends this one before the
      // next dialog opens.
      window.Trigger("btnSaveMail");
      QCOMPARE(save.Runs(), 1);
    }
    QCOMPARE(ReadAll(first).toStdString(), expected);
    {
      // The second save proposes the name chosen before.
      QStringList proposed;
      WhenModal<QFileDialog> save([&](QFileDialog *dialog) {
        // Read before Choose types a new name over the proposal.
        proposed = dialog->selectedFiles();
        // The filter changes what the dialog lists and not what is written: the second file has to
        // equal the first.
        dialog->selectNameFilter("TXT Files (*.txt)");
        Choose(dialog, second);
      });
      window.Trigger("Save1");
      QCOMPARE(proposed, QStringList{first});
    }
    QCOMPARE(ReadAll(second).toStdString(), expected);
    QVERIFY(boxes.All.isEmpty());
  }

  // The first save opens in the user's home folder (not the folder the
  // program was started from), the next one in the folder used last.
  void saveStartsAtHomeThenInTheLastFolder() {
    Window window;
    Boxes boxes;
    const QString elsewhere = window.folders.Root() + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    // Both sides are compared as canonical paths, so a symbolic link on the way to the folder
    // makes no difference. Canonical paths are empty for folders that do not exist, hence the
    // mkpath above.
    const auto canonical = [](const QString &path) { return QFileInfo(path).canonicalFilePath(); };
    QVERIFY(Select(*window.main, window.ids[0]));
    QStringList opened;
    // The first round opens at home and saves kept0.eml elsewhere; the second has to open
    // elsewhere and saves kept1.eml. A new name each time keeps the dialog from asking whether to
    // overwrite.
    for (int save = 0; save < 2; ++save) {
      WhenModal<QFileDialog> dialog([&](QFileDialog *files) {
        opened << canonical(files->directory().absolutePath());
        Choose(files, elsewhere + QString("/kept%1.eml").arg(save));
      });
      window.Trigger("btnSaveMail");
      QCOMPARE(dialog.Runs(), 1);
    }
    QCOMPARE(opened, (QStringList{canonical(window.folders.Root() + "/home"), canonical(elsewhere)}));
    QVERIFY(QFile::exists(elsewhere + "/kept1.eml"));
    QVERIFY(boxes.All.isEmpty());
  }

  void saveCancelledWritesNothing() {
    Window window;
    Boxes boxes;
    QVERIFY(Select(*window.main, window.ids[0]));
    WhenModal<QFileDialog> save([](QFileDialog *dialog) { dialog->reject(); });
    window.Trigger("SaveMessage1");
    QCOMPARE(save.Runs(), 1);
    QVERIFY(boxes.All.isEmpty());
    // Looks at the entries directly in the root; the stored messages lie in the message folder and
    // do not count here.
    QCOMPARE(EntryNames(window.folders.Root()).filter(".eml"), QStringList{});
  }

  void saveIntoAFolderThatIsGoneReportsIt() {
    Window window;
    Boxes boxes;
    // The folder is never made, so the dialog returns a path at which the command cannot create a
    // file.
    const QString target = window.folders.Root() + "/gone/saved.eml";
    QVERIFY(Select(*window.main, window.ids[0]));
    WhenModal<QFileDialog> save([&](QFileDialog *dialog) {
      Choose(dialog, target);
    });
    window.Trigger("btnSaveMail");
    QCOMPARE(boxes.Kinds(), QStringList{"error"});
    QVERIFY2(boxes.Texts().at(0).startsWith("Cannot create file \"" + target + "\"."), qPrintable(boxes.Texts().at(0)));
    QVERIFY(!QFile::exists(target));
  }

  void readOpensTheViewerOnTheSelectedMessage_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("toolbar") << false;
    QTest::newRow("double click") << true;
  }
  void readOpensTheViewerOnTheSelectedMessage() {
    QFETCH(bool, doubleClick);
    Window window;
    Boxes boxes;
    QVERIFY(Select(*window.main, window.ids[1]));
    QString subject;
    // The subject is read while the viewer is up, and the click on OK ends it so that the command
    // can return.
    WhenModal<qnf::TfrmReadMail> viewer([&](qnf::TfrmReadMail *dialog) {
      subject = dialog->findChild<QLineEdit *>("edtSubject")->text();
      dialog->findChild<QPushButton *>("btnOK")->click();
    });
    if (doubleClick) {
      QTreeWidget *list = List(*window.main);
      // The click goes to the middle of the selected row in viewport coordinates. Its handler runs
      // the viewer modally, so this line returns after the viewer has closed.
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->currentItem()).center());
    } else {
      window.Trigger("btnReadMail");
    }
    QCOMPARE(viewer.Runs(), 1);
    QCOMPARE(subject, QString("second"));
    QVERIFY(boxes.All.isEmpty());
    // Reading changes nothing.
    QCOMPARE(RecordIds(*window.main), window.ids);
    QVERIFY(QFile::exists(window.File(window.ids[1])));
  }

  void resendWithoutServerAsksToSetItUp_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes opens the options") << true;
    QTest::newRow("no") << false;
  }
  void resendWithoutServerAsksToSetItUp() {
    QFETCH(bool, answer);
    Window window;
    Boxes boxes;
    boxes.Answers << answer;
    QVERIFY(Select(*window.main, window.ids[0]));
    int optionsShown = 0;
    QString page;
    bool serverShown = false;
    // Watches for a dialog of whatever kind and counts it by its object name. When the answer is
    // no it never runs, so page stays empty and serverShown false.
    WhenModal<QDialog> options([&](QDialog *dialog) {
      if (dialog->objectName() == "frmOptions") ++optionsShown;
      // It opens where the server is set up.
      if (auto *pages = dialog->findChild<QTabWidget *>("pgcMain")) page = pages->tabText(pages->currentIndex());
      auto *server = dialog->findChild<QLineEdit *>("edtSmtpServer");
      // isVisible() is true only when the tab page holding the field is the one in front.
      serverShown = server && server->isVisible();
      // A server set now does not send this message.
      SetAttribute(TalqFindPath(window.main->Config().ConfigRoot, "OPTIONS/SMTP_SERVER"), "SERVER_NAME",
                   "127.0.0.1");
      dialog->reject();
    });
    window.Trigger("Unmarkselectedmessage1");
    // A single box: even with a server set while the options were open, the question about
    // resending does not follow.
    QCOMPARE(boxes.Texts(), QStringList{"SMTP server info has not been set up,do you want to set up now?"});
    QCOMPARE(optionsShown, answer ? 1 : 0);
    QCOMPARE(page, answer ? QString("SMTP") : QString());
    QCOMPARE(serverShown, answer);
    QVERIFY(!qnf::frmSendMessage);
  }

  void resendAnsweredNoSendsNothing() {
    Window window;
    // The server is in place, so the one question left is whether to resend.
    SetAttribute(TalqFindPath(window.main->Config().ConfigRoot, "OPTIONS/SMTP_SERVER"), "SERVER_NAME",
                 "127.0.0.1");
    Boxes boxes;
    boxes.Answers << false;
    WhenModal<qnf::TfrmSendMessage> send([](qnf::TfrmSendMessage *) {});
    QVERIFY(Select(*window.main, window.ids[0]));
    window.Trigger("Resend1");
    QCOMPARE(boxes.Texts(), QStringList{"Are you sure to resend selected message to your mailbox?"});
    QCOMPARE(send.Runs(), 0);
  }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(MessageCommandsTest)
#include "MessageCommandsTest.moc"
