// The resend: from the main window's command through the resend dialog to
// a real SMTP server (aiosmtpd on loopback), and the dialog's stop, failure
// box and closing against scripted servers that stall or refuse. Only the
// tests that deliver need aiosmtpd; the others run without it.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <chrono>

#include "MessageTestSupport.h"
#include "UiTestFolders.h"
#include "support/ScriptedServer.h"
#include "support/SmtpServer.h"
#include "ui/common/QtDispatcher.h"
#include "ui/messages/TfrmSendMessage.h"

using namespace msgtest;
using qnf::TfrmMain;
using qnf::TfrmSendMessage;
using qnf::test::ScriptedServer;
using qnf::test::SmtpServer;

namespace {

const std::string kCopied =
    "From: Spammer <spammer@spam.example>\r\n"
    "To: user@example.org, other@example.org\r\n"
    "Cc: copy@example.org\r\n"
    "Bcc: hidden@example.org\r\n"
    "Subject: resend me\r\n"
    "Message-Id: <resend@spam.example>\r\n"
    "\r\n"
    "Cheap pills.\r\n";

// A window over one stored message, selected, with the SMTP server set.
struct Resending {
  UiTestFolders folders;
  std::string id;
  std::unique_ptr<TfrmMain> main;

  Resending(const std::string &port, const std::string &account = "me@example.org",
            const std::string &raw = kCopied) {
    id = Store(folders.Data(), raw, account);
    main = std::make_unique<TfrmMain>(folders.Folders());
    main->show();
    Smtp("SERVER_NAME", "127.0.0.1");
    Smtp("SERVER_PORT", port);
    Select(*main, id);
  }
  void Smtp(const char *name, const std::string &value) {
    SetAttribute(TalqFindPath(main->Config().ConfigRoot, "OPTIONS/SMTP_SERVER"), name, value);
  }
  void Resend() { main->findChild<QAction *>("btnResendMail")->trigger(); }
};

// What one resend dialog showed while it was up, noted from its show on
// (before its first activation starts the send).
struct Watched : QObject {
  QStringList Statuses;
  QString To;
  bool Shown = false;
  std::function<void(TfrmSendMessage *)> Then;

  explicit Watched(std::function<void(TfrmSendMessage *)> then = {}) : Then(std::move(then)) {
    qApp->installEventFilter(this);
  }
  ~Watched() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *dialog = qobject_cast<TfrmSendMessage *>(watched);
    if (!dialog || event->type() != QEvent::Show || Shown) return false;
    Shown = true;
    [&] {
      QCOMPARE(dialog->windowTitle(), QString("Sending Message"));
      QCOMPARE(qnf::frmSendMessage, dialog);
    }();
    connect(dialog, &TfrmSendMessage::StatusShown, this, [this, dialog](const QString &text) {
      Statuses << text;
      To = dialog->findChild<QLabel *>("lblTo")->text();
    });
    if (Then) Then(dialog);
    return false;
  }
};

QString Failure(const QString &detail) { return "Message Sending Failed.\nDetail:" + detail; }

// For a test that delivers to the real SMTP server: skips it, with the
// reason, where aiosmtpd cannot run.
#define SKIP_WITHOUT_SMTP_SERVER()                                  \
  do {                                                              \
    const std::string missing = SmtpServer::Unavailable();          \
    if (!missing.empty()) QSKIP(missing.c_str());                   \
  } while (false)

}  // namespace

