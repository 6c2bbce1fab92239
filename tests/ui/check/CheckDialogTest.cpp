// The check progress dialog over scripted mailboxes: accounts checked one
// after another with their row states, the log and the message list; Stop
// while a mailbox stalls; the Stop question while the check goes on under
// it; the dialog refusing to close while its worker runs.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "FakeMailbox.h"
#include "UiTestFolders.h"
#include "config/EmailAccount.h"
#include "ui/common/Prompter.h"
#include "ui/main/TfrmMain.h"
#include "ui/check/TfrmMessage.h"

using qnf::Prompter;
using qnf::TfrmMain;
using qnf::TfrmMessage;

namespace {

const std::string kSpam =
    "From: Seller <seller@spammer.example>\r\n"
    "To: me@example.org\r\n"
    "Subject: Cheap watches\r\n"
    "Message-ID: <1@spammer.example>\r\n"
    "Date: Mon, 1 Jan 2024 12:00:00 +0000\r\n"
    "\r\n"
    "Buy now.\r\n";
const std::string kFriendly =
    "From: Ann <ann@friends.example>\r\n"
    "To: me@example.org\r\n"
    "Subject: Lunch\r\n"
    "Message-ID: <2@friends.example>\r\n"
    "\r\n"
    "See you.\r\n";

void WriteList(const QString &path, const QByteArray &lines) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(lines);
}

void AddAccount(TfrmMain &main, const std::string &description) {
  qnf::EmailAccount account;
  account.Description = description;
  account.Address = description + "@example.org";
  account.IncomingServer = "127.0.0.1";
  account.AccountName = description;
  account.ServerPort = "110";
  qnf::PutEmailAccount(main.Config(), account);
}

struct LogLine {
  QString text;
  QColor colour;
};

QList<LogLine> LogLines(TfrmMain &main) {
  QList<LogLine> lines;
  QTextDocument *doc = main.findChild<QTextEdit *>("memoLogs")->document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    QColor colour;
    if (block.begin() != block.end()) colour = block.begin().fragment().charFormat().foreground().color();
    lines.append({block.text(), colour});
  }
  return lines;
}

// The log line without its "[time] " prefix.
QString Untimed(const QString &line) {
  const int close = line.indexOf("] ");
  return line.startsWith('[') && close > 0 ? line.mid(close + 2) : line;
}

const QString kStopQuestion = "Checking has been started,stop now?";

// The Stop question as the user sees it, while it is open.
QMessageBox *OpenQuestion() {
  for (QWidget *window : QApplication::topLevelWidgets()) {
    auto *box = qobject_cast<QMessageBox *>(window);
    if (box && box->isVisible() && box->text() == kStopQuestion) return box;
  }
  return nullptr;
}

// Presses Stop from the event loop: the question it opens runs a loop of its
// own, and the test's timers go on meanwhile.
void PressStopLater(TfrmMessage *dialog) {
  QMetaObject::invokeMethod(dialog->findChild<QPushButton *>("btnStop"), &QPushButton::click, Qt::QueuedConnection);
}

// Swallows every activation a window would get.
class ActivationEater : public QObject {
 public:
  bool eventFilter(QObject *, QEvent *event) override {
    return event->type() == QEvent::WindowActivate || event->type() == QEvent::ActivationChange;
  }
};

}  // namespace

class CheckDialogTest : public QObject {
  Q_OBJECT
 private:
  std::map<std::string, FakeMailbox *> boxes_;
  QList<QList<int>> rowsAtRelease_;  // the dialog's rows each time a thread is freed
  QStringList asked_;
  QList<bool> answers_;

  void UseFakes() {
    TfrmMessage::ThreadFactory = [this](const qnf::CheckContext &context) {
      return std::make_unique<FakeCheckThread>(context, boxes_, [this] {
        QList<int> rows;
        if (qnf::frmMessage)
          for (int i = 0; i < qnf::frmMessage->RowCount(); ++i) rows << qnf::frmMessage->RowState(i);
        rowsAtRelease_ << rows;
      });
    };
    Prompter::SetAnswerer([this](Prompter::Kind, const QString &text) {
      asked_ << text;
      return !answers_.isEmpty() && answers_.takeFirst();
    });
  }

