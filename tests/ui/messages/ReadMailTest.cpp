// The message viewer: which pane shows which text of a stored message, the
// header fields, and the HTML view, which loads nothing the hostile text
// names and follows no link, and its temporary file.

#include <QDesktopServices>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QtTest>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MessageTestSupport.h"
#include "UiTestFolders.h"
#include "ui/messages/SafeHtmlView.h"
#include "ui/messages/StoreDate.h"
#include "ui/messages/TfrmReadMail.h"

using namespace msgtest;
using qnf::TfrmMain;
using qnf::TfrmReadMail;

namespace {

// One window over the given stored messages, with the temporary folder
// inside the test's own folder.
struct Viewing {
  UiTestFolders folders;
  std::vector<std::string> ids;
  std::unique_ptr<TfrmMain> main;

  // The temporary folder is redirected before a viewer exists, because a viewer writes its HTML
  // file there while it is being constructed. TMPDIR belongs to the whole process, so two of these
  // objects alive at once would share one setting.
  explicit Viewing(const std::vector<std::string> &raws) {
    QDir().mkpath(folders.Root() + "/tmp");
    qputenv("TMPDIR", (folders.Root() + "/tmp").toUtf8());
    for (const std::string &raw : raws) ids.push_back(Store(folders.Data(), raw));
    main = std::make_unique<TfrmMain>(folders.Folders());
    main->show();
  }
  // Runs before the members are destroyed, so TMPDIR is already unset when the window closes.
  ~Viewing() { qunsetenv("TMPDIR"); }
  // Builds the viewer without running it modally, so a test can inspect it straight away; the
  // constructor loads the selected message. The result is null when the message has no row, and
  // at() throws for an index beyond the stored messages. The window is the viewer's parent, so the
  // returned pointer has to be released before the Viewing ends, or the viewer would be deleted
  // twice.
  std::unique_ptr<TfrmReadMail> Open(std::size_t index) {
    if (!Select(*main, ids.at(index))) return nullptr;
    return std::make_unique<TfrmReadMail>(*main, main.get());
  }
};

// The name has to belong to an existing line edit, since the pointer found is used at once.
QString Field(TfrmReadMail &viewer, const char *name) { return viewer.findChild<QLineEdit *>(name)->text(); }
QString TextPane(TfrmReadMail &viewer) { return viewer.findChild<QTextEdit *>("edtMailContText")->toPlainText(); }
qnf::SafeHtmlView *HtmlPane(TfrmReadMail &viewer) { return viewer.findChild<qnf::SafeHtmlView *>("browserMain"); }

// Each pair is a content type and a body. {"text/plain", "x"} becomes the delimiter line --b1, its
// Content-Type header, a blank line and x; --b1-- closes the message. The preamble belongs to no
// part, so it must not turn up in a pane.
std::string Multipart(const std::vector<std::pair<std::string, std::string>> &parts) {
  std::string raw =
      "From: a@spam.example\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\npreamble\r\n";
  for (const auto &part : parts) raw += "--b1\r\nContent-Type: " + part.first + "\r\n\r\n" + part.second + "\r\n";
  return raw + "--b1--\r\n";
}

// Counts the requests a local web server gets (it answers none).
class WebServer : public QTcpServer {
 public:
  // Port 0 lets the system pick a free port, so parallel runs do not collide. Nothing beyond this
  // machine can connect.
  WebServer() { listen(QHostAddress::LocalHost, 0); }
  QString Url(const QString &path) const { return QString("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path); }
  // Connects a probe of its own and waits until the server holds it: any
  // request made before would have arrived first.
  QList<quint16> ConnectionsUpToProbe() {
    // Returns the peer ports in the order of arrival, with the probe's last. If nothing else
    // connected, the list has exactly one entry, and that is what the tests compare with.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, serverPort());
    QList<quint16> peers;
    QElapsedTimer deadline;
    deadline.start();
    // Bounded at 20 s, so a probe that never gets through ends in a return and not in a hang.
    while (!deadline.hasExpired(20000)) {
      // Lets the probe finish connecting, and lets requests that a view may have queued go out
      // before they are counted.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      while (QTcpSocket *socket = nextPendingConnection()) {
        peers << socket->peerPort();
        // The probe is known by its port: the peer port seen by the server is the probe's own
        // local port.
        if (probe.state() == QAbstractSocket::ConnectedState && socket->peerPort() == probe.localPort())
          return peers;
      }
      waitForNewConnection(20);
    }
    return peers;
  }
};

// Records every URL handed to the desktop to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Opened;
 public slots:
  // Called by name through QDesktopServices, so it has to remain a slot with this name and a
  // single QUrl argument.
  void Open(const QUrl &url) { Opened << url; }
};

}  // namespace