class ResendTest : public QObject {
  Q_OBJECT
 private slots:
  void resendReachesTheAccountAddressAlone() {
    SKIP_WITHOUT_SMTP_SERVER();
    SmtpServer server;
    std::string error;
    QVERIFY2(server.Start({}, &error), error.c_str());
    Resending resending(std::to_string(server.Port()));
    Boxes boxes;
    boxes.Answers << true;
    Watched watched;
    resending.Resend();

    QVERIFY(watched.Shown);
    QCOMPARE(boxes.Texts(), QStringList{"Are you sure to resend selected message to your mailbox?"});
    QCOMPARE(watched.Statuses,
             (QStringList{"Connecting to SMTP server", "Sending message", "Disconnecting connection"}));
    QCOMPARE(watched.To, QString("me@example.org"));
    QVERIFY(!qnf::frmSendMessage);
    const auto deliveries = server.Deliveries();
    QCOMPARE(deliveries.size(), std::size_t(1));
    QCOMPARE(deliveries[0].Sender, std::string("me@example.org"));
    QCOMPARE(deliveries[0].Recipients, std::vector<std::string>{"me@example.org"});
    QCOMPARE(deliveries[0].AuthUser, std::string());
    QVERIFY(deliveries[0].Data.find("Cheap pills.") != std::string::npos);
    // The text sent names the account alone.
    QVERIFY(deliveries[0].Data.find("To: me@example.org\r\n") != std::string::npos);
    QVERIFY(deliveries[0].Data.find("other@example.org") == std::string::npos);
    QVERIFY(deliveries[0].Data.find("copy@example.org") == std::string::npos);
    QVERIFY(deliveries[0].Data.find("hidden@example.org") == std::string::npos);
    // The stored message stays as it was.
    QCOMPARE(RecordIds(*resending.main), std::vector<std::string>{resending.id});
  }

  void resendLogsInWithTheSmtpAccount() {
    SKIP_WITHOUT_SMTP_SERVER();
    SmtpServer server;
    std::string error;
    QVERIFY2(server.Start({"smtp-user", "pa ss\"word", true}, &error), error.c_str());
    Resending resending(std::to_string(server.Port()));
    resending.Smtp("ACCOUNT", "smtp-user");
    resending.Smtp("PASSWORD", "pa ss\"word");
    Boxes boxes;
    boxes.Answers << true;
    Watched watched;
    resending.Resend();
    QCOMPARE(boxes.Kinds(), QStringList{"confirm"});
    const auto deliveries = server.Deliveries();
    QCOMPARE(deliveries.size(), std::size_t(1));
    QCOMPARE(deliveries[0].AuthUser, std::string("smtp-user"));
    QCOMPARE(deliveries[0].Recipients, std::vector<std::string>{"me@example.org"});
  }

