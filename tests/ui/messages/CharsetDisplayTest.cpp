// Stored messages in national character sets, as the message list and the
// viewer show them: each text in the charset it declares, while the
// record, the message file and the temporary HTML file keep the octets as
// they were received.

#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

#include "MessageTestSupport.h"
#include "UiTestFolders.h"
#include "engine/Mimeb64.h"
#include "ui/messages/SafeHtmlView.h"
#include "ui/messages/TfrmReadMail.h"

using namespace msgtest;
using qnf::TfrmMain;
using qnf::TfrmReadMail;

namespace {

QString Text(const char *utf8) { return QString::fromUtf8(utf8); }

std::string Bytes(const QByteArray &bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

// A message with the given sender, subject and top-level Content-Type.
std::string Raw(const QByteArray &from, const QByteArray &subject, const QByteArray &type, const QByteArray &body) {
  return "From: " + Bytes(from) + "\r\nTo: user@example.org\r\nSubject: " + Bytes(subject) +
         "\r\nDate: Mon, 1 Jan 2024 12:00:00 +0000\r\nMessage-Id: <" + std::to_string(qHash(subject)) +
         "@spam.example>\r\n" + (type.isEmpty() ? std::string() : "Content-Type: " + Bytes(type) + "\r\n") +
         "\r\n" + Bytes(body);
}

QTreeWidgetItem *RowOf(TfrmMain &main, const std::string &id) {
  QTreeWidget *list = List(main);
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (RowIdOf(list->topLevelItem(i)) == id) return list->topLevelItem(i);
  return nullptr;
}

// strFrom and strSubject of the record `id`.
std::pair<std::string, std::string> RecordTexts(TfrmMain &main, const std::string &id) {
  qnf::Table &table = main.Store().DbTable();
  table.Open();
  std::pair<std::string, std::string> texts;
  for (bool more = table.First(); more; more = table.Next())
    if (table.AsString("strID") == id) texts = {table.AsString("strFrom"), table.AsString("strSubject")};
  table.Close();
  return texts;
}

// A message stored in a data folder of its own, and the main window that
// lists it. Kept() tells whether its file and its record still hold what
// they held when the window opened.
struct ShownMessage {
  explicit ShownMessage(const std::string &raw)
      : id(Store(folders.Data(), raw)),
        file(folders.Data() + "/MsgStore/" + QString::fromStdString(id) + ".eml"),
        fileBefore(ReadAll(file)),
        main(folders.Folders()) {
    main.show();
    recordBefore = RecordTexts(main, id);
  }
  bool Kept() { return ReadAll(file) == fileBefore && RecordTexts(main, id) == recordBefore; }

  UiTestFolders folders;
  Boxes boxes;
  std::string id;
  QString file;
  QByteArray fileBefore;
  TfrmMain main;
  std::pair<std::string, std::string> recordBefore;
};

}  // namespace

class CharsetDisplayTest : public QObject {
  Q_OBJECT
 private slots:
  // Sender and subject in the list (filled from the records at start and
  // added by a check) and in the viewer; the body in the viewer's panes.
  void textsShowInTheirOwnCharsets_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("listFrom");
    QTest::addColumn<QString>("shownSubject");
    QTest::addColumn<QString>("shownBody");
    QTest::newRow("big5 words, big5 body")
        << QByteArray("=?big5?B?wdmmYqXO?= <a@spam.example>") << QByteArray("=?big5?Q?=C1=D9=A6b=A5=CE20%?=")
        << QByteArray("text/plain; charset=big5") << QByteArray("\xc1\xd9\xa6" "b\xa5\xce\r\n")
        << Text("還在用 <a@spam.example>") << Text("還在用20%") << Text("還在用");
    QTest::newRow("gb2312 words, gb2312 body")
        << QByteArray("=?gb2312?Q?=C4=E3=BA=C3?= <b@spam.example>") << QByteArray("=?GB2312?B?xOO6w8rAvec=?=")
        << QByteArray("text/plain; charset=\"gb2312\"") << QByteArray("\xca\xc0\xbd\xe7\r\n")
        << Text("你好 <b@spam.example>") << Text("你好世界") << Text("世界");
    QTest::newRow("koi8-r words, koi8-r body")
        << QByteArray("=?koi8-r?B?8NLJ18XU?= <c@spam.example>") << QByteArray("Re: =?koi8-r?Q?=F0=D2=C9=D7=C5=D4?=")
        << QByteArray("text/plain; charset=koi8-r") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4\r\n")
        << Text("Привет <c@spam.example>") << Text("Re: Привет") << Text("Привет");
    QTest::newRow("shift_jis and iso-8859-2")
        << QByteArray("=?iso-8859-2?Q?=A3=F3d=BC?= <d@spam.example>") << QByteArray("=?shift_jis?B?grGC8YLJgr+CzQ==?=")
        << QByteArray("text/plain; charset=iso-8859-2") << QByteArray("\xa3\xf3" "d\xbc\r\n")
        << Text("Łódź <d@spam.example>") << Text("こんにちは") << Text("Łódź");
    QTest::newRow("raw subject in the message's charset")
        << QByteArray("e@spam.example") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4")
        << QByteArray("text/plain; charset=koi8-r") << QByteArray("body\r\n")
        << Text("e@spam.example") << Text("Привет") << Text("body");
    QTest::newRow("nothing declared, UTF-8")
        << QByteArray("f@spam.example") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e") << QByteArray()
        << QByteArray("\xe2\x82\xac 5\r\n") << Text("f@spam.example") << Text("Grüße") << Text("€ 5");
    QTest::newRow("nothing declared, not UTF-8")
        << QByteArray("g@spam.example") << QByteArray("Caf\xe9") << QByteArray("text/plain")
        << QByteArray("\x93quoted\x94\r\n") << Text("g@spam.example") << Text("Café") << Text("“quoted”");
    QTest::newRow("unknown charsets")
        << QByteArray("=?x-klingon?Q?Caf=E9?= <h@spam.example>") << QByteArray("=?x-klingon?B?4oKs?=")
        << QByteArray("text/plain; charset=x-klingon") << QByteArray("Caf\xe9\r\n")
        << Text("Café <h@spam.example>") << Text("€") << Text("Café");
    QTest::newRow("broken sequences")
        << QByteArray("i@spam.example") << QByteArray("=?big5?Q?=C1=D9=FFok?=")
        << QByteArray("text/plain; charset=big5") << QByteArray("\xc1\xd9\xff" "ok\r\n")
        << Text("i@spam.example") << Text("還\xef\xbf\xbdok") << Text("還\xef\xbf\xbdok");
  }
  void textsShowInTheirOwnCharsets() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    QFETCH(QString, listFrom);
    QFETCH(QString, shownSubject);
    QFETCH(QString, shownBody);
    const std::string raw = Raw(from, subject, type, body);
    ShownMessage shown(raw);
    TfrmMain &main = shown.main;
    const std::string &id = shown.id;

