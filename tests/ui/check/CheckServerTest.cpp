// Checks against real peers on loopback: three accounts on a private
// Dovecot (the second refusing its password) checked with Check All, a
// timer check while the window is hidden to the tray, Stop while a scripted
// POP3 server stalls in the middle of a message, and a server that stops
// answering for good.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <chrono>

#include "UiTestFolders.h"
#include "config/EmailAccount.h"
#include "config/OptionsValues.h"
#include "support/DovecotServer.h"
#include "support/ScriptedServer.h"
#include "support/ShortSilenceLimit.h"
#include "ui/common/Prompter.h"
#include "ui/main/TfrmMain.h"
#include "ui/check/TfrmMessage.h"
#include "ui/tray/TTrayIcon.h"

using qnf::Prompter;
using qnf::TfrmMain;
using qnf::TfrmMessage;
using qnf::test::ScriptedServer;

namespace {

const std::string kSpam =
    "From: Seller <seller@spammer.example>\r\n"
    "To: alice@example.org\r\n"
    "Subject: Cheap watches\r\n"
    "Message-ID: <1@spammer.example>\r\n"
    "Date: Mon, 1 Jan 2024 12:00:00 +0000\r\n"
    "\r\n"
    "Buy now.\r\n";
const std::string kFriendly =
    "From: Ann <ann@friends.example>\r\n"
    "To: alice@example.org\r\n"
    "Subject: Lunch\r\n"
    "Message-ID: <2@friends.example>\r\n"
    "Date: Mon, 1 Jan 2024 11:00:00 +0000\r\n"
    "\r\n"
    "See you.\r\n";

void AddAccount(TfrmMain &main, const std::string &description, int serverType, const std::string &user,
                const std::string &password, quint16 port) {
  qnf::EmailAccount account;
  account.Description = description;
  account.Address = user + "@example.org";
  account.ServerType = serverType;
  account.IncomingServer = "127.0.0.1";
  account.AccountName = user;
  account.Password = password;
  account.ServerPort = std::to_string(port);
  qnf::PutEmailAccount(main.Config(), account);
}

void WriteList(const QString &path, const QByteArray &lines) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(lines);
}

// Timer checks every 5 minutes on; the window shown with its accounts.
void ShowWithTimer(TfrmMain &main) {
  qnf::OptionsValues options;
  options.AutoCheck = true;
  options.CheckInterval = "5";
  qnf::WriteOptions(main.Config(), options);
  main.show();
  main.RefreshFromConfiguration();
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
    const int close = block.text().indexOf("] ");
    lines.append({block.text().startsWith('[') && close > 0 ? block.text().mid(close + 2) : block.text(), colour});
  }
  return lines;
}

}  // namespace

class CheckServerTest : public QObject {
  Q_OBJECT
 private:
  QList<QList<int>> rowsAtEnd_;
  QStringList asked_;
  QList<bool> answers_;

  // The rows of the dialog as they stand when it ends its sequence.
  void RecordRowsAtEnd(TfrmMessage *dialog) {
    connect(dialog, &QDialog::finished, this, [this, dialog] {
      QList<int> rows;
      for (int i = 0; i < dialog->RowCount(); ++i) rows << dialog->RowState(i);
      rowsAtEnd_ << rows;
    });
  }
  void RecordRowsAtEnd(TfrmMain &main) {
    connect(&main, &TfrmMain::CheckDialogCreated, this, [this](TfrmMessage *dialog) { RecordRowsAtEnd(dialog); });
  }

 private slots:
  void init() {
    rowsAtEnd_.clear();
    asked_.clear();
    answers_.clear();
    Prompter::SetAnswerer([this](Prompter::Kind, const QString &text) {
      asked_ << text;
      return !answers_.isEmpty() && answers_.takeFirst();
    });
  }
  void cleanup() { Prompter::SetAnswerer({}); }

