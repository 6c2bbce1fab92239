// The main window: first run, the configuration notices, the accounts
// menu, the check timer, the autostart entry, the log pane and closing.

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <climits>

#include "AppFont.h"
#include "ConfigFileReader.h"
#include "UiTestFolders.h"
#include "PromptedBoxes.h"
#include "config/EmailAccount.h"
#include "config/OptionsValues.h"
#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"
#include "ui/options/AutostartEntry.h"
#include "ui/common/Prompter.h"
#include "ui/main/TfrmMain.h"
#include "ui/check/TfrmMessage.h"

using qnf::Prompter;
using qnf::TfrmMain;

namespace {

qnf::EmailAccount Account(const std::string &description) {
  qnf::EmailAccount account;
  account.Description = description;
  account.Address = description + "@example.org";
  account.IncomingServer = "127.0.0.1";
  account.AccountName = "user";
  account.ServerPort = "110";
  return account;
}

// Notes every request to end the program's event loop.
class QuitWatcher : public QObject {
 public:
  explicit QuitWatcher(QStringList *steps) : steps_(steps) { qApp->installEventFilter(this); }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == qApp && event->type() == QEvent::Quit) *steps_ << "quit";
    return false;
  }

 private:
  QStringList *steps_;
};

QTimer *TimerOf(TfrmMain &main) { return main.findChild<QTimer *>("objTimer"); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void firstRunInEmptyFolder() {
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    QCOMPARE(main.objectName(), QString("frmMain"));
    QCOMPARE(main.windowTitle(), QString("Quenfold"));

    // The first-run document: the root with VENDOR, and the options of the
    // options dialog as first opened, as the six lines of the file.
    const std::string text = ReadConfigText(folders.Data());
    QCOMPARE(QString::fromStdString(text),
             QString("<QNF_CONFIGURATION VENDOR=\"%1\">\n"
                     "\t<OPTIONS EMAIL_CLIENT=\"\" SIZE_LIMIT=\"100\">\n"
                     "\t\t<SMTP_SERVER SERVER_NAME=\"\" SERVER_PORT=\"25\"/>\n"
                     "\t\t<FILTER_RULES DENY_CHINESE=\"YES\" DENY_KOREAN=\"YES\" DENY_ASIAN=\"YES\" "
                     "DENY_JAPANESE=\"YES\"/>\n"
                     "\t</OPTIONS>\n"
                     "</QNF_CONFIGURATION>\n")
                 .arg(qnf::kVendorText));
    QVERIFY(QFileInfo(folders.Data() + "/MsgStore").isDir());

    QFile installed(folders.Settings() + "/InstalledDirectory");
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), QByteArray(folders.Folders().Install.c_str()) + "/");

    main.show();
    QVERIFY(main.Shown);
    qnf::Table &table = main.Store().DbTable();
    QCOMPARE(table.TableName(), std::string("MS150"));
    QVERIFY(!table.Active());
    QVERIFY(table.Exists());
    table.SetTableName("MS160");
    QVERIFY(table.Exists());
    table.SetTableName("MS150");
    QCOMPARE(main.findChild<QLabel *>("lblSpamCount")->text(), QString("0"));
    QCOMPARE(main.findChild<QTreeWidget *>("listMessages")->topLevelItemCount(), 0);
    QVERIFY(main.MessageIds().empty());
    QCOMPARE(main.findChild<QTabWidget *>("pgcMain")->currentIndex(), 0);
    QVERIFY(!TimerOf(main)->isActive());
    QVERIFY(!qnf::AutostartEntry::Exists());
    QVERIFY(boxes.Seen.isEmpty());
  }

  void listIsFilledNewestFirst() {
    UiTestFolders folders;
    {
      qnf::MessageStore store(folders.Data().toStdString());
      store.CreateTables();
      qnf::Table &table = store.DbTable();
      table.Open();
      // 45292.5 is 2024-01-01 12:00; 45293.0 is midnight of the next day.
      table.Append({std::string("id-old"), std::string("a@x"), std::string("first"), 45292.5,
                    std::string("1,024"), std::string("me@x")});
      table.Append({std::string("id-new"), std::string("b@x"), std::string("second"), 45293.0,
                    std::string("2,048"), std::string("me@x")});
      table.Close();
    }
    TfrmMain main(folders.Folders());
    main.show();
    auto *list = main.findChild<QTreeWidget *>("listMessages");
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QString("b@x"));
    QCOMPARE(list->topLevelItem(0)->text(1), QString("second"));
    QCOMPARE(list->topLevelItem(0)->text(3), QString("2,048"));
    QCOMPARE(list->topLevelItem(1)->text(1), QString("first"));
    QVERIFY(list->topLevelItem(1)->text(2).contains("12"));     // a time of day is shown
    QVERIFY(!list->topLevelItem(0)->text(2).contains(":"));   // midnight shows the date alone
    QCOMPARE(list->topLevelItem(0)->data(0, Qt::UserRole).toByteArray(), QByteArray("id-new"));
    QCOMPARE(main.MessageIds(), (std::deque<std::string>{"id-new", "id-old"}));
    QCOMPARE(main.findChild<QLabel *>("lblSpamCount")->text(), QString("2"));
    QCOMPARE(list->headerItem()->text(2), QString("Sent Date"));

    // A stored message goes on top and counts.
    qnf::StoredMessage stored;
    stored.Id = "id-third";
    stored.From = "c@x";
    stored.Subject = "third";
    stored.Size = "3,000";
    main.MessageStored(stored);
    QCOMPARE(list->topLevelItem(0)->data(0, Qt::UserRole).toByteArray(), QByteArray("id-third"));
    QCOMPARE(main.MessageIds().front(), std::string("id-third"));
    QCOMPARE(main.findChild<QLabel *>("lblSpamCount")->text(), QString("3"));

    // Shown again (restored from the tray): no second fill.
    main.hide();
    main.show();
    QCOMPARE(list->topLevelItemCount(), 3);
  }

  // A message whose date could not be read keeps 0 in its record and
  // shows an empty date cell, at start and when a check stores it.
  void unreadableDateShowsAnEmptyCell() {
    UiTestFolders folders;
    {
      qnf::MessageStore store(folders.Data().toStdString());
      store.CreateTables();
      qnf::Table &table = store.DbTable();
      table.Open();
      table.Append({std::string("id-undated"), std::string("a@x"), std::string("undated"), 0.0,
                    std::string("1,024"), std::string("me@x")});
      table.Close();
    }
    TfrmMain main(folders.Folders());
    main.show();
    auto *list = main.findChild<QTreeWidget *>("listMessages");
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(2), QString());

    qnf::MessageStore store(folders.Data().toStdString());
    qnf::MailMessage message;
    message.LoadMessage("From: b@x\r\nSubject: garbled date\r\nDate: Thu, 31 Feb 2002 10:00:00 +0000\r\n"
                        "Message-Id: <undated.2@x>\r\n\r\nbody\r\n");
    QCOMPARE(message.Date, 0.0);
    const qnf::StoredMessage live = store.CommitSpam(store.PrepareSpam(message), message, "me@x", nullptr);
    QCOMPARE(live.Date, 0.0);
    main.MessageStored(live);
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(1), QString("garbled date"));
    QCOMPARE(list->topLevelItem(0)->text(2), QString());
    qnf::Table &table = main.Store().DbTable();
    table.Open();
    for (bool more = table.First(); more; more = table.Next()) QCOMPARE(table.AsDateTime("strDateTime"), 0.0);
    table.Close();
  }

  // The list's popup: Read, Resend, Save, a separator, Friend, Delete.
  void messageListPopupOrder() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    auto *popup = main.findChild<QMenu *>("meuMessagesList");
    QVERIFY(popup);
    QStringList items;
    for (QAction *action : popup->actions())
      items << (action->isSeparator() ? QString("|") : action->objectName() + "=" + action->text());
    QCOMPARE(items, (QStringList{"Read1=Read", "Resend1=Resend", "Save1=Save", "|",
                                 "AddtoFriendsList1=Friend", "Delete1=Delete"}));
  }

  // At the window's default size the four columns fit across the list,
  // the vertical scroll bar showing: Sent Date and Size show their widest
  // texts whole and the Subject column gives way, down to its least width.
  // So at the default font, with one a quarter larger (the window's own
  // font too) and with the desktop's font set to 11 points (which the
  // window's own font does not follow).
  void columnsFitAtTheDefaultSize_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("desktopPoints");  // 0: the default font, scaled
    QTest::newRow("default font") << 1.0 << 0;
    QTest::newRow("font 25% larger") << 1.25 << 0;
    QTest::newRow("desktop font 11 pt") << 1.0 << 11;
  }
  void columnsFitAtTheDefaultSize() {
    QFETCH(double, scale);
    QFETCH(int, desktopPoints);
    const AppFont desktop(AppFont::Desktop(desktopPoints, scale));
    UiTestFolders folders;
    {
      qnf::MessageStore store(folders.Data().toStdString());
      store.CreateTables();
      qnf::Table &table = store.DbTable();
      table.Open();
      // Enough rows for the vertical scroll bar; 45427.25 is 2024-05-15
      // 06:00, 45651.99 is 2024-12-25 23:45; the largest size a check with
      // the size limit stores.
      for (int i = 0; i < 40; ++i)
        table.Append({"id-" + std::to_string(i), std::string("a@x"), std::string("subject"),
                      i % 2 ? 45427.25 : 45651.99, std::string(i == 7 ? "10,240,000" : "13,254"),
                      std::string("me@x")});
      table.Close();
    }
    TfrmMain main(folders.Folders());
    // The window sets a font of its own, which the application's does not
    // reach: it grows by the same factor.
    QFont own = main.font();
    own.setPointSizeF(own.pointSizeF() * scale);
    main.setFont(own);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.size(), QSize(541, 472));
    auto *list = main.findChild<QTreeWidget *>("listMessages");
    auto *view = static_cast<QAbstractItemView *>(list);
    QHeaderView *header = list->header();
    QCOMPARE(list->topLevelItemCount(), 40);
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());

    const auto fitsWhole = [&](int column) {
      return header->sectionSize(column) >= view->sizeHintForColumn(column) &&
             header->sectionSize(column) >= header->sectionSizeHint(column);
    };
    const auto fitsAcross = [&] {
      return header->length() <= list->viewport()->width() && list->horizontalScrollBar()->maximum() == 0;
    };
    const auto widths = [&] {
      QStringList all;
      for (int c = 0; c < 4; ++c) all << QString::number(header->sectionSize(c));
      return QString("%1 in %2").arg(all.join(" ")).arg(list->viewport()->width());
    };
    QVERIFY2(fitsWhole(2) && fitsWhole(3), qPrintable(widths()));
    QVERIFY2(fitsAcross(), qPrintable(widths()));
    QVERIFY2(header->sectionSize(1) >= 150 && header->sectionSize(1) <= 220, qPrintable(widths()));
    QVERIFY2(header->sectionSize(0) >= 50 && header->sectionSize(0) <= 120, qPrintable(widths()));
    // Only the Subject column gave way while it could.
    if (header->sectionSize(1) > 150) QCOMPARE(header->sectionSize(0), 120);
    // A date of any month, and a size below 100 MB, fit as well.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (const QString &text : {list->topLevelItem(0)->text(2), QString("99,999,999")}) {
      const int column = text.contains(',') ? 3 : 2;
      QVERIFY2(header->sectionSize(column) >= list->fontMetrics().horizontalAdvance(text) + margins,
               qPrintable(text + ": " + widths()));
    }

    // A narrower window: the Subject column gives way further, and back.
    main.resize(480, 472);
    QTRY_VERIFY2(header->sectionSize(1) == 150 || fitsAcross(), qPrintable(widths()));
    QVERIFY2(fitsWhole(2) && fitsWhole(3), qPrintable(widths()));
    main.resize(900, 472);
    QTRY_COMPARE(header->sectionSize(1), 220);
    QCOMPARE(header->sectionSize(0), 120);
    main.resize(541, 472);
    QTRY_VERIFY2(fitsAcross(), qPrintable(widths()));

    // A row whose size the column would cut widens it; the others give way.
    qnf::StoredMessage big;
    big.Id = "id-big";
    big.From = "a@x";
    big.Subject = "subject";
    big.Date = 45427.25;
    big.Size = "1,234,567,890";
    main.MessageStored(big);
    QVERIFY2(fitsWhole(3), qPrintable(widths()));
    QVERIFY2(fitsAcross() || header->sectionSize(1) == 150, qPrintable(widths()));

    // The user can still narrow a column down to its least width only, and
    // then keeps the widths chosen.
    header->resizeSection(2, 10);
    QCOMPARE(header->sectionSize(2), 70);
    header->resizeSection(1, 100);
    QCOMPARE(header->sectionSize(1), 150);
    header->resizeSection(1, 300);
    main.resize(600, 472);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(header->sectionSize(1), 300);
  }

  void listTrimmedAbove2000_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("listed");
    QTest::newRow("2000 kept") << 2000 << 2000;
    QTest::newRow("2001 emptied") << 2001 << 0;
  }
  void listTrimmedAbove2000() {
    QFETCH(int, records);
    QFETCH(int, listed);
    UiTestFolders folders;
    {
      qnf::MessageStore store(folders.Data().toStdString());
      store.CreateTables();
      qnf::Table &table = store.DbTable();
      table.Open(true);
      for (int i = 0; i < records; ++i)
        table.Append({"id-" + std::to_string(i), std::string("from"), std::string("subject"), 45292.0,
                      std::string("1"), std::string("to")});
      table.Close();
      store.RecordSeen("<seen@x>");
    }
    QDir().mkpath(folders.Data() + "/MsgStore");
    QFile file(folders.Data() + "/MsgStore/id-0.eml");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TfrmMain main(folders.Folders());
    main.show();
    QCOMPARE(main.findChild<QTreeWidget *>("listMessages")->topLevelItemCount(), listed);
    QCOMPARE(main.findChild<QLabel *>("lblSpamCount")->text(), QString::number(listed));
    QVERIFY(main.Store().LookupSeen("<seen@x>"));  // MS160 is never trimmed
    QVERIFY(file.exists());                        // nor are the message files
  }

  // A check killed after a deletion leaves its copy under a temporary
  // name: the next start lists it before the list is filled, says so in
  // the log, and lets the message be examined again.
  void startUpRecoversWhatAKilledCheckLeft() {
    UiTestFolders folders;
    QDir().mkpath(folders.Data() + "/MsgStore");
    std::string id;
    {
      qnf::MessageStore store(folders.Data().toStdString());
      store.CreateTables();
      qnf::MailMessage message;
      message.LoadMessage(
          "From: Deals <deals@spam.example>\r\nSubject: Left behind\r\n"
          "Message-Id: <left@spam.example>\r\n\r\nBody.\r\n");
      store.RecordSeen("<left@spam.example>");
      id = store.PrepareSpam(message, "me@example.org").Id;  // no rename, no record
    }
    TfrmMain main(folders.Folders());
    main.show();
    QTreeWidget *list = main.findChild<QTreeWidget *>("listMessages");
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(1), QString("Left behind"));
    QCOMPARE(main.findChild<QLabel *>("lblSpamCount")->text(), QString("1"));
    QVERIFY(QFile::exists(folders.Data() + "/MsgStore/" + QString::fromStdString(id) + ".eml"));
    QVERIFY(!main.Store().LookupSeen("<left@spam.example>"));
    QTextDocument *doc = main.findChild<QTextEdit *>("memoLogs")->document();
    const QTextBlock last = doc->lastBlock();
    QVERIFY2(last.text().endsWith("] 1 intercepted message(s) recovered from an interrupted check."),
             qPrintable(last.text()));
    QCOMPARE(last.begin().fragment().charFormat().foreground().color(), QColor(128, 0, 0));
  }

  void fileSetAsideIsReportedOnce() {
    UiTestFolders folders;
    {
      QFile bad(folders.Data() + "/qnfConf.dat");
      QVERIFY(bad.open(QIODevice::WriteOnly));
      bad.write("this is no configuration <<<");
    }
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    QTRY_COMPARE(boxes.Seen.size(), 1);
    QCOMPARE(boxes.Seen[0].first, Prompter::Kind::Info);
    QVERIFY(boxes.Seen[0].second.startsWith("The configuration file could not be used"));
    main.hide();
    main.show();
    QApplication::processEvents();
    QCOMPARE(boxes.Seen.size(), 1);
    // The new configuration holds the first-run options.
    TalqDocument saved = ParseConfigFile(folders.Data());
    QVERIFY(saved);
    QCOMPARE(GetAttributeText(TalqFindPath(saved.get(), "QNF_CONFIGURATION/OPTIONS"), "SIZE_LIMIT"),
             std::string("100"));
  }

  void passwordThatCannotBeDecryptedIsNoticedAtStartUp() {
    UiTestFolders folders;
    {
      // Saved under a key that is then gone, as on a new machine.
      qnf::Configuration config(folders.Data().toStdString(), folders.Settings().toStdString());
      qnf::LoadConfiguration(config);
      qnf::EmailAccount home = Account("Home");
      home.Password = "secret";
      qnf::PutEmailAccount(config, home);
      QVERIFY(qnf::SaveConfiguration(config));
      QVERIFY(QFile::remove(folders.Settings() + "/key"));
    }
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    QTRY_COMPARE(boxes.Seen.size(), 1);
    QCOMPARE(boxes.Seen[0].first, Prompter::Kind::Info);
    const QString &text = boxes.Seen[0].second;
    QVERIFY2(text.startsWith("The password of EMAIL_ACCOUNT \"Home\" could not be decrypted"), qPrintable(text));
    QVERIFY2(text.contains("must be entered again"), qPrintable(text));
  }

  void failedSaveIsShown() {
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    // A folder in the file's place: the new file cannot be renamed over it.
    QVERIFY(QFile::remove(folders.Data() + "/qnfConf.dat"));
    QVERIFY(QDir(folders.Data()).mkdir("qnfConf.dat"));
    QVERIFY(!main.SaveConfigurationReported());
    QCOMPARE(boxes.Seen.size(), 1);
    QCOMPARE(boxes.Seen[0].first, Prompter::Kind::Info);
    QVERIFY(boxes.Seen[0].second.startsWith("The configuration could not be saved."));
  }

  void accountsMenuKeepsDescriptionBytes() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    const std::string latin1 = "Caf\xe9 mail";  // not UTF-8: shown as Windows-1252
    qnf::PutEmailAccount(main.Config(), Account("first"));
    qnf::PutEmailAccount(main.Config(), Account("gone"));
    qnf::PutEmailAccount(main.Config(), Account(latin1));
    QVERIFY(qnf::ClearEmailAccount(main.Config(), "gone"));
    main.RefreshFromConfiguration();
    QCOMPARE(main.AccountDescriptions(), (std::vector<std::string>{"first", latin1}));
    QMenu *menu = main.findChild<QMenu *>("menuAccounts");
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[1]->text(), QString::fromUtf8("Caf\u00e9 mail"));
    // A refresh rebuilds the menu instead of adding to it.
    main.RefreshFromConfiguration();
    QCOMPARE(menu->actions().size(), 2);
  }

  void checkWithoutAccountAsksToCreateOne_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Check") << "btnCheck";
    QTest::newRow("Check All") << "btnCheckAll";
  }
  void checkWithoutAccountAsksToCreateOne() {
    QFETCH(QString, command);
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    main.findChild<QAction *>(command)->trigger();
    QCOMPARE(boxes.Texts(),
             QStringList{"You have not created any email account,do you want to create one now?"});
    QVERIFY(!main.Checking);
    QVERIFY(qnf::frmMessage == nullptr);
  }

  void timerInterval_data() {
    QTest::addColumn<bool>("autoCheck");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<bool>("complaint");
    QTest::newRow("5 minutes") << true << "5" << true << 300000 << false;
    QTest::newRow("999 minutes") << true << "999" << true << 59940000 << false;
    QTest::newRow("absent") << false << "" << false << -1 << false;
    QTest::newRow("zero never fires continuously") << true << "0" << false << -1 << false;
    QTest::newRow("negative") << true << "-3" << false << -1 << false;
    QTest::newRow("beyond the timer's range") << true << "99999999999" << true << INT_MAX << false;
    QTest::newRow("not a number") << true << "5x" << false << -1 << true;
  }
  void timerInterval() {
    QFETCH(bool, autoCheck);
    QFETCH(QString, interval);
    QFETCH(bool, active);
    QFETCH(int, milliseconds);
    QFETCH(bool, complaint);
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    qnf::OptionsValues values;
    values.AutoCheck = autoCheck;
    values.CheckInterval = interval.toStdString();
    qnf::WriteOptions(main.Config(), values);
    main.RefreshFromConfiguration();
    QCOMPARE(TimerOf(main)->isActive(), active);
    if (active) QCOMPARE(TimerOf(main)->interval(), milliseconds);
    QCOMPARE(boxes.Seen.size(), complaint ? 1 : 0);
  }

  void timerKeepsStateWithoutOptions() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    qnf::OptionsValues values;
    values.AutoCheck = true;
    values.CheckInterval = "5";
    qnf::WriteOptions(main.Config(), values);
    main.RefreshFromConfiguration();
    TalqClearElement(TalqFindPath(main.Config().ConfigRoot, "OPTIONS"));
    main.RefreshFromConfiguration();
    QVERIFY(TimerOf(main)->isActive());
    QCOMPARE(TimerOf(main)->interval(), 300000);
  }

  void tickWithoutAccountDoesNothing() {
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    qnf::OptionsValues values;
    values.AutoCheck = true;
    values.CheckInterval = "5";
    qnf::WriteOptions(main.Config(), values);
    main.RefreshFromConfiguration();
    main.objTimerTimer();
    QVERIFY(TimerOf(main)->isActive());
    QVERIFY(boxes.Seen.isEmpty());  // no question about creating an account
  }

  void tickDuringACheckStartsNoSecondOne() {
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    qnf::PutEmailAccount(main.Config(), Account("one"));
    qnf::OptionsValues values;
    values.AutoCheck = true;
    values.CheckInterval = "5";
    qnf::WriteOptions(main.Config(), values);
    main.RefreshFromConfiguration();
    main.Checking = true;  // a check started by hand is running
    main.objTimerTimer();
    QVERIFY(qnf::frmMessage == nullptr);
    QVERIFY(main.findChildren<qnf::TfrmMessage *>().isEmpty());
    QVERIFY(TimerOf(main)->isActive());
    QCOMPARE(TimerOf(main)->interval(), 300000);
    main.Checking = false;
  }

  void autostartEntryFollowsTheOption() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    qnf::OptionsValues values;
    values.StartWithWindows = true;
    qnf::WriteOptions(main.Config(), values);
    main.RefreshFromConfiguration();
    QVERIFY(qnf::AutostartEntry::Exists());
    QFile entry(qnf::AutostartEntry::Path());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains(QByteArray("Exec=\"") + main.Folders().Program.c_str() + "\""));
    entry.close();

    // An entry already there is left as it is.
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nExec=/elsewhere/quenfold\n");
    entry.close();
    main.RefreshFromConfiguration();
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("/elsewhere/quenfold"));
    entry.close();

    values.StartWithWindows = false;
    qnf::WriteOptions(main.Config(), values);
    main.RefreshFromConfiguration();
    QVERIFY(!qnf::AutostartEntry::Exists());
    main.RefreshFromConfiguration();  // off and absent: nothing happens
    QVERIFY(!qnf::AutostartEntry::Exists());
  }

  void logLinesTakeTheirColours() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    main.AppendLog("", qnf::LogKind::Plain);
    main.AppendLog("[10:00:00] Check account one", qnf::LogKind::Heading);
    main.AppendLog("[10:00:01] connection refused", qnf::LogKind::Failure);
    main.AppendLog("[10:00:02] 3 Message(s)", qnf::LogKind::Count);
    QTextEdit *memo = main.findChild<QTextEdit *>("memoLogs");
    QTextDocument *doc = memo->document();
    QCOMPARE(doc->blockCount(), 4);
    const struct {
      int block;
      QString text;
      QColor colour;
    } expected[] = {
        {0, "", QColor(0, 0, 0)},
        {1, "[10:00:00] Check account one", QColor(0, 0, 255)},
        {2, "[10:00:01] connection refused", QColor(255, 0, 0)},
        {3, "[10:00:02] 3 Message(s)", QColor(128, 0, 0)},
    };
    for (const auto &line : expected) {
      const QTextBlock block = doc->findBlockByNumber(line.block);
      QCOMPARE(block.text(), line.text);
      if (line.text.isEmpty()) continue;
      for (auto it = block.begin(); !it.atEnd(); ++it)
        QCOMPARE(it.fragment().charFormat().foreground().color(), line.colour);
    }
    // The caret rests at the start of the last line, nothing selected.
    QVERIFY(!memo->textCursor().hasSelection());
    QCOMPARE(memo->textCursor().position(), doc->lastBlock().position());

    QAction *copy = main.findChild<QAction *>("Copy1");
    main.meuLogPopup();
    QVERIFY(!copy->isEnabled());
    QTextCursor select(doc);
    select.select(QTextCursor::LineUnderCursor);
    select.setPosition(doc->findBlockByNumber(1).position());
    select.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    memo->setTextCursor(select);
    main.meuLogPopup();
    QVERIFY(copy->isEnabled());
  }

  void closeIsRefusedWhileChecking() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    main.show();
    main.Checking = true;
    QVERIFY(!main.close());
    QVERIFY(main.isVisible());
    main.Checking = false;
  }

  void exitWithRunClientAndNoClientAsks() {
    UiTestFolders folders;
    Boxes boxes;
    TfrmMain main(folders.Folders());
    qnf::OptionsValues values;
    values.RunClientExit = true;
    qnf::WriteOptions(main.Config(), values);
    main.show();
    QVERIFY(main.close());
    QCOMPARE(boxes.Texts(), QStringList{"You have not specified a mail client,specify it now?"});
  }

  void dialogClosingWhileHiddenDoesNotQuit() {
    // A box shown while the window is hidden in the tray has no window to
    // sit on; closing it must not end the program.
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    QStringList steps;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [&steps] {
      steps << "guard";
      QCoreApplication::quit();
    });
    guard.start(20000);
    QuitWatcher watcher(&steps);
    QTimer::singleShot(0, [&] {
      main.show();
      main.hide();
      QWidget box;  // a top-level window of its own, as a box without an active window
      box.setObjectName("box");
      box.show();
      steps << (box.isVisible() ? box.objectName() : QString("no box"));
      box.close();
      steps << "dialog closed";
      QTimer::singleShot(0, [&] {
        steps << "still running";
        main.show();
        main.close();  // the main window's own close does end it
      });
    });
    QCoreApplication::exec();
    guard.stop();
    QCOMPARE(steps, (QStringList{"box", "dialog closed", "still running", "quit"}));
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