class ReadMailTest : public QObject {
  Q_OBJECT
 private slots:
  void panesShowTheTextsOfEachKind_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");  // the HTML pane's plain text
    // An empty type leaves the Content-Type header out altogether, for the row that tests a
    // message without one.
    auto single = [](const std::string &type, const std::string &body) {
      return QString::fromStdString("From: a@spam.example\r\nSubject: one\r\n" +
                                    (type.empty() ? std::string() : "Content-Type: " + type + "\r\n") +
                                    "\r\n" + body);
    };
    QTest::newRow("plain, no parts") << single("text/plain; charset=us-ascii", "hello\r\nworld\r\n")
                                     << "hello\nworld" << "";
    QTest::newRow("no content type") << single("", "bare body\r\n") << "bare body" << "";
    QTest::newRow("upper-case type") << single("TEXT/PLAIN", "shout\r\n") << "shout" << "";
    // A message that is HTML alone leaves the text pane empty; its text is not copied there.
    QTest::newRow("html, no parts") << single("text/html", "<p>only <b>html</b></p>\r\n") << ""
                                    << "only html";
    // The text pane must take the body as characters: neither RTF codes nor, in the next row, HTML
    // tags may turn into formatting.
    QTest::newRow("rich text shown as its characters")
        << single("text/plain", "{\\rtf1\\ansi {\\b bold}}\r\n") << "{\\rtf1\\ansi {\\b bold}}" << "";
    QTest::newRow("markup in plain text stays markup")
        << single("text/plain", "<b>not bold</b>\r\n") << "<b>not bold</b>" << "";
    QTest::newRow("attachment only") << single("application/pdf", "%PDF-1.4\r\n") << "" << "";
    QTest::newRow("plain and html parts")
        << QString::fromStdString(Multipart({{"text/plain", "the text"}, {"text/html", "<i>the html</i>"}}))
        << "the text" << "the html";
    QTest::newRow("the last html part wins")
        << QString::fromStdString(Multipart({{"text/html", "<p>first</p>"}, {"text/html", "<p>second</p>"}}))
        << "" << "second";
    // A later text part that is not HTML takes the place of the earlier one; the two are not
    // joined.
    QTest::newRow("another text part replaces the text")
        << QString::fromStdString(Multipart({{"text/plain", "plain"}, {"text/enriched", "enriched"}}))
        << "enriched" << "";
    QTest::newRow("attachments are skipped")
        << QString::fromStdString(Multipart({{"text/plain", "kept"}, {"application/octet-stream", "binary"}}))
        << "kept" << "";
  }
  void panesShowTheTextsOfEachKind() {
    QFETCH(QString, raw);
    QFETCH(QString, text);
    QFETCH(QString, html);
    Viewing viewing({raw.toStdString()});
    Boxes boxes;
    auto viewer = viewing.Open(0);
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QString("Mail Content"));
    // Compared without trimming, so the last line break of the body must not show:
    // "hello\r\nworld\r\n" gives "hello\nworld".
    QCOMPARE(TextPane(*viewer), text);
    QCOMPARE(HtmlPane(*viewer)->toPlainText().trimmed(), html);
    // The first tab is in front for each kind of message, even when only the HTML pane has text.
    QCOMPARE(viewer->findChild<QTabWidget *>("pgcMail")->currentIndex(), 0);
    QVERIFY(boxes.All.isEmpty());
  }

  void headerFields() {
    const std::string raw =
        "From: =?utf-8?B?U3BhbSBLaW5n?= <king@spam.example>\r\n"
        "To: user@example.org,\r\n other@example.org\r\n"
        "Subject: =?iso-8859-1?Q?Gr=FC=DFe_aus?= Spam\r\n"
        "Date: Tue, 2 Jan 2024 13:14:15 +0000\r\n\r\nbody\r\n";
    Viewing viewing({raw, "From: a@x\r\nSubject: undated\r\nDate: sometime\r\n\r\nbody\r\n"});
    auto viewer = viewing.Open(0);
    // The sender is shown with its encoded words as they are, while the subject is decoded. The
    // folded To header comes out on one line, its line break gone and the single space kept.
    QCOMPARE(Field(*viewer, "edtFrom"), QString("=?utf-8?B?U3BhbSBLaW5n?= <king@spam.example>"));
    QCOMPARE(Field(*viewer, "edtTo"), QString("user@example.org, other@example.org"));
    // The literal is split after \xdf because a hex escape takes in every hex digit that follows,
    // and the e would be read as one.
    QCOMPARE(Field(*viewer, "edtSubject"), QString::fromLatin1("Gr\xfc\xdf" "e aus Spam"));
    qnf::MailMessage loaded;
    loaded.LoadMessage(raw);
    // Makes sure the date was understood; otherwise the next comparison could pass with two empty
    // texts.
    QVERIFY(loaded.Date != 0);
    QCOMPARE(Field(*viewer, "edtDate"), qnf::StoreDateText(loaded.Date));
    // "sometime" is not a date, so the field stays empty and shows no made-up time.
    auto undated = viewing.Open(1);
    QCOMPARE(Field(*undated, "edtDate"), QString());
  }

  void missingFileShowsTheErrorAndOpensEmpty() {
    Viewing viewing({Message("a@spam.example", "gone")});
    // Removed once the window has its rows, so the message can still be selected and the load
    // fails in the viewer.
    QVERIFY(QFile::remove(viewing.folders.Data() + "/MsgStore/" + QString::fromStdString(viewing.ids[0]) + ".eml"));
    // In place before Open, because the error box appears while the viewer is being constructed.
    Boxes boxes;
    auto viewer = viewing.Open(0);
    QCOMPARE(boxes.Kinds(), QStringList{"error"});
    QCOMPARE(boxes.Texts().at(0), "Cannot load message from file " + viewing.folders.Data() + "/MsgStore/" +
                                      QString::fromStdString(viewing.ids[0]) + ".eml");
    for (const char *field : {"edtFrom", "edtTo", "edtSubject", "edtDate"}) QCOMPARE(Field(*viewer, field), QString());
    QCOMPARE(TextPane(*viewer), QString());
    QCOMPARE(HtmlPane(*viewer)->toPlainText(), QString());
  }

  void htmlLoadsNothingItNames() {
    WebServer web;
    QVERIFY(web.isListening());
    UiTestFolders outside;
    const QString secret = outside.Root() + "/secret.png";
    {
      // A real image, so a load that did go through would deliver a valid picture and not fail for
      // some other reason.
      QImage image(4, 4, QImage::Format_RGB32);
      image.fill(Qt::red);
      QVERIFY(image.save(secret));
    }
    QVERIFY(WriteAll(outside.Root() + "/style.css", "p { color: red }"));
    const QString css = outside.Root() + "/style.css";
    const QString fileUrl = QUrl::fromLocalFile(secret).toString();
    // Names the same resources in several spellings: file URL, plain path, relative name, built-in
    // resource and web address. The nine values go into one arg() call, which replaces all markers
    // in a single pass, so a percent sign inside a path or URL is not taken for another marker.
    const QString html =
        QString(
            "<html><head><link rel=\"stylesheet\" href=\"%1\"><link rel=\"stylesheet\" href=\"%2\">"
            "<script>document.write('ran')</script></head>"
            "<body background=\"%3\"><p>visible</p>"
            "<img src=\"%4\"><img src=\"%5\" width=\"20\" height=\"20\"><img src=\"%6\">"
            "<img src=\"secret.png\"><img src=\"qrc:/CHECKING_AVI\"><iframe src=\"%7\"></iframe>"
            "<p style=\"background-image: url(%8)\">styled</p>"
            "<table background=\"%9\"><tr><td>cell</td></tr></table></body></html>")
            .arg(QUrl::fromLocalFile(css).toString(), css, web.Url("bg.png"), web.Url("remote.png"), fileUrl, secret,
                 web.Url("frame"), secret, fileUrl);
    Viewing viewing({"From: a@spam.example\r\nSubject: html\r\nContent-Type: text/html\r\n\r\n" +
                     html.toStdString() + "\r\n"});
    // Every opening of a file in the outside folder is noted from here on.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch starts after the test has written its own files, so they leave no events. It is
    // non-blocking, so the read below returns at once when there is nothing to report.
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(outside.Root()).constData(), IN_OPEN | IN_ACCESS) >= 0);
    // A relative name resolves against the current folder, if anything.
    const QString here = QDir::currentPath();
    // From here the relative secret.png would name the real image, so a view that resolved it
    // would be caught.
    QVERIFY(QDir::setCurrent(outside.Root()));
    auto viewer = viewing.Open(0);
    qnf::SafeHtmlView *view = HtmlPane(*viewer);
    // The HTML tab is brought to the front so that the grab paints the page with its images and
    // backgrounds.
    viewer->findChild<QTabWidget *>("pgcMail")->setCurrentIndex(1);
    viewer->resize(600, 500);
    viewer->show();
    (void)viewer->grab();  // lays out and paints everything
    char events[4096];
    const ssize_t noted = ::read(watch, events, sizeof events);
    // Saved right after the read, before close and the Qt calls that follow can change errno.
    const int readError = errno;
    ::close(watch);
    QDir::setCurrent(here);

    // An event would give a positive byte count. -1 with EAGAIN means that the queue exists and is
    // empty.
    QCOMPARE(noted, ssize_t(-1));  // nothing opened...
    QCOMPARE(readError, EAGAIN);   // ...rather than a failed watch
    // Shows that the page was really laid out, so the quiet watch is not due to an empty view.
    QVERIFY(view->toPlainText().contains("visible"));
    QVERIFY(!view->toPlainText().contains("ran"));
    // The document did ask for resources and the view turned them down.
    QVERIFY(view->RefusedResources() > 0);
    // Asks the document directly for each spelling, as an image and as a style sheet; an invalid
    // variant means nothing was delivered. These requests come after the watch was read, so the
    // returned values are what count here.
    for (const QUrl &url : {QUrl::fromLocalFile(secret), QUrl(secret), QUrl("secret.png"), QUrl(web.Url("remote.png")),
                            QUrl::fromLocalFile(css), QUrl("qrc:/CHECKING_AVI")}) {
      QVERIFY2(!view->document()->resource(QTextDocument::ImageResource, url).isValid(), qPrintable(url.toString()));
      QVERIFY2(!view->document()->resource(QTextDocument::StyleSheetResource, url).isValid(),
               qPrintable(url.toString()));
    }
    // Asked last, so that connections caused by the direct requests above are counted as well.
    const QList<quint16> connections = web.ConnectionsUpToProbe();
    QCOMPARE(connections.size(), 1);  // the probe alone
  }

  void linksGoNowhere() {
    WebServer web;
    UrlRecorder recorder;
    // Takes over these schemes for the whole process: a link handed to the desktop would land in
    // the recorder and not start a browser or mail program. The recorder is local to this test, so
    // the handlers are taken away again at the end.
    for (const char *scheme : {"http", "https", "file", "mailto"})
      QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
    Viewing viewing({"From: a@spam.example\r\nSubject: link\r\nContent-Type: text/html\r\n\r\n"
                     "<p><a href=\"" + web.Url("click").toStdString() + "\">CLICKME</a> and "
                     "<a href=\"file:///etc/passwd\">LOCAL</a></p>\r\n"});
    auto viewer = viewing.Open(0);
    qnf::SafeHtmlView *view = HtmlPane(*viewer);
    viewer->findChild<QTabWidget *>("pgcMail")->setCurrentIndex(1);
    viewer->resize(600, 500);
    viewer->show();
    // The clicks need a window that is really shown, with its text laid out, or the positions
    // computed below would not hit the links.
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    QSignalSpy clicked(view, &QTextBrowser::anchorClicked);
    const QString before = view->toHtml();
    for (const QString &word : {QString("CLICKME"), QString("LOCAL")}) {
      QTextCursor found = view->document()->find(word);
      QVERIFY(!found.isNull());
      // find() returns the word selected; setting the position drops the selection and puts the
      // cursor after the first letter, as in C|LICKME, well inside the link.
      found.setPosition(found.selectionStart() + 1);
      // cursorRect is in viewport coordinates, which is why the click goes to the viewport and not
      // to the view.
      const QPoint at = view->cursorRect(found).center();
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Without this count the checks below would also pass if the clicks had missed.
    QCOMPARE(clicked.count(), 2);  // the clicks reached the links...
    QCOMPARE(view->source(), QUrl());  // ...and went nowhere
    QCOMPARE(view->toHtml(), before);
    QVERIFY(recorder.Opened.isEmpty());
    for (const char *scheme : {"http", "https", "file", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(web.ConnectionsUpToProbe().size(), 1);
  }

  void temporaryFileHoldsTheLastHtmlShown() {
    const std::string first = "<p>first message</p>";
    // The single byte \xe9 is not valid UTF-8, so decoding and encoding it again would change the
    // file.
    const std::string second = "<p>second \xe9 message</p>";
    Viewing viewing({"From: a@x\r\nSubject: 1\r\nContent-Type: text/html\r\n\r\n" + first + "\r\n",
                     "From: a@x\r\nSubject: 2\r\nContent-Type: text/html\r\n\r\n" + second + "\r\n",
                     "From: a@x\r\nSubject: 3\r\nContent-Type: text/plain\r\n\r\nplain only\r\n"});
    const QString path = TfrmReadMail::TempHtmlPath();
    QCOMPARE(path, viewing.folders.Root() + "/tmp/qnf_mail_content_temp.html");
    // The viewer returned is destroyed at once, so the file is read after its viewer has gone: it
    // outlives the window that wrote it.
    viewing.Open(0);
    QCOMPARE(ReadAll(path).toStdString(), first);
    viewing.Open(1);
    QCOMPARE(ReadAll(path).toStdString(), second);  // raw bytes, not re-encoded
    viewing.Open(2);  // no HTML: the file stays
    QCOMPARE(ReadAll(path).toStdString(), second);
    struct stat info;
    // lstat looks at the entry itself and would not follow a link, so the mode checked is that of
    // the file at this path.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    // Read and write for the owner and nothing for anyone else, since the file holds the text of a
    // mail.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    // Three viewers leave one file behind: the name is reused and no helper file remains next to
    // it.
    QCOMPARE(QDir(viewing.folders.Root() + "/tmp").entryList(QDir::Files).size(), 1);
  }

  void temporaryFileNeverWritesThroughALink() {
    Viewing viewing({"From: a@x\r\nSubject: 1\r\nContent-Type: text/html\r\n\r\n<p>spam html</p>\r\n"});
    const QString victim = viewing.folders.Root() + "/victim.txt";
    QVERIFY(WriteAll(victim, "precious"));
    const QString path = TfrmReadMail::TempHtmlPath();
    // Puts a link to the victim at the path the viewer is about to write. The viewer has to
    // replace the link with a file of its own; writing through it would overwrite the victim.
    QVERIFY(QFile::link(victim, path));
    auto viewer = viewing.Open(0);
    QCOMPARE(ReadAll(victim), QByteArray("precious"));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(ReadAll(path), QByteArray("<p>spam html</p>"));
    QVERIFY(HtmlPane(*viewer)->toPlainText().contains("spam html"));
  }

  void htmlIsShownWhenTheFileCannotBeWritten() {
    Viewing viewing({"From: a@x\r\nSubject: 1\r\nContent-Type: text/html\r\n\r\n<p>still shown</p>\r\n"});
    // A folder with something in it can be neither opened for writing nor replaced by a file, so
    // the write must fail.
    QVERIFY(QDir().mkpath(TfrmReadMail::TempHtmlPath() + "/occupied"));  // a non-empty folder by that name
    Boxes boxes;
    auto viewer = viewing.Open(0);
    QVERIFY(HtmlPane(*viewer)->toPlainText().contains("still shown"));
    // The failed write is passed over without a box, as the pane does not depend on the file.
    QVERIFY(boxes.All.isEmpty());
    // Lists files only, so the folder in the way does not count, but a half-made helper file
    // would.
    QCOMPARE(QDir(viewing.folders.Root() + "/tmp").entryList(QDir::Files), QStringList{});
  }
};

QTEST_MAIN(ReadMailTest)
#include "ReadMailTest.moc"