  void checkAllAgainstDovecot() {
    qnf::test::DovecotServer dovecot;
    std::string error;
    if (!dovecot.Start({{"alice", "alice-pw"}, {"bob", "bob-pw"}, {"carol", "carol-pw"}}, &error))
      QFAIL(error.c_str());
    dovecot.AddMessage("alice", kFriendly);
    dovecot.AddMessage("alice", kSpam);
    dovecot.AddMessage("carol", kFriendly);

    UiTestFolders folders;
    WriteList(folders.Data() + "/qnfRejecting.dat", "spammer.example\r\n");
    WriteList(folders.Data() + "/qnfFriends.dat", "friends.example\r\n");
    TfrmMain main(folders.Folders());
    AddAccount(main, "Alice POP3", 0, "alice", "alice-pw", dovecot.Pop3Port());
    AddAccount(main, "Bob refused", 0, "bob", "wrong password", dovecot.Pop3Port());
    AddAccount(main, "Carol IMAP", 1, "carol", "carol-pw", dovecot.Imap4Port());
    main.show();
    main.RefreshFromConfiguration();

    // The rows as they stand when the dialog ends its sequence.
    RecordRowsAtEnd(main);
    main.btnCheckAllClick();  // returns when the dialog has closed itself

    QCOMPARE(rowsAtEnd_, (QList<QList<int>>{{TfrmMessage::Succeeded, TfrmMessage::Failed, TfrmMessage::Succeeded}}));
    const QList<LogLine> log = LogLines(main);
    const QColor blue(0, 0, 255), red(255, 0, 0), maroon(128, 0, 0);
    // Each account: its start line, its own lines, "Completed".
    QStringList starts;
    int completed = 0;
    for (int i = 0; i < log.size(); ++i) {
      if (log[i].text.startsWith("Check account ")) {
        starts << log[i].text;
        QCOMPARE(log[i].colour, blue);
      }
      if (log[i].text == "Completed") {
        ++completed;
        QCOMPARE(log[i].colour, blue);
      }
    }
    QCOMPARE(starts, (QStringList{"Check account Alice POP3", "Check account Bob refused", "Check account Carol IMAP"}));
    QCOMPARE(completed, 3);
    const int bob = int(std::find_if(log.begin(), log.end(), [](const LogLine &l) {
                          return l.text == "Check account Bob refused";
                        }) - log.begin());
    QCOMPARE(log[bob + 1].colour, red);  // the refused login
    QCOMPARE(log[bob + 2].text, QString("Completed"));
    bool aliceSummary = false;
    for (const LogLine &line : log)
      if (line.text == "1 spam, 0 skipped, 0 failed.") aliceSummary = line.colour == maroon;
    QVERIFY(aliceSummary);

    auto *list = main.findChild<QTreeWidget *>("listMessages");
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(1), QString("Cheap watches"));
    QCOMPARE(main.findChild<QLabel *>("lblSpamCount")->text(), QString("1"));
    // The spam is gone from the server (QUIT committed the deletion).
    QCOMPARE(dovecot.ListMessages("alice").size(), std::size_t{1});
    QVERIFY(asked_.isEmpty());
  }

  void timerCheckWhileHiddenToTheTray() {
    qnf::test::DovecotServer dovecot;
    std::string error;
    if (!dovecot.Start({{"alice", "alice-pw"}}, &error)) QFAIL(error.c_str());
    dovecot.AddMessage("alice", kSpam);

    UiTestFolders folders;
    WriteList(folders.Data() + "/qnfRejecting.dat", "spammer.example\r\n");
    TfrmMain main(folders.Folders());
    AddAccount(main, "Alice POP3", 0, "alice", "alice-pw", dovecot.Pop3Port());
    ShowWithTimer(main);
    // This desktop has no notification area; the icon's requests go to one
    // that is not there, and the window is hidden as with one.
    main.TrayIcon().TrayUnavailable = false;
    main.findChild<QAction *>("Minimizetosystemtray1")->trigger();
    QVERIFY(!main.isVisible());

    auto *timer = main.findChild<QTimer *>("objTimer");
    QStringList seen;
    connect(&main, &TfrmMain::CheckDialogCreated, this, [&](TfrmMessage *dialog) {
      seen << (main.isVisible() ? "check shows the window" : "check while hidden");
      // The next tick comes a whole interval after this check.
      timer->setInterval(5 * 60000);
      connect(dialog, &QDialog::finished, this, [&] { seen << (main.isVisible() ? "shown" : "still hidden"); });
    });
    timer->start(50);  // the tick comes soon; the check runs inside this wait
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() == 2 && !main.Checking, 30000);

    QCOMPARE(seen, (QStringList{"check while hidden", "still hidden"}));
    QVERIFY(!main.isVisible());
    QVERIFY(main.TrayIcon().Visible());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5 * 60000);
    QCOMPARE(main.findChild<QLabel *>("lblSpamCount")->text(), QString("1"));
    QVERIFY(dovecot.ListMessages("alice").empty());
    QVERIFY(asked_.isEmpty());
  }

  // A stop is no failure: against a scripted server that refuses the first
  // header and then stalls on the second message, Stop gives the refusal's
  // red line, one plain line saying where the check stopped, and a summary
  // that counts only the refusal; the account's row shows no failure.
  void stopWhileTheServerStallsOnRetr() {
    ScriptedServer server({"S: +OK ready", "C: USER user", "S: +OK", "C: PASS pw", "S: +OK", "C: STAT",
                           "S: +OK 2 400", "C: TOP 1 0", "S: -ERR no such message", "C: TOP 2 0", "S: +OK",
                           "S: From: Seller <seller@spammer.example>", "S: Subject: Cheap watches",
                           "S: Message-ID: <1@spammer.example>", "S: ", "S: .", "C: LIST 2", "S: +OK 2 200",
                           "C: RETR 2", "STALL"});
    std::string error;
    QVERIFY2(server.Start(&error), error.c_str());
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    AddAccount(main, "stalls", 0, "user", "pw", server.Port());
    AddAccount(main, "never", 0, "user", "pw", ScriptedServer::RefusedPort());
    main.show();
    main.RefreshFromConfiguration();
    RecordRowsAtEnd(main);

    bool goneWithinASecond = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      TfrmMessage *dialog = qnf::frmMessage;
      if (!dialog || !server.WaitStalled(std::chrono::milliseconds(0))) return;
      poll.stop();
      answers_ = {true};
      dialog->findChild<QPushButton *>("btnStop")->click();
      QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 1000);
      goneWithinASecond = true;
    });
    poll.start(10);
    main.btnCheckAllClick();

    QCOMPARE(asked_, QStringList{"Checking has been started,stop now?"});
    QVERIFY(goneWithinASecond);
    QCOMPARE(server.Mismatch(), std::string());
    QVERIFY(server.WaitFinished(std::chrono::seconds(10)));  // the client closed its end
    const std::vector<std::string> lines = server.ReceivedLines();
    const auto retr = std::find(lines.begin(), lines.end(), "RETR 2");
    QVERIFY(retr != lines.end());
    QVERIFY(std::find(retr, lines.end(), "QUIT") != lines.end());  // the goodbye line

    const QColor blue(0, 0, 255), red(255, 0, 0), maroon(128, 0, 0), black(0, 0, 0);
    const QList<LogLine> log = LogLines(main);
    QStringList texts;
    for (const LogLine &line : log) texts << line.text;
    QCOMPARE(texts, (QStringList{"", "Check account stalls", "2 Message(s)", "Analyzing messages...",
                                 "Message (1) getting header failed.[-ERR no such message]",
                                 "The check was stopped at message (2).", "0 spam, 0 skipped, 1 failed.",
                                 "Completed"}));
    QCOMPARE(log[4].colour, red);  // the real failure, before the stop
    QCOMPARE(log[5].colour, black);
    QCOMPARE(log[6].colour, maroon);
    QCOMPARE(log[7].colour, blue);
    // The stopped account succeeded; the second one never started.
    QCOMPARE(rowsAtEnd_, (QList<QList<int>>{{TfrmMessage::Succeeded, TfrmMessage::Waiting}}));
  }

  // A server that stops answering ends its account at the silence limit
  // (shortened here) with one red line; the next account is checked, and
  // the timer's next check runs too.
  void aSilentServerEndsItsAccountAndTheTimerGoesOn() {
    qnf::test::ShortSilenceLimit limit(std::chrono::milliseconds(500));
    ScriptedServer silent({"S: +OK ready", "C: USER user", "S: +OK", "C: PASS pw", "S: +OK", "C: STAT",
                           "S: +OK 1 200", "C: TOP 1 0", "S: +OK", "S: From: Ann <ann@friends.example>",
                           "S: Message-ID: <3@friends.example>", "S: ", "S: .", "C: LIST 1", "S: +OK 1 200",
                           "C: RETR 1", "STALL"});
    std::string error;
    QVERIFY2(silent.Start(&error), error.c_str());
    qnf::test::DovecotServer dovecot;
    if (!dovecot.Start({{"alice", "alice-pw"}}, &error)) QFAIL(error.c_str());
    dovecot.AddMessage("alice", kSpam);
    dovecot.AddMessage("alice", kFriendly);  // so that the second round has a message too

    UiTestFolders folders;
    WriteList(folders.Data() + "/qnfRejecting.dat", "spammer.example\r\n");
    WriteList(folders.Data() + "/qnfFriends.dat", "friends.example\r\n");
    TfrmMain main(folders.Folders());
    AddAccount(main, "silent", 0, "user", "pw", silent.Port());
    AddAccount(main, "Alice POP3", 0, "alice", "alice-pw", dovecot.Pop3Port());
    ShowWithTimer(main);

    auto *timer = main.findChild<QTimer *>("objTimer");
    int dialogs = 0;
    connect(&main, &TfrmMain::CheckDialogCreated, this, [&](TfrmMessage *dialog) {
      ++dialogs;
      // After the first check the next tick comes soon; after the second, a
      // whole interval later.
      timer->setInterval(dialogs == 1 ? 50 : 5 * 60000);
      RecordRowsAtEnd(dialog);
    });
    timer->start(50);
    QTRY_VERIFY_WITH_TIMEOUT(dialogs == 2 && rowsAtEnd_.size() == 2 && !main.Checking, 60000);

    QCOMPARE(rowsAtEnd_[0], (QList<int>{TfrmMessage::Failed, TfrmMessage::Succeeded}));
    QCOMPARE(rowsAtEnd_[1].size(), 2);
    QCOMPARE(rowsAtEnd_[1][1], int(TfrmMessage::Succeeded));
    QVERIFY(timer->isActive());
    const QColor red(255, 0, 0);
    const QList<LogLine> log = LogLines(main);
    const int start = int(std::find_if(log.begin(), log.end(), [](const LogLine &l) {
                            return l.text == "Check account silent";
                          }) - log.begin());
    QVERIFY(start < log.size());
    int redLines = 0;
    for (int i = start; i < log.size() && log[i].text != "Completed"; ++i) redLines += log[i].colour == red;
    QCOMPARE(redLines, 1);
    QCOMPARE(log[start + 3].text,
             QString("Message (1) getting mail failed.[The server did not answer for 500 ms.] The connection to "
                     "the server is lost; the other messages were not checked."));
    QCOMPARE(log[start + 3].colour, red);
    QCOMPARE(log[start + 4].text, QString("Completed"));
    // The second account was checked in the first round: its spam is gone.
    QCOMPARE(main.findChild<QLabel *>("lblSpamCount")->text(), QString("1"));
    QCOMPARE(dovecot.ListMessages("alice").size(), std::size_t{1});
    QVERIFY(asked_.isEmpty());
  }
};

QTEST_MAIN(CheckServerTest)
#include "CheckServerTest.moc"