    QTreeWidgetItem *row = RowOf(main, id);
    QVERIFY(row);
    QCOMPARE(row->text(0), listFrom);
    QCOMPARE(row->text(1), shownSubject);

    // A row added by a check, from the uncut texts.
    qnf::MessageStore store(shown.folders.Data().toStdString());
    std::string liveRaw = raw;
    liveRaw.replace(liveRaw.find("Message-Id: <"), 13, "Message-Id: <live.");
    qnf::MailMessage message;
    message.LoadMessage(liveRaw);
    const qnf::StoredMessage live = store.CommitSpam(store.PrepareSpam(message), message, "me@example.org", nullptr);
    main.MessageStored(live);
    QTreeWidgetItem *liveRow = RowOf(main, live.Id);
    QVERIFY(liveRow);
    QCOMPARE(liveRow->text(0), listFrom);
    QCOMPARE(liveRow->text(1), shownSubject);

    QVERIFY(Select(main, id));
    TfrmReadMail viewer(main, &main);
    QCOMPARE(viewer.findChild<QLineEdit *>("edtSubject")->text(), shownSubject);
    // The sender shows as the header holds it, encoded words and all.
    QCOMPARE(viewer.findChild<QLineEdit *>("edtFrom")->text(), QString::fromLatin1(from).contains("=?")
                                                                    ? QString::fromLatin1(from)
                                                                    : listFrom);
    QCOMPARE(viewer.findChild<QTextEdit *>("edtMailContText")->toPlainText(), shownBody);
    QVERIFY(shown.boxes.All.isEmpty());