  void failedSendIsReportedOnce_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("detailPart");
    QTest::newRow("nothing listens") << QString::number(ScriptedServer::RefusedPort()) << "me@example.org" << "";
    QTest::newRow("port is no number") << "smtp" << "me@example.org" << "smtp";
    QTest::newRow("no recipient") << "*" << "" << "";
  }
  void failedSendIsReportedOnce() {
    QFETCH(QString, port);
    QFETCH(QString, account);
    QFETCH(QString, detailPart);
    // A server that is there and, as any would, refuses the text of a
    // message that names no recipient.
    ScriptedServer server({"S: 220 ready", "C: *", "S: 250 ok", "C: RSET", "S: 250 ok", "C: *", "S: 250 ok",
                           "C: DATA", "S: 554 5.5.1 Error: no valid recipients"});
    if (port == "*") {
      std::string error;
      QVERIFY2(server.Start(&error), error.c_str());
      port = QString::number(server.Port());
    }
    Resending resending(port.toStdString(), account.toStdString());
    Boxes boxes;
    boxes.Answers << true;
    Watched watched;
    resending.Resend();
    QVERIFY(watched.Shown);
    QCOMPARE(boxes.Kinds(), (QStringList{"confirm", "warning"}));
    const QString box = boxes.Texts().at(1);
    QVERIFY2(box.startsWith(Failure(QString())) && box.size() > Failure(QString()).size(), qPrintable(box));
    QVERIFY2(!box.mid(Failure(QString()).size()).contains('\n'), qPrintable(box));
    QVERIFY2(box.contains(detailPart), qPrintable(box));
    if (account.isEmpty()) QCOMPARE(watched.To, QString());
    QCOMPARE(server.Mismatch(), std::string());
    for (const std::string &line : server.ReceivedLines())
      QVERIFY2(line.rfind("RCPT", 0) != 0, line.c_str());
    QVERIFY(!qnf::frmSendMessage);
  }

  void stopDuringAStalledSend() {
    // The server greets and then never answers EHLO.
    ScriptedServer server({"S: 220 stalling", "C: *", "STALL"});
    std::string error;
    QVERIFY2(server.Start(&error), error.c_str());
    Resending resending(std::to_string(server.Port()));
    Boxes boxes;
    boxes.Answers << true;  // resend
    QStringList steps;
    QTimer poll;
    Watched watched([&](TfrmSendMessage *dialog) {
      poll.setInterval(5);
      QObject::connect(&poll, &QTimer::timeout, [&, dialog] {
        if (server.ReceivedLines().empty()) return;  // not yet inside EHLO
        poll.stop();
        // Neither Escape nor a close request ends a running send.
        dialog->reject();
        dialog->close();
        steps << (dialog->isVisible() ? "still open" : "closed");
        // Stop answered No: the send goes on.
        QPushButton *stop = dialog->findChild<QPushButton *>("btnStop");
        boxes.Answers << false;
        stop->click();
        steps << (dialog->Stopped ? "stopped" : "going on");
        // The dialog regains the focus: nothing starts again.
        dialog->findChild<QLabel *>("lblTo")->setText("kept");
        dialog->FormActivate();
        steps << dialog->findChild<QLabel *>("lblTo")->text();
        boxes.Answers << true;
        stop->click();
        steps << (dialog->Stopped ? "stopped" : "going on");
      });
      poll.start();
    });
    resending.Resend();
    QCOMPARE(steps, (QStringList{"still open", "going on", "kept", "stopped"}));
    QCOMPARE(boxes.Texts(), (QStringList{"Are you sure to resend selected message to your mailbox?",
                                         "Are you sure to stop sending message?",
                                         "Are you sure to stop sending message?"}));
    QCOMPARE(watched.Statuses, QStringList{"Connecting to SMTP server"});
    QVERIFY(!qnf::frmSendMessage);
    QVERIFY(server.WaitFinished(std::chrono::seconds(20)));  // the client closed its end
  }

  void dialogDestroyedDuringASendStopsAndFreesItsThread() {
    // The server greets and then never answers EHLO.
    ScriptedServer server({"S: 220 stalling", "C: *", "STALL"});
    std::string error;
    QVERIFY2(server.Start(&error), error.c_str());
    Resending resending(std::to_string(server.Port()));
    qnf::MailMessage message;
    message.LoadMessage(kCopied);
    Boxes boxes;
    // Torn down while the send waits on the server (the program going
    // away): the thread is stopped and freed with the dialog, and no
    // failure box comes.
    auto *dialog = new TfrmSendMessage(resending.main->Dispatcher(), resending.main.get());
    dialog->MailMessage = &message;
    dialog->SmtpSettings = TalqFindPath(resending.main->Config().ConfigRoot, "OPTIONS/SMTP_SERVER");
    dialog->show();
    QTRY_VERIFY(!server.ReceivedLines().empty());  // inside EHLO
    QVERIFY(dialog->WorkerAlive());
    delete dialog;
    QVERIFY(boxes.Texts().isEmpty());
    QVERIFY(server.WaitFinished(std::chrono::seconds(20)));  // the client closed its end
  }

  void dialogWithoutAServerFailsAndCloses() {
    // Driven directly: no SMTP element at all, no message.
    UiTestFolders folders;
    TfrmMain main(folders.Folders());
    Boxes boxes;
    TfrmSendMessage dialog(main.Dispatcher(), &main);
    QCOMPARE(dialog.findChild<QLabel *>("lblTo")->text(), QString("lblTo"));
    QCOMPARE(dialog.findChild<QLabel *>("lblStatus")->text(), QString("lblStatus"));
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(boxes.Kinds(), QStringList{"warning"});
    QVERIFY(!dialog.WorkerAlive());
  }
};

QTEST_MAIN(ResendTest)
#include "ResendTest.moc"
