// Text shown in its own character set: bytes in a declared charset, bytes
// with none declared, and decoded header texts whose encoded words name
// their charsets, including what the message store does to them (trimming,
// cutting) and texts whose raw header does not match.

#include <QtTest>
#include <random>
#include <string>
#include <vector>

#include "engine/Mimeb64.h"
#include "engine/TruncateText.h"
#include "platform/message/MimeDecode.h"
#include "ui/common/DisplayText.h"
#include "ui/common/HeaderText.h"

namespace {

// Tries ToDisplay on bytes with one declared charset and HeaderToDisplay on header texts whose raw
// value names the charsets. The tables pair octets with the expected text; headerTexts usually
// builds the decoded octets itself with DecodeEncodedWords and DecodeHeader, and cuts them on
// request, so the function sees what a stored record would hold. A further test feeds generated
// input where only completion and non-empty results matter. Bytes keeps the QByteArray's length,
// so zero octets inside a text survive the conversion.
std::string Bytes(const QByteArray &bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

QString Text(const char *utf8) { return QString::fromUtf8(utf8); }

const QString kReplacement(QChar(0xFFFD));

}  // namespace

class DisplayTextTest : public QObject {
  Q_OBJECT
 private slots:
  // A hex escape takes in every hex digit that follows, so literals are split where the next
  // letter is one: `\xa6" "b` is two octets, `\xa6b` would be a single escape.
  void declaredCharsets_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("shown");
    QTest::newRow("big5") << QByteArray("\xc1\xd9\xa6" "b\xa5\xce" "20%") << QByteArray("big5") << Text("還在用20%");
    QTest::newRow("gb2312") << QByteArray("\xc4\xe3\xba\xc3\xca\xc0\xbd\xe7") << QByteArray("gb2312") << Text("你好世界");
    // 0x81 lies outside GB2312, so the label has to be read as its superset GBK.
    QTest::newRow("gb2312 label, GBK character") << QByteArray("\x81\x40") << QByteArray("GB2312") << Text("丂");
    QTest::newRow("koi8-r") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4") << QByteArray("koi8-r") << Text("Привет");
    QTest::newRow("iso-8859-1") << QByteArray("Caf\xe9") << QByteArray("ISO-8859-1") << Text("Café");
    // In strict ISO-8859-1 0x93 and 0x94 are control characters; the label is read as
    // Windows-1252, which has quotes there.
    QTest::newRow("iso-8859-1 label, Windows-1252 quotes") << QByteArray("\x93" "a\x94") << QByteArray("iso-8859-1")
                                                          << Text("“a”");
    QTest::newRow("iso-8859-2") << QByteArray("\xa3\xf3" "d\xbc") << QByteArray("iso-8859-2") << Text("Łódź");
    QTest::newRow("utf-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac") << QByteArray("utf-8") << Text("Grüße €");
    QTest::newRow("windows-1252") << QByteArray("\x93quoted\x94 \x96 \x80") << QByteArray("windows-1252")
                                  << Text("“quoted” – €");
    // Windows-1252 assigns nothing to 0x81; it is kept as U+0081 and not shown as a broken
    // sequence.
    QTest::newRow("windows-1252 unassigned byte") << QByteArray("a\x81" "b") << QByteArray("windows-1252")
                                                  << QString("a") + QChar(0x81) + "b";
    QTest::newRow("shift_jis") << QByteArray("\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd") << QByteArray("Shift_JIS")
                               << Text("こんにちは");
    QTest::newRow("iso-2022-jp") << QByteArray("\x1b$B$3$s$K$A$O\x1b(B") << QByteArray("iso-2022-jp")
                                 << Text("こんにちは");
    QTest::newRow("ks_c_5601-1987") << QByteArray("\xbe\xc8\xb3\xe7\xc7\xcf\xbc\xbc\xbf\xe4")
                                    << QByteArray("ks_c_5601-1987") << Text("안녕하세요");
    // The part from `*` on is a language tag and must be taken off before the charset is looked
    // up.
    QTest::newRow("language suffix") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4") << QByteArray("KOI8-R*ru")
                                     << Text("Привет");
    // Nothing usable declared: UTF-8 when valid, else Windows-1252.
    QTest::newRow("none, UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e") << QByteArray() << Text("Grüße");
    // 0xF0 would open a four-octet UTF-8 sequence, but 0xD2 cannot continue one, so the whole text
    // falls to Windows-1252.
    QTest::newRow("none, not UTF-8") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4") << QByteArray() << Text("ðÒÉ×ÅÔ");
    QTest::newRow("us-ascii, 8-bit UTF-8") << QByteArray("\xe2\x82\xac") << QByteArray("us-ascii") << Text("€");
    QTest::newRow("us-ascii, 8-bit") << QByteArray("Caf\xe9") << QByteArray("us-ascii") << Text("Café");
    QTest::newRow("unknown name") << QByteArray("Caf\xe9") << QByteArray("x-klingon") << Text("Café");
    QTest::newRow("unknown name, UTF-8") << QByteArray("\xe2\x82\xac") << QByteArray("x-klingon") << Text("€");
    // Were the options cut off and the name used, the lone 0xE9 would be a broken UTF-8 sequence
    // and show U+FFFD; `é` proves the name is refused.
    QTest::newRow("name with conversion options") << QByteArray("Caf\xe9") << QByteArray("UTF-8//TRANSLIT")
                                                  << Text("Café");
    QTest::newRow("name that is a path") << QByteArray("Caf\xe9") << QByteArray("../../../tmp/x") << Text("Café");
    // A lone 0xE9 is half a character in Big5, so `é` shows that the name is not trimmed to `big5`
    // and used.
    QTest::newRow("name with a control byte") << QByteArray("Caf\xe9") << QByteArray("big5\n") << Text("Café");
    QTest::newRow("overlong name") << QByteArray("Caf\xe9") << QByteArray(200, 'a') << Text("Café");
    // Broken sequences show as U+FFFD; what follows them still shows.
    QTest::newRow("big5, invalid byte") << QByteArray("\xc1\xd9\xff" "abc") << QByteArray("big5")
                                        << Text("還") + kReplacement + "abc";
    QTest::newRow("big5, cut at the end") << QByteArray("ab\xc1") << QByteArray("big5") << "ab" + kReplacement;
    // A blank cannot be the second byte after 0x82, so only the lead byte is replaced and the
    // blank survives as text.
    QTest::newRow("shift_jis, bad second byte") << QByteArray("\x82\xb1\x82 x") << QByteArray("shift_jis")
                                                << Text("こ") + kReplacement + " x";
    QTest::newRow("utf-8, invalid byte") << QByteArray("a\xff" "b") << QByteArray("utf-8") << "a" + kReplacement + "b";
    QTest::newRow("empty") << QByteArray() << QByteArray("big5") << QString();
  }
  void declaredCharsets() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QString, shown);
    QCOMPARE(qnf::ToDisplay(Bytes(bytes), Bytes(charset)), shown);
  }

  void longTextsConvertWhole() {
    // Far more output than input (every byte a three-octet character), and
    // an invalid byte deep inside.
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "\xc1\xd9";
    bytes += "\xff";
    bytes += std::string(10000, '\xd9');
    const QString shown = qnf::ToDisplay(bytes, "koi8-r");
    // 20000 pairs, one 0xFF and 10000 single bytes make 50001 octets, and KOI8-R gives each octet
    // one character.
    QCOMPARE(shown.size(), qsizetype(50001));
    QCOMPARE(qnf::ToDisplay(bytes, "big5").left(3), Text("還還還"));
  }

  // Random bytes in every kind of charset, stateful and wide ones included,
  // and random header lines made of encoded-word pieces: every text
  // converts, none breaks the conversion (run under the sanitizers in CI).
  void randomInputConverts() {
    const char *const charsets[] = {"big5",  "gb2312",   "gb18030", "koi8-r",      "shift_jis", "euc-jp",
                                    "utf-8", "utf-16",   "utf-32",  "iso-2022-jp", "utf-7",     "hz-gb-2312",
                                    "euc-kr", "iso-8859-2", "",     "x-none"};
    const char *const pieces[] = {"=?", "?=", "?B?", "?Q?", "big5", "utf-16", "iso-2022-jp", "=1B", "=FF", "=C1",
                                  "wdmm", "GyRC", "==", " ", "\n", "\x1b", "\xff", "\xc1", "...", "a"};
    // The fixed seed makes every run produce the same input, so a failure can be repeated.
    std::mt19937 random(14);
    for (int i = 0; i < 3000; ++i) {
      std::string bytes(random() % 48, '\0');
      for (char &c : bytes) c = char(random() % 256);
      const char *charset = charsets[random() % (sizeof charsets / sizeof *charsets)];
      const QString shown = qnf::ToDisplay(bytes, charset);
      // The three charsets left out switch state by escape or shift sequences, so input may
      // consist of those alone and rightly show nothing.
      if (!bytes.empty() && std::string_view(charset) != "iso-2022-jp" && std::string_view(charset) != "utf-7" &&
          std::string_view(charset) != "hz-gb-2312")
        QVERIFY2(!shown.isEmpty(), charset);

      std::string raw;
      for (int n = int(random() % 12); n > 0; --n) raw += pieces[random() % (sizeof pieces / sizeof *pieces)];
      // The held text is made from the same raw line and also tried cut to a limit of 8, so
      // matching meets both whole and shortened text.
      const std::string held = qnf::DecodeHeader(qnf::DecodeEncodedWords(raw));
      (void)qnf::HeaderToDisplay(held, raw, charset);
      (void)qnf::HeaderToDisplay(qnf::TruncateText(held, 8), raw, charset);
    }
  }

  // A header's decoded octets shown by the charsets its raw value names.
  // `shown` is what the program holds; when it is left empty it is made
  // as the message store makes a subject, and cut as its record keeps it
  // when `cut` is set.
  void headerTexts_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("messageCharset");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("expected");
    const QByteArray none;
    // Leaves `shown` empty and `cut` false, so headerTexts derives the held text from `raw`; rows
    // needing other values call newRow themselves.
    auto row = [&](const char *name, const QByteArray &raw, const QString &expected, const QByteArray &charset = {}) {
      QTest::newRow(name) << raw << charset << none << false << expected;
    };
    row("big5, B", "=?big5?B?wdmmYqXOMjAl?=", Text("還在用20%"));
    // An escape takes exactly two hex digits: `=A6b` is one octet and the letter b, `=CE20%` one
    // octet and `20%`.
    row("big5, Q", "=?BIG5?Q?=C1=D9=A6b=A5=CE20%?=", Text("還在用20%"));
    row("gb2312, B", "=?gb2312?B?xOO6w8rAvec=?=", Text("你好世界"));
    row("gb2312, Q", "=?gb2312?q?=C4=E3=BA=C3=CA=C0=BD=E7?=", Text("你好世界"));
    row("koi8-r, B", "=?koi8-r?B?8NLJ18XU?=", Text("Привет"));
    row("koi8-r, Q", "=?KOI8-R?Q?=F0=D2=C9=D7=C5=D4?=", Text("Привет"));
    row("iso-8859-1, Q", "Re: =?iso-8859-1?Q?Caf=E9?=", Text("Re: Café"));
    row("iso-8859-1, B", "=?iso-8859-1?B?Q2Fm6Q==?=", Text("Café"));
    row("iso-8859-2, Q", "=?iso-8859-2?Q?=A3=F3d=BC?=", Text("Łódź"));
    row("iso-8859-2, B", "=?iso-8859-2?B?o/NkvA==?=", Text("Łódź"));
    row("utf-8, B", "=?utf-8?B?R3LDvMOfZSDigqw=?=", Text("Grüße €"));
    row("utf-8, Q", "=?UTF-8?Q?Gr=C3=BC=C3=9Fe_=E2=82=AC?=", Text("Grüße €"));
    row("windows-1252, B", "=?windows-1252?B?k3F1b3RlZJQgliCA?=", Text("“quoted” – €"));
    row("windows-1252, Q", "=?windows-1252?Q?=93quoted=94_=96_=80?=", Text("“quoted” – €"));
    row("shift_jis, B", "=?shift_jis?B?grGC8YLJgr+CzQ==?=", Text("こんにちは"));
    row("shift_jis, Q", "=?shift_jis?Q?=82=B1=82=F1=82=C9=82=BF=82=CD?=", Text("こんにちは"));
    // ISO-2022-JP switches to Japanese by an escape sequence; if its first byte is trimmed, the
    // rest looks like plain ASCII, and only the raw value tells what it is.
    row("iso-2022-jp: the escape the store trims", "=?iso-2022-jp?B?GyRCJDMkcyRLJEEkTxsoQg==?=",
        Text("こんにちは"));
    row("sender with a name", "=?koi8-r?B?8NLJ18XU?= <ivan@example.ru>", Text("Привет <ivan@example.ru>"));
    // White space between two neighbouring encoded words is dropped, while the blank before `!` is
    // ordinary text and stays.
    row("two charsets in one line", "=?koi8-r?B?8NLJ18XU?= =?gb2312?B?xOO6w8rAvec=?= !", Text("Привет你好世界 !"));
    // The octets of both words must be joined before converting; taken singly, each half would
    // show as U+FFFD.
    row("a character split between two words", "=?utf-8?B?R3LD?= =?utf-8?B?vMOfZQ==?=", Text("Grüße"));
    row("a trailing blank the store trims", "=?utf-8?Q?Gr=C3=BC=C3=9Fe_?=", Text("Grüße"));
    row("unknown charset", "=?x-klingon?Q?Caf=E9?=", Text("Café"));
    row("broken sequence", "=?big5?Q?=C1=D9=FFabc?= end", Text("還") + kReplacement + "abc end");
    // Bytes outside encoded words: UTF-8 when valid, else the message's charset, else Windows-1252.
    row("8-bit, message charset", "\xf0\xd2\xc9\xd7\xc5\xd4", Text("Привет"), "koi8-r");
    row("8-bit UTF-8, other message charset", "Gr\xc3\xbc\xc3\x9f" "e", Text("Grüße"), "big5");
    row("8-bit, nothing declared", "Caf\xe9", Text("Café"));
    row("8-bit, message charset not ASCII-based", "Re: Caf\xe9", Text("Re: Café"), "utf-16");
    row("UTF-8, nothing declared", "\xe9\x82\x84", Text("還"));
    // The word's charset ends with the word: the bytes after it go by the message's charset.
    row("a word and 8-bit text", "=?gb2312?B?xOO6w8rAvec=?= \xf0\xd2\xc9\xd7\xc5\xd4", Text("你好世界 Привет"),
        "koi8-r");
    // The store's record cut a long text inside a character.
    QByteArray longWord = "=?big5?B?" + QByteArray(130, 'x').replace("x", "\xc1\xd9").toBase64() + "?=";
    // 130 characters of two octets make 260, more than the limit of 250 in headerTexts. What
    // remains shows 122 whole characters and the dots, with no U+FFFD for the half character
    // before them.
    QString kept;
    for (int i = 0; i < 122; ++i) kept += Text("還");
    QTest::newRow("cut inside a character") << longWord << none << none << true << kept + "...";
    // A record that the file does not decode to shows its own octets.
    QTest::newRow("record and file differ") << QByteArray("=?koi8-r?B?8NLJ18XU?=") << none << QByteArray("Caf\xe9")
                                            << false << Text("Café");
    // With no raw value nothing names a charset, so octets that are not valid UTF-8 show as
    // Windows-1252 letters.
    QTest::newRow("no file") << QByteArray() << none << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4") << false
                             << Text("ðÒÉ×ÅÔ");
  }
  void headerTexts() {
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, messageCharset);
    QFETCH(QByteArray, shown);
    QFETCH(bool, cut);
    QFETCH(QString, expected);
    std::string held = Bytes(shown);
    if (shown.isEmpty()) held = qnf::DecodeHeader(qnf::DecodeEncodedWords(Bytes(raw)));
    // The cut comes after decoding and works on octets, which is how it can fall inside a
    // character.
    if (cut) held = qnf::TruncateText(held, 250);
    QCOMPARE(qnf::HeaderToDisplay(held, Bytes(raw), Bytes(messageCharset)), expected);
  }
};

QTEST_MAIN(DisplayTextTest)
#include "DisplayTextTest.moc"
