// Checks against real peers on loopback: three accounts on a private
// Dovecot (the second refusing its password) checked with Check All, and
// Stop while a scripted POP3 server stalls in the middle of the mailbox.

#include <QLabel>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "UiTestFolders.h"
#include "config/EmailAccount.h"
#include "support/DovecotServer.h"
#include "ui/common/Prompter.h"
#include "ui/main/TfrmMain.h"
#include "ui/check/TfrmMessage.h"

using qnf::Prompter;
using qnf::TfrmMain;
using qnf::TfrmMessage;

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

// A POP3 server on the test's own event loop that logs in anyone and then
// never answers STAT, as a server that hangs does. It records every line.
class StallingPop3 : public QObject {
 public:
  StallingPop3() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      QTcpSocket *client = server_.nextPendingConnection();
      client->write("+OK ready\r\n");
      connect(client, &QTcpSocket::readyRead, this, [this, client] {
        while (client->canReadLine()) {
          const QByteArray line = client->readLine().trimmed();
          Received << QString::fromLatin1(line);
          if (line.startsWith("USER") || line.startsWith("PASS")) client->write("+OK\r\n");
          else if (line.startsWith("STAT")) Stalled = true;
        }
      });
    });
  }
  quint16 Port() const { return server_.serverPort(); }
  QStringList Received;
  bool Stalled = false;

 private:
  QTcpServer server_;
};

}  // namespace

class CheckServerTest : public QObject {
  Q_OBJECT
 private:
  QList<QList<int>> rowsAtEnd_;
  QStringList asked_;
  QList<bool> answers_;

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
    connect(&main, &TfrmMain::CheckDialogCreated, this, [this](TfrmMessage *dialog) {
      connect(dialog, &QDialog::finished, this, [this, dialog] {
        QList<int> rows;
        for (int i = 0; i < dialog->RowCount(); ++i) rows << dialog->RowState(i);
        rowsAtEnd_ << rows;
      });
    });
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

  void stopWhileTheServerStalls() {
    StallingPop3 server;
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    AddAccount(main, "stalls", 0, "user", "pw", server.Port());
    AddAccount(main, "never", 0, "user", "pw", server.Port());
    main.show();
    main.RefreshFromConfiguration();

    int ticksWhileStalled = 0;
    QElapsedTimer sinceStop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      if (!qnf::frmMessage || !server.Stalled) return;
      if (++ticksWhileStalled < 3) return;  // the interface keeps going meanwhile
      poll.stop();
      answers_ = {true};
      sinceStop.start();
      qnf::frmMessage->findChild<QPushButton *>("btnStop")->click();
    });
    poll.start(10);
    main.btnCheckAllClick();
    const qint64 stopToClose = sinceStop.elapsed();

    QCOMPARE(asked_, QStringList{"Checking has been started,stop now?"});
    QVERIFY2(stopToClose < 1000, qPrintable(QString::number(stopToClose)));
    QTRY_VERIFY(server.Received.contains("QUIT"));  // the goodbye line
    QCOMPARE(server.Received.filter("USER").size(), 1);  // the second account never started
  }
};

QTEST_MAIN(CheckServerTest)
#include "CheckServerTest.moc"