    // Display only: the record and the file hold what they held.
    QVERIFY(shown.Kept());
    QCOMPARE(shown.recordBefore.second, qnf::DecodeHeader(message.Subject));
  }

  void partsShowInTheirOwnCharsets() {
    const std::string raw =
        "From: a@spam.example\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: text/plain; charset=big5\r\n\r\n\xc1\xd9\xa6" "b\xa5\xce\r\n"
        "--b1\r\nContent-Type: text/html; charset=koi8-r\r\n\r\n<p>\xf0\xd2\xc9\xd7\xc5\xd4</p>\r\n"
        "--b1--\r\n";
    UiTestFolders folders;
    QDir().mkpath(folders.Root() + "/tmp");
    qputenv("TMPDIR", (folders.Root() + "/tmp").toUtf8());
    const std::string id = Store(folders.Data(), raw);
    Boxes boxes;
    TfrmMain main(folders.Folders());
    main.show();
    QVERIFY(Select(main, id));
    {
      TfrmReadMail viewer(main, &main);
      QCOMPARE(viewer.findChild<QTextEdit *>("edtMailContText")->toPlainText(), Text("還在用"));
      QCOMPARE(viewer.findChild<qnf::SafeHtmlView *>("browserMain")->toPlainText().trimmed(), Text("Привет"));
      // The temporary file keeps the part's octets.
      QCOMPARE(ReadAll(TfrmReadMail::TempHtmlPath()), QByteArray("<p>\xf0\xd2\xc9\xd7\xc5\xd4</p>"));
    }
    qunsetenv("TMPDIR");
    QVERIFY(boxes.All.isEmpty());
  }

  // Mail as a Chinese spam program writes it: a charset named by its
  // Windows name, an 8-bit subject in it, and HTML that names big5 itself.
  // A part that names no charset, or an unknown one, shows in its meta
  // element's. The list and the viewer show the text; the record, the
  // message file and the temporary file keep its octets.
  void windowsCharsetNamesAndMetaCharsets_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("html");
    const QByteArray subject = "\xc1\xd9\xa6" "b\xa5\xce" "20%";  // 還在用20%
    const QByteArray html = "<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">\r\n"
                            "</head><body><p>\xa4\xa4\xa4\xe5</p></body></html>\r\n";  // 中文
    const QByteArray header = "From: 3b3fke@spam.example\r\nTo: user@example.org\r\nDate: Fri, 23 Jul 1993 17:36:34\r\n"
                              "Message-Id: <20020723053323.SM01128@html>\r\nMime-Version: 1.0\r\n";
    QTest::newRow("CHINESEBIG5")
        << header + "Subject: " + subject + "\r\nContent-Type: text/html; charset=\"CHINESEBIG5\"\r\n\r\n" + html
        << Text("還在用20%") << Text("中文");
    QTest::newRow("GB2312_CHARSET")
        << header + "Subject: \xc4\xe3\xba\xc3\r\nContent-Type: text/html; charset=\"GB2312_CHARSET\"\r\n\r\n"
                    "<meta charset=big5><p>\xca\xc0\xbd\xe7</p>\r\n"
        << Text("你好") << Text("世界");
    QTest::newRow("no charset, meta big5")
        << header + "Subject: =?big5?B?wdmmYqXOMjAl?=\r\nContent-Type: text/html\r\n\r\n" + html << Text("還在用20%")
        << Text("中文");
    QTest::newRow("multipart, part with an unknown charset")
        << header + "Subject: =?big5?B?wdmmYqXOMjAl?=\r\nContent-Type: multipart/alternative; boundary=\"b\"\r\n\r\n"
                    "--b\r\nContent-Type: text/html; charset=\"default\"\r\n\r\n" + html + "--b--\r\n"
        << Text("還在用20%") << Text("中文");
  }
  void windowsCharsetNamesAndMetaCharsets() {
    QFETCH(QByteArray, raw);
    QFETCH(QString, subject);
    QFETCH(QString, html);
    ShownMessage shown(Bytes(raw));
    QDir().mkpath(shown.folders.Root() + "/tmp");
    qputenv("TMPDIR", (shown.folders.Root() + "/tmp").toUtf8());
    QTreeWidgetItem *row = RowOf(shown.main, shown.id);
    QVERIFY(row);
    QCOMPARE(row->text(1), subject);
    QVERIFY(Select(shown.main, shown.id));
    {
      TfrmReadMail viewer(shown.main, &shown.main);
      QCOMPARE(viewer.findChild<QLineEdit *>("edtSubject")->text(), subject);
      QCOMPARE(viewer.findChild<qnf::SafeHtmlView *>("browserMain")->toPlainText().trimmed(), html);
      // The temporary file keeps the HTML's octets.
      const QByteArray temp = ReadAll(TfrmReadMail::TempHtmlPath());
      QVERIFY(temp.contains("<meta") && !temp.contains(html.toUtf8()));
    }
    qunsetenv("TMPDIR");
    QVERIFY(shown.boxes.All.isEmpty());
    QVERIFY(shown.Kept());
  }

  // A long subject is cut in its record; the cut may fall inside a
  // character, which then is left out before the "...".
  void aCutSubjectShowsWholeCharacters() {
    const QByteArray word = "=?big5?B?" + QByteArray(130, 'x').replace("x", "\xc1\xd9").toBase64() + "?=";
    UiTestFolders folders;
    const std::string id = Store(folders.Data(), Raw("a@spam.example", word, "text/plain", "x\r\n"));
    TfrmMain main(folders.Folders());
    main.show();
    QCOMPARE(RecordTexts(main, id).second.size(), std::size_t(248));
    QTreeWidgetItem *row = RowOf(main, id);
    QVERIFY(row);
    QCOMPARE(row->text(1), QString(122, QChar(0x9084)) + "...");
  }

  // Without its message file, or with one that no longer matches, a row
  // shows its record's octets by the rule for undeclared text.
  void aRowWithoutItsFileShowsTheRecord() {
    UiTestFolders folders;
    const std::string id = Store(folders.Data(), Raw("a@spam.example", "=?koi8-r?B?8NLJ18XU?=", "", "x\r\n"));
    const QString file = folders.Data() + "/MsgStore/" + QString::fromStdString(id) + ".eml";
    auto shownSubject = [&] {
      TfrmMain main(folders.Folders());
      main.show();
      QTreeWidgetItem *row = RowOf(main, id);
      return row ? row->text(1) : QString("no row");
    };
    QVERIFY(WriteAll(file, "Subject: =?koi8-r?B?0NLJ18XU?=\r\n\r\nother\r\n"));
    QCOMPARE(shownSubject(), Text("ðÒÉ×ÅÔ"));
    QVERIFY(QFile::remove(file));
    QCOMPARE(shownSubject(), Text("ðÒÉ×ÅÔ"));
  }
};

QTEST_MAIN(CharsetDisplayTest)
#include "CharsetDisplayTest.moc"