 private slots:
  void init() {
    boxes_.clear();
    rowsAtRelease_.clear();
    asked_.clear();
    answers_.clear();
    UseFakes();
  }
  void cleanup() {
    TfrmMessage::ThreadFactory = nullptr;
    Prompter::SetAnswerer({});
  }

  void checkAllThreeAccountsSecondFails() {
    UiTestFolders folders;
    WriteList(folders.Data() + "/qnfRejecting.dat", "spammer.example\r\n");
    WriteList(folders.Data() + "/qnfFriends.dat", "friends.example\r\n");
    FakeMailbox first, second, third;
    first.Messages = {kFriendly, kSpam};
    second.ConnectOk = false;
    // The same message again: its Message-Id was examined in the first
    // account, so it is skipped here.
    third.Messages = {kFriendly};
    boxes_ = {{"first", &first}, {"second", &second}, {"third", &third}};
    TfrmMain main(folders.Folders());
    for (const char *name : {"first", "second", "third"}) AddAccount(main, name);
    main.show();
    main.RefreshFromConfiguration();

    main.btnCheckAllClick();  // returns once the dialog has closed itself

    QVERIFY(!main.Checking);
    QVERIFY(qnf::frmMessage == nullptr);
    QCOMPARE(rowsAtRelease_.size(), 3);
    // Each thread is freed after its row was marked and before the next starts.
    QCOMPARE(rowsAtRelease_[0], (QList<int>{TfrmMessage::Succeeded, TfrmMessage::Waiting, TfrmMessage::Waiting}));
    QCOMPARE(rowsAtRelease_[1], (QList<int>{TfrmMessage::Succeeded, TfrmMessage::Failed, TfrmMessage::Waiting}));
    QCOMPARE(rowsAtRelease_.last(), (QList<int>{TfrmMessage::Succeeded, TfrmMessage::Failed, TfrmMessage::Succeeded}));
    QCOMPARE(main.findChild<QTabWidget *>("pgcMain")->currentIndex(), 1);

    QStringList texts;
    for (const LogLine &line : LogLines(main)) texts << Untimed(line.text);
    QCOMPARE(texts, (QStringList{"", "Check account first", "2 Message(s)", "Analyzing messages...",
                                 "1 spam, 0 skipped, 0 failed.", "Completed",
                                 "", "Check account second", "Connection refused", "Completed",
                                 "", "Check account third", "1 Message(s)", "Analyzing messages...",
                                 "0 spam, 1 skipped, 0 failed.", "Completed"}));
    const QList<LogLine> lines = LogLines(main);
    const QColor blue(0, 0, 255), red(255, 0, 0), maroon(128, 0, 0), black(0, 0, 0);
    QCOMPARE(lines[1].colour, blue);
    QCOMPARE(lines[2].colour, maroon);
    QCOMPARE(lines[3].colour, black);
    QCOMPARE(lines[4].colour, maroon);
    QCOMPARE(lines[5].colour, blue);
    QCOMPARE(lines[8].colour, red);
    QVERIFY(lines[1].text.startsWith('['));  // every line but the empty one carries the time

    QCOMPARE(first.Deleted.load(), 1);
    auto *list = main.findChild<QTreeWidget *>("listMessages");
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(1), QString("Cheap watches"));
    QCOMPARE(main.findChild<QLabel *>("lblSpamCount")->text(), QString("1"));
    QCOMPARE(main.MessageIds().size(), std::size_t{1});
    QCOMPARE(list->topLevelItem(0)->data(0, Qt::UserRole).toByteArray(),
             TfrmMain::RowId(main.MessageIds().front()));
    QVERIFY(asked_.isEmpty());

    // For a reader: the main window after the check.
    const QString shot = qEnvironmentVariable("QNF_SCREENSHOT");
    const QPixmap picture = main.grab();
    QVERIFY(!picture.isNull());
    if (!shot.isEmpty()) QVERIFY(picture.save(shot, "PNG"));
  }

  void checkOneAccountShowsOneRow() {
    UiTestFolders folders;
    FakeMailbox only;
    boxes_ = {{"second", &only}};
    TfrmMain main(folders.Folders());
    AddAccount(main, "first");
    AddAccount(main, "second");
    main.show();
    // No activation ever reaches the dialog, as without a window manager:
    // the check must start all the same.
    ActivationEater eater;
    connect(&main, &TfrmMain::CheckDialogCreated, this,
            [&eater](TfrmMessage *dialog) { dialog->installEventFilter(&eater); });
    QStringList captions;
    QTimer::singleShot(0, [&] {
      // The rows are listed at the first show of the dialog.
      QTRY_VERIFY(qnf::frmMessage && qnf::frmMessage->RowCount() > 0);
      for (int i = 0; i < qnf::frmMessage->RowCount(); ++i)
        captions << QString::fromStdString(qnf::frmMessage->RowDescription(i));
    });
    main.StartCheck("second");
    QCOMPARE(captions, QStringList{"second"});
    // An empty mailbox is no success.
    QCOMPARE(rowsAtRelease_, (QList<QList<int>>{{TfrmMessage::Failed}}));
  }

  void stopWhileAMailboxStalls() {
    UiTestFolders folders;
    FakeMailbox stalling, never1, never2;
    stalling.StallOnCount = true;
    boxes_ = {{"first", &stalling}, {"second", &never1}, {"third", &never2}};
    TfrmMain main(folders.Folders());
    for (const char *name : {"first", "second", "third"}) AddAccount(main, name);
    main.show();
    main.RefreshFromConfiguration();

    bool stillOpenAfterEscape = false, stillOpenAfterClose = false, stillOpenAfterNo = false;
    bool goneWithinASecond = false;
    int ticksWhileStalled = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      TfrmMessage *dialog = qnf::frmMessage;
      if (!dialog || !stalling.Stalling) return;
      if (++ticksWhileStalled < 3) return;  // the interface goes on while the worker waits
      poll.stop();
      QTest::keyClick(dialog, Qt::Key_Escape);
      stillOpenAfterEscape = dialog->isVisible();
      dialog->close();  // the window manager's close, Alt+F4
      stillOpenAfterClose = dialog->isVisible();
      answers_ = {false};
      dialog->findChild<QPushButton *>("btnStop")->click();
      stillOpenAfterNo = dialog->isVisible() && !dialog->StopRequested;
      answers_ = {true};
      dialog->findChild<QPushButton *>("btnStop")->click();
      QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 1000);
      goneWithinASecond = true;
    });
    poll.start(10);
    main.btnCheckAllClick();

    QVERIFY(stillOpenAfterEscape);
    QVERIFY(stillOpenAfterClose);
    QVERIFY(stillOpenAfterNo);
    QCOMPARE(asked_, (QStringList{"Checking has been started,stop now?", "Checking has been started,stop now?"}));
    QVERIFY(stalling.GoodbyeSent);
    QVERIFY(goneWithinASecond);
    // A stop is no failure: the stopped account (its count never came) was
    // not checked, like the two that never started, and its log holds one
    // plain line for the stop and nothing red.
    QCOMPARE(rowsAtRelease_, (QList<QList<int>>{{TfrmMessage::Waiting, TfrmMessage::Waiting, TfrmMessage::Waiting}}));
    QStringList texts;
    for (const LogLine &line : LogLines(main)) {
      texts << Untimed(line.text);
      QVERIFY2(line.colour != QColor(255, 0, 0), qPrintable(line.text));
    }
    QCOMPARE(texts, (QStringList{"", "Check account first", "The check was stopped.", "Completed"}));
    QCOMPARE(LogLines(main)[2].colour, QColor(0, 0, 0));
  }

  // Both tests answer the real box, which the check goes on under.
  void stopQuestionGoesWhenItsCheckEnds() {
    UiTestFolders folders;
    FakeMailbox slow;
    slow.StallOnCount = true;
    slow.Messages = {kFriendly};
    boxes_ = {{"first", &slow}};
    TfrmMain main(folders.Folders());
    AddAccount(main, "first");
    main.show();
    main.RefreshFromConfiguration();
    Prompter::SetAnswerer({});

    QStringList seen;
    int step = 0;
    QTimer steps;
    connect(&steps, &QTimer::timeout, [&] {
      if (step == 0) {
        if (!qnf::frmMessage || !slow.Stalling) return;
        PressStopLater(qnf::frmMessage);
      } else {
        if (!OpenQuestion()) return;
        seen << "asked";
        steps.stop();
        slow.Release();  // the account finishes with the question open
      }
      ++step;
    });
    steps.start(10);
    // Without its check the question would stay open and hold the dialog's
    // loop: answer it after a while, so that the test fails, not hangs.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [&] {
      if (QMessageBox *box = OpenQuestion()) {
        seen << "still open";
        box->reject();
      }
    });
    giveUp.start(10000);
    main.btnCheckAllClick();  // returns once the dialog has closed itself
    giveUp.stop();

    QCOMPARE(seen, QStringList{"asked"});
    QVERIFY(!OpenQuestion());
    QVERIFY(!main.Checking);
    // The account was not stopped: the question went unanswered.
    QCOMPARE(rowsAtRelease_, (QList<QList<int>>{{TfrmMessage::Succeeded}}));
    QStringList texts;
    for (const LogLine &line : LogLines(main)) texts << Untimed(line.text);
    QVERIFY2(texts.contains("0 spam, 0 skipped, 0 failed."), qPrintable(texts.join(" | ")));
  }

  void stopAnsweredYesStopsTheAccountRunningThen() {
    UiTestFolders folders;
    FakeMailbox first, second, third;
    first.StallOnCount = true;
    first.Messages = {kFriendly};
    second.StallOnCount = true;
    boxes_ = {{"first", &first}, {"second", &second}, {"third", &third}};
    TfrmMain main(folders.Folders());
    for (const char *name : {"first", "second", "third"}) AddAccount(main, name);
    main.show();
    main.RefreshFromConfiguration();
    Prompter::SetAnswerer({});

    QStringList seen;
    int step = 0;
    QTimer steps;
    connect(&steps, &QTimer::timeout, [&] {
      switch (step) {
        case 0:
          if (!qnf::frmMessage || !first.Stalling) return;
          PressStopLater(qnf::frmMessage);
          break;
        case 1:
          if (!OpenQuestion()) return;
          seen << "asked";
          first.Release();  // the first account ends, the second starts
          break;
        case 2: {
          if (!second.Stalling) return;
          QMessageBox *box = OpenQuestion();
          seen << (box ? "second account under the question" : "question gone");
          if (box)
            for (QAbstractButton *button : box->buttons())
              if (button->text() == "&Yes") button->click();
          steps.stop();
          break;
        }
      }
      ++step;
    });
    steps.start(10);
    main.btnCheckAllClick();

    QCOMPARE(seen, (QStringList{"asked", "second account under the question"}));
    QVERIFY(second.GoodbyeSent);
    // Yes stopped the second account (before its count came, so it was not
    // checked), and the third never started.
    QCOMPARE(rowsAtRelease_.last(), (QList<int>{TfrmMessage::Succeeded, TfrmMessage::Waiting, TfrmMessage::Waiting}));
    QStringList texts;
    for (const LogLine &line : LogLines(main)) texts << Untimed(line.text);
    QVERIFY(!texts.contains("Check account third"));
    QCOMPARE(texts.count("The check was stopped."), 1);
  }

  // Torn down while its worker waits on a mailbox (the program going away
  // under a check), the dialog stops the worker, lets it finish its account
  // and frees it before the dialog itself is gone.
  void dialogDestroyedUnderARunningCheckStopsAndFreesItsWorker() {
    UiTestFolders folders;
    FakeMailbox stalling;
    stalling.StallOnCount = true;
    boxes_ = {{"first", &stalling}};
    TfrmMain main(folders.Folders());
    AddAccount(main, "first");
    main.show();
    main.RefreshFromConfiguration();

    auto *dialog = new TfrmMessage(main, &main);
    dialog->AccountToCheck = "first";
    dialog->show();
    QTRY_VERIFY(stalling.Stalling);
    QVERIFY(dialog->WorkerAlive());
    delete dialog;

    QVERIFY(stalling.GoodbyeSent);
    QCOMPARE(rowsAtRelease_.size(), 1);  // the thread was freed with the dialog
    QStringList texts;
    for (const LogLine &line : LogLines(main)) texts << Untimed(line.text);
    QCOMPARE(texts.last(), QString("Completed"));
    QVERIFY(asked_.isEmpty());
  }

  void checkAllWithoutRowsClosesAtOnce() {
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    main.show();
    main.StartCheck("");  // no account: no row, the dialog closes by itself
    QVERIFY(!main.Checking);
    QVERIFY(rowsAtRelease_.isEmpty());
  }
};

QTEST_MAIN(CheckDialogTest)
#include "CheckDialogTest.moc"
