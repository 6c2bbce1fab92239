// Text shown in its own character set: bytes in a declared charset, bytes
// with none declared, and decoded header texts whose encoded words name
// their charsets, including what the message store does to them (trimming,
// cutting) and texts whose raw header does not match.

#include <QtTest>
#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Mimeb64.h"
#include "engine/TruncateText.h"
#include "platform/message/MimeDecode.h"
#include "ui/common/DisplayText.h"
#include "ui/common/HeaderText.h"

namespace {

// The length is passed on its own, so zero bytes survive. The UTF-16 rows depend on this: built
// from the pointer alone, "a\0b" would end after the "a".
std::string Bytes(const QByteArray &bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

// Expected texts are typed as readable literals, so the source has to stay UTF-8. Reading stops at
// the terminating zero, which rules out an expected text with U+0000 inside.
QString Text(const char *utf8) { return QString::fromUtf8(utf8); }

// Kept as a QString rather than a QChar, so that it can be joined with + to plain literals in the
// expected texts.
const QString kReplacement(QChar(0xFFFD));

// Builds a text from UTF-16 code units, for characters that would be invisible or ambiguous when
// typed into a literal, such as the control U+0081 or the combining accent U+0300. A character
// above U+FFFF would need its two surrogates as separate entries.
QString Chars(std::initializer_list<char16_t> characters) {
  QString text;
  for (char16_t c : characters) text.append(QChar(c));
  return text;
}

// Every encoding of the WHATWG Encoding Standard with all of its labels,
// as the standard lists them, and a text in it with the characters that
// tell it from its neighbours: the standard's own readings where they
// differ from older tables (KOI8-U's Belarusian letters, Windows code
// pages' C1 controls, macintosh's INCREMENT, x-mac-cyrillic's euro,
// windows-1255's 0xCA), bytes unassigned in it, and no combining of a
// letter with the accent after it.
struct EncodingSample {
  // The key by which the second column of kWindowsNames finds its sample. The spelling must match
  // exactly, as the comparison there respects letter case.
  const char *encoding;
  // Exactly one blank between labels: the split that reads this list keeps empty parts, so a
  // double blank would add a row with an empty label.
  const char *labels;  // separated by blanks
  // A view with its own length, because the UTF-16 samples contain zero bytes. It points into a
  // string literal, which lives as long as the program, so copying a sample is harmless.
  std::string_view bytes;
  // What the bytes must show as under each of the labels, broken and unassigned bytes included.
  QString text;
};

// Many literals are broken in two after a hex escape because an escape swallows every hex digit
// that follows: "\xf3d" would be one oversized escape, while "\xf3" "d" is the byte F3 and a
// letter. Keep these breaks when editing a sample.
std::vector<EncodingSample> StandardEncodings() {
  using namespace std::string_view_literals;
  // Byte 0x81 has no printable character in the single-byte sets whose samples use this; the
  // expected result is the control of the same number, not U+FFFD.
  const QString c1 = Chars({0x81});
  // The utf-16be sample shows how the broken ends count: 00 61 is "a", 04 1F is "П", D8 3D DE 00
  // is the surrogate pair of the emoji, DC 00 is a low surrogate with no partner and gives one
  // U+FFFD, and the single 00 left over gives another.
  return {
      {"utf-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8",
       "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"sv, Text("Grüße €")},
      {"ibm866", "866 cp866 csibm866 ibm866", "\x8f\xe0\xa8\xa2\xa5\xe2"sv, Text("Привет")},
      {"iso-8859-2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2",
       "\xa3\xf3" "d\xbc \x81"sv, Text("Łódź ") + c1},
      {"iso-8859-3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3",
       "\xc6u \xfei \xf8is\xa5"sv, Text("Ĉu ŝi ĝis") + kReplacement},
      {"iso-8859-4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4",
       "\xd3\xbani\xf1\xb9"sv, Text("Ķēniņš")},
      {"iso-8859-5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988",
       "\xbf\xe0\xd8\xd2\xd5\xe2"sv, Text("Привет")},
      {"iso-8859-6",
       "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i "
       "iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987",
       "\xe5\xd1\xcd\xc8\xc7"sv, Text("مرحبا")},
      {"iso-8859-7",
       "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
       "iso_8859-7:1987 sun_eu_greek",
       "\xc3\xe5\xe9\xdc"sv, Text("Γειά")},
      {"iso-8859-8",
       "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
       "iso_8859-8:1988 visual",
       "\xf9\xec\xe5\xed"sv, Text("שלום")},
      {"iso-8859-8-i", "csiso88598i iso-8859-8-i logical", "\xf9\xec\xe5\xed"sv, Text("שלום")},
      {"iso-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6",
       "\xde\xf3r\xf0ur \xaf"sv, Text("Þórður Ŋ")},
      {"iso-8859-13", "iso-8859-13 iso8859-13 iso885913", "\xc0\xfeuolas \xf9"sv, Text("Ąžuolas ł")},
      {"iso-8859-14", "iso-8859-14 iso8859-14 iso885914", "\xd0\xfe \xa2"sv, Text("Ŵŷ ḃ")},
      {"iso-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9", "\xa4 \xbc\xbd \xa6\xa8"sv,
       Text("€ Œœ Šš")},
      {"iso-8859-16", "iso-8859-16", "\xaa\xfe\xba \xa4"sv, Text("Șțș €")},
      {"koi8-r", "cskoi8r koi koi8 koi8-r koi8_r", "\xf0\xd2\xc9\xd7\xc5\xd4 \xae"sv, Text("Привет ╝")},
      {"koi8-u", "koi8-ru koi8-u", "\xf0\xd2\xc9\xd7\xa6\xd4 \xad \xae\xbe"sv, Text("Привіт ґ ўЎ")},
      {"macintosh", "csmacintosh mac macintosh x-mac-roman", "Caf\x8e \xc6\xdb\xf0"sv,
       Text("Café ∆€") + Chars({0xF8FF})},
      {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874",
       "\xca\xc7\xd1\xca\xb4\xd5 \x80\x81\xdb"sv, Text("สวัสดี €") + c1 + kReplacement},
      {"windows-1250", "cp1250 windows-1250 x-cp1250", "\xa3\xf3" "d\x9f \x80\x81"sv, Text("Łódź €") + c1},
      {"windows-1251", "cp1251 windows-1251 x-cp1251", "\xcf\xf0\xe8\xe2\xe5\xf2 \x88\x98"sv,
       Text("Привет €") + Chars({0x98})},
      {"windows-1252",
       "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 "
       "iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252",
       "\x93" "a\x94 \x80 caf\xe9\x81"sv, Text("“a” € café") + c1},
      {"windows-1253", "cp1253 windows-1253 x-cp1253", "\xc3\xe5\xe9\xdc \x80\x81"sv, Text("Γειά €") + c1},
      {"windows-1254",
       "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
       "windows-1254 x-cp1254",
       "\xd0\xfc\xfe\xdd \x80\x81"sv, Text("Ğüşİ €") + c1},
      {"windows-1255", "cp1255 windows-1255 x-cp1255", "\xf9\xec\xe5\xed \x80\x81\xca"sv,
       Text("שלום €") + c1 + Chars({0x05BA})},
      {"windows-1256", "cp1256 windows-1256 x-cp1256", "\xe3\xd1\xcd\xc8\xc7 \x80"sv, Text("مرحبا €")},
      {"windows-1257", "cp1257 windows-1257 x-cp1257", "\xc0\xfeuolas \x80\x81"sv, Text("Ąžuolas €") + c1},
      {"windows-1258", "cp1258 windows-1258 x-cp1258", "\xd0\xfd\xf5 \x80\x81 a\xcc"sv,
       Text("Đươ €") + c1 + " a" + Chars({0x0300})},
      {"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian", "\x8f\xf0\xe8\xe2\xe5\xf2\xff"sv, Text("Привет€")},
      // gbk is read by the gb18030 decoder, four-byte sequences included.
      {"gbk", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk",
       "\xc4\xe3\xba\xc3\x81\x40\x81\x30\x81\x30"sv, Text("你好丂") + Chars({0x80})},
      {"gb18030", "gb18030", "\xc4\xe3\xba\xc3\x81\x40\x81\x30\x81\x30"sv, Text("你好丂") + Chars({0x80})},
      {"big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5", "\xc1\xd9\xa6" "b\xa5\xce" "20%"sv, Text("還在用20%")},
      {"euc-jp", "cseucpkdfmtjapanese euc-jp x-euc-jp", "\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf"sv,
       Text("こんにちは")},
      {"iso-2022-jp", "csiso2022jp iso-2022-jp", "\x1b$B$3$s$K$A$O\x1b(B!"sv, Text("こんにちは!")},
      // shift_jis is Windows-31J: NEC's circled numbers too.
      {"shift_jis", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis",
       "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x87\x40"sv, Text("こんにちは①")},
      // euc-kr is Windows' code page 949: its extra syllables too.
      {"euc-kr",
       "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949",
       "\xbe\xc8\xb3\xe7\x81\x41"sv, Text("안녕갂")},
      // Charsets that can hide markup in ASCII bytes read as one U+FFFD.
      {"replacement", "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr", "\x1b$)C\x0e\x3e\x48\x0f"sv,
       kReplacement},
      {"utf-16be", "unicodefffe utf-16be", "\x00" "a\x04\x1f\xd8\x3d\xde\x00\xdc\x00\x00"sv,
       Text("aП😀") + kReplacement + kReplacement},
      {"utf-16le", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le",
       "a\x00\x1f\x04\x3d\xd8\x00\xde\x00\xdc\x00"sv, Text("aП😀") + kReplacement + kReplacement},
      {"x-user-defined", "x-user-defined", "a\x80\xff"sv, "a" + Chars({0xF780, 0xF7FF})},
  };
}

// The Windows names that mail carries, with the encoding each stands for.
const char *const kWindowsNames[][2] = {
    {"CHINESEBIG5", "big5"},       {"chinesebig5_charset", "big5"},  {"cp950", "big5"},
    {"x-big5", "big5"},            {"GB2312_CHARSET", "gbk"},         {"cp936", "gbk"},
    {"windows-936", "gbk"},        {"euc-cn", "gbk"},                 {"SHIFTJIS_CHARSET", "shift_jis"},
    {"cp932", "shift_jis"},        {"HANGEUL_CHARSET", "euc-kr"},     {"hangul", "euc-kr"},
    {"cp949", "euc-kr"},           {"ks_c_5601", "euc-kr"},           {"THAI_CHARSET", "windows-874"},
    {"EASTEUROPE_CHARSET", "windows-1250"}, {"RUSSIAN_CHARSET", "windows-1251"},
    {"ANSI_CHARSET", "windows-1252"}, {"GREEK_CHARSET", "windows-1253"}, {"TURKISH_CHARSET", "windows-1254"},
    {"HEBREW_CHARSET", "windows-1255"}, {"ARABIC_CHARSET", "windows-1256"}, {"BALTIC_CHARSET", "windows-1257"},
    {"VIETNAMESE_CHARSET", "windows-1258"}, {"MAC_CHARSET", "macintosh"},
};

}  // namespace

// Apart from two plain slots, the tests come in pairs: Qt Test calls the slot ending in _data
// first to fill a table, then calls its partner once for each row. QFETCH finds a column by name
// and type, so a column renamed or retyped in one half must be changed in the other too. The class
// has no fields, so no test hands anything to the next.
class DisplayTextTest : public QObject {
  Q_OBJECT
 private slots:
  // The byte arrays here are built from plain literals and therefore end at the first zero byte. A
  // row that needs a zero inside must pass its length, as the UTF-16 rows further down do.
  void declaredCharsets_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("shown");
    // The second character is A6 62, and 62 is also ASCII "b". A decoder that let ASCII bytes
    // through without regard to the lead byte before them would show a stray "b" here.
    QTest::newRow("big5") << QByteArray("\xc1\xd9\xa6" "b\xa5\xce" "20%") << QByteArray("big5") << Text("還在用20%");
    QTest::newRow("gb2312") << QByteArray("\xc4\xe3\xba\xc3\xca\xc0\xbd\xe7") << QByteArray("gb2312") << Text("你好世界");
    // The lead byte 81 lies below A1, where GB 2312 begins, so this character exists only in the
    // larger GBK set. The label must therefore select GBK.
    QTest::newRow("gb2312 label, GBK character") << QByteArray("\x81\x40") << QByteArray("GB2312") << Text("丂");
    QTest::newRow("koi8-r") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4") << QByteArray("koi8-r") << Text("Привет");
    QTest::newRow("iso-8859-1") << QByteArray("Caf\xe9") << QByteArray("ISO-8859-1") << Text("Café");
    // In strict ISO 8859-1 the bytes 93 and 94 are control characters. Mail with this label often
    // means the Windows-1252 quotes, and the label is read that way.
    QTest::newRow("iso-8859-1 label, Windows-1252 quotes") << QByteArray("\x93" "a\x94") << QByteArray("iso-8859-1")
                                                          << Text("“a”");
    QTest::newRow("iso-8859-2") << QByteArray("\xa3\xf3" "d\xbc") << QByteArray("iso-8859-2") << Text("Łódź");
    QTest::newRow("utf-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac") << QByteArray("utf-8") << Text("Grüße €");
    QTest::newRow("windows-1252") << QByteArray("\x93quoted\x94 \x96 \x80") << QByteArray("windows-1252")
                                  << Text("“quoted” – €");
    // The expected middle character is U+0081, not U+FFFD: an unassigned byte in a single-byte set
    // is no broken sequence.
    QTest::newRow("windows-1252 unassigned byte") << QByteArray("a\x81" "b") << QByteArray("windows-1252")
                                                  << QString("a") + QChar(0x81) + "b";
    QTest::newRow("shift_jis") << QByteArray("\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd") << QByteArray("Shift_JIS")
                               << Text("こんにちは");
    // ESC $ B switches to two-byte characters and ESC ( B back to ASCII. Between them "$3" is the
    // first kana, "$s" the second, and so on, so the bytes are pure ASCII and would pass as valid
    // UTF-8. The declared name has to be obeyed before UTF-8 is tried.
    QTest::newRow("iso-2022-jp") << QByteArray("\x1b$B$3$s$K$A$O\x1b(B") << QByteArray("iso-2022-jp")
                                 << Text("こんにちは");
    QTest::newRow("ks_c_5601-1987") << QByteArray("\xbe\xc8\xb3\xe7\xc7\xcf\xbc\xbc\xbf\xe4")
                                    << QByteArray("ks_c_5601-1987") << Text("안녕하세요");
    // RFC 2231 lets a language tag follow the charset name after an asterisk. Only "KOI8-R" may be
    // looked up; with "*ru" left on, the name would be unknown and the text would show as
    // Windows-1252.
    QTest::newRow("language suffix") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4") << QByteArray("KOI8-R*ru")
                                     << Text("Привет");
    // Nothing usable declared: UTF-8 when valid, else Windows-1252.
    QTest::newRow("none, UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e") << QByteArray() << Text("Grüße");
    // The same bytes as the koi8-r row. D2 cannot continue a UTF-8 sequence begun by F0, so the
    // text is not UTF-8 and falls through to Windows-1252.
    QTest::newRow("none, not UTF-8") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4") << QByteArray() << Text("ðÒÉ×ÅÔ");
    // A byte above 7F contradicts a us-ascii declaration, so the declaration counts for nothing
    // and the UTF-8 test decides.
    QTest::newRow("us-ascii, 8-bit UTF-8") << QByteArray("\xe2\x82\xac") << QByteArray("us-ascii") << Text("€");
    QTest::newRow("us-ascii, 8-bit") << QByteArray("Caf\xe9") << QByteArray("us-ascii") << Text("Café");
    QTest::newRow("unknown name") << QByteArray("Caf\xe9") << QByteArray("x-klingon") << Text("Café");
    QTest::newRow("unknown name, UTF-8") << QByteArray("\xe2\x82\xac") << QByteArray("x-klingon") << Text("€");
    // iconv takes what follows "//" as options. The name must be refused as a whole: were it cut
    // down to UTF-8, the lone E9 would show as U+FFFD and not as "é".
    QTest::newRow("name with conversion options") << QByteArray("Caf\xe9") << QByteArray("UTF-8//TRANSLIT")
                                                  << Text("Café");
    QTest::newRow("name that is a path") << QByteArray("Caf\xe9") << QByteArray("../../../tmp/x") << Text("Café");
    // The literal is broken because "\x015" would be the single byte 15. As written, the name is
    // "big", the byte 01 and "5".
    QTest::newRow("name with a control byte") << QByteArray("Caf\xe9") << QByteArray("big\x01" "5") << Text("Café");
    // Blanks, tabs and line ends around a name are ignored, but a vertical tab is not among the
    // standard's white space. The name stays unknown; read as Big5, the lone E9 would show as
    // U+FFFD.
    QTest::newRow("name with a vertical tab") << QByteArray("Caf\xe9") << QByteArray("big5\v") << Text("Café");
    QTest::newRow("overlong name") << QByteArray("Caf\xe9") << QByteArray(200, 'a') << Text("Café");
    // Broken sequences show as U+FFFD; what follows them still shows.
    QTest::newRow("big5, invalid byte") << QByteArray("\xc1\xd9\xff" "abc") << QByteArray("big5")
                                        << Text("還") + kReplacement + "abc";
    // C1 starts a two-byte character whose second byte never comes. The unfinished start must show
    // as one U+FFFD and not vanish at the end of the input.
    QTest::newRow("big5, cut at the end") << QByteArray("ab\xc1") << QByteArray("big5") << "ab" + kReplacement;
    // 82 B1 is a whole character; in 82 20 the blank cannot be a second byte. Only the 82 is
    // replaced, and the blank is read again as itself.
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

  // Every label of the Encoding Standard reads its encoding's text, in any
  // letter case and with white space around it; so does each Windows name.
  void everyLabelReadsItsEncoding_data() {
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // Held in a variable because the search for the Windows names below keeps iterators into it.
    const std::vector<EncodingSample> samples = StandardEncodings();
    // The label doubles as the row's name, so a failure shows at once which label went wrong. The
    // values are copied into the row.
    auto add = [](const QByteArray &label, const EncodingSample &sample) {
      // The explicit length carries the zero bytes of the UTF-16 samples across.
      const QByteArray bytes(sample.bytes.data(), qsizetype(sample.bytes.size()));
      QTest::newRow(label.constData()) << label << bytes << sample.text;
    };
    for (const EncodingSample &sample : samples) {
      for (const QByteArray &label : QByteArray(sample.labels).split(' ')) {
        // US-ASCII and its names read as no declaration: the sample is no
        // UTF-8, so it reads as Windows-1252 all the same.
        add(label, sample);
        // For example "koi8-r" is tried a second time as blank, tab, "KOI8-R", carriage return,
        // line feed.
        add(" \t" + label.toUpper() + "\r\n", sample);
      }
    }
    for (const auto &name : kWindowsNames) {
      // One side is made a string_view so that the characters are compared; two char pointers
      // would be compared by address.
      const auto sample = std::find_if(samples.begin(), samples.end(),
                                       [&](const EncodingSample &s) { return std::string_view(s.encoding) == name[1]; });
      // QVERIFY leaves the function when it fails, so a table entry with a misspelt encoding is
      // reported and the end iterator is never dereferenced below.
      QVERIFY(sample != samples.end());
      // These names are tried only as spelled in the table, without the upper-case and white-space
      // variant.
      add(name[0], *sample);
    }
  }
  void everyLabelReadsItsEncoding() {
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(qnf::ToDisplay(Bytes(bytes), Bytes(label)), shown);
  }

  // A byte order mark overrides the label and is not shown; the
  // replacement encoding's labels give nothing for no text.
  void labelsAsTheStandardDecodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("shown");
    // Without the mark taking precedence, latin1 would show C3 A9 as two characters, "Ã©", after
    // three more for the mark itself.
    QTest::newRow("UTF-8 mark under windows-1252") << QByteArray("\xef\xbb\xbf" "caf\xc3\xa9") << QByteArray("latin1")
                                                    << Text("café");
    // The label utf-16 alone means little-endian, which would read 04 1F as U+1F04. The mark FE FF
    // turns the order round, giving U+041F.
    QTest::newRow("UTF-16BE mark under utf-16") << QByteArray("\xfe\xff\x04\x1f", 4) << QByteArray("utf-16")
                                                << Text("П");
    QTest::newRow("UTF-16LE mark under utf-16be") << QByteArray("\xff\xfe\x1f\x04", 4) << QByteArray("utf-16be")
                                                  << Text("П");
    // The labels of the replacement encoding normally turn a whole text into a single U+FFFD; the
    // mark is looked at before that happens.
    QTest::newRow("UTF-8 mark under iso-2022-kr") << QByteArray("\xef\xbb\xbfok") << QByteArray("iso-2022-kr")
                                                  << Text("ok");
    QTest::newRow("replacement, no text") << QByteArray() << QByteArray("hz-gb-2312") << QString();
    // The length 3 keeps the zero byte. 61 00 is "a" in little-endian order, and the 62 without a
    // partner becomes U+FFFD.
    QTest::newRow("utf-16, odd byte") << QByteArray("a\x00" "b", 3) << QByteArray("utf-16") << "a" + kReplacement;
    // UTF-7 is not in the Encoding Standard, so this name has to reach iconv. "AKM" is base64 for
    // the 16 bits 00A3, the pound sign; the "-" ends the encoded run and the "1" is plain.
    QTest::newRow("a name only iconv knows") << QByteArray("+AKM-1") << QByteArray("utf-7") << Text("£1");
    // The standard has an encoding of this name but does not list the name among its labels. It
    // counts as unknown, so the text shows as undeclared instead of as one U+FFFD.
    QTest::newRow("the name replacement is no label") << QByteArray("caf\xe9") << QByteArray("replacement")
                                                      << Text("café");
  }
  void labelsAsTheStandardDecodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QString, shown);
    QCOMPARE(qnf::ToDisplay(Bytes(bytes), Bytes(charset)), shown);
  }

  // An HTML text whose Content-Type declares no charset, or none that is
  // known, shows in the charset its own meta element names.
  void htmlShowsInItsOwnMetaCharset_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<QString>("shown");
    // Three characters in six bytes, none of them valid as UTF-8, so a meta element that was
    // overlooked would show up as Windows-1252 letters.
    const QByteArray big5 = "\xc1\xd9\xa6" "b\xa5\xce";
    const QString big5Text = Text("還在用");
    // The markup is part of the expected text: the conversion changes only the character set and
    // leaves the tags, the meta element included, where they are.
    QTest::newRow("meta charset, none declared") << "<html><head><meta charset=big5></head><p>" + big5 << QByteArray()
                                                 << "<html><head><meta charset=big5></head><p>" + big5Text;
    QTest::newRow("meta charset quoted, unknown declared")
        << "<META CHARSET=\"Big5\">" + big5 << QByteArray("x-unknown") << "<META CHARSET=\"Big5\">" + big5Text;
    QTest::newRow("http-equiv") << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">" + big5
                                << QByteArray("CHINESEBIG5")
                                << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">" + big5Text;
    // The order of the two attributes must not matter, and the charset may be quoted inside the
    // content value. The declared us-ascii counts as none, which is what lets the meta element
    // decide.
    QTest::newRow("http-equiv after content, us-ascii declared")
        << QByteArray("<meta content='text/html;charset=\"koi8-r\"' http-equiv=content-type>\xf0\xd2\xc9\xd7\xc5\xd4")
        << QByteArray("us-ascii") << Text("<meta content='text/html;charset=\"koi8-r\"' http-equiv=content-type>Привет");
    // A content attribute means a charset only together with http-equiv. E9 tells the readings
    // apart: "é" in Windows-1252, "И" in KOI8-R.
    QTest::newRow("content without http-equiv counts not") << QByteArray("<meta content=\"charset=koi8-r\">\xe9")
                                                           << QByteArray() << Text("<meta content=\"charset=koi8-r\">é");
    // The Content-Type ranks above the meta element. Big5 would take F0 D2 as one two-byte
    // character, while KOI8-R gives two letters.
    QTest::newRow("a known declaration wins") << QByteArray("<meta charset=big5>\xf0\xd2") << QByteArray("koi8-r")
                                              << Text("<meta charset=big5>Пр");
    QTest::newRow("meta in a comment counts not") << QByteArray("<!-- <meta charset=koi8-r> -->\xe9") << QByteArray()
                                                  << Text("<!-- <meta charset=koi8-r> -->é");
    // The tag stands inside a quoted attribute value, so the search has to follow quotes and
    // cannot simply look for "<meta" in the text.
    QTest::newRow("meta in an attribute counts not")
        << QByteArray("<a title=\"<meta charset=koi8-r>\">\xe9") << QByteArray()
        << Text("<a title=\"<meta charset=koi8-r>\">é");
    // An unknown name does not end the search. Stopping at x-none would leave F0 to Windows-1252,
    // which shows "ð".
    QTest::newRow("an unknown meta label, then a known one")
        << QByteArray("<meta charset=x-none><meta charset=koi8-r>\xf0") << QByteArray()
        << Text("<meta charset=x-none><meta charset=koi8-r>П");
    // A meta element that can be read byte by byte proves that the text is not UTF-16, so the HTML
    // standard has such a name read as UTF-8.
    QTest::newRow("meta naming UTF-16 reads UTF-8") << QByteArray("<meta charset=utf-16>\xc3\xa9") << QByteArray()
                                                    << Text("<meta charset=utf-16>é");
    // Another special case of the HTML standard. Taken literally, the name would turn 80 into the
    // private character U+F780, as the table of encodings expects for a declared label.
    QTest::newRow("meta naming x-user-defined reads Windows-1252")
        << QByteArray("<meta charset=x-user-defined>\x80") << QByteArray() << Text("<meta charset=x-user-defined>€");
    // The HTML standard lets a browser look for the element in the first 1024 bytes only. Here it
    // stands 5000 bytes in and must still be found.
    QTest::newRow("meta far down the text") << QByteArray(5000, ' ') + "<meta charset=koi8-r>\xf0" << QByteArray()
                                            << QString(5000, ' ') + Text("<meta charset=koi8-r>П");
    QTest::newRow("no meta, not UTF-8") << QByteArray("<p>caf\xe9") << QByteArray() << Text("<p>café");
  }
  void htmlShowsInItsOwnMetaCharset() {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, declared);
    QFETCH(QString, shown);
    // The only pair of tests that calls HtmlToDisplay; ToDisplay knows nothing of a meta element,
    // as it is given no hint that its bytes are HTML.
    QCOMPARE(qnf::HtmlToDisplay(Bytes(html), Bytes(declared)), shown);
  }

  void longTextsConvertWhole() {
    // Far more output than input (every byte a three-octet character), and
    // an invalid byte deep inside.
    std::string bytes;
    // 20000 pairs make 40000 bytes: 20000 characters in Big5, but 40000 in KOI8-R, where each byte
    // is a letter.
    for (int i = 0; i < 20000; ++i) bytes += "\xc1\xd9";
    // FF cannot start a Big5 character, while in KOI8-R it is an ordinary letter. The same bytes
    // thus serve both calls below.
    bytes += "\xff";
    bytes += std::string(10000, '\xd9');
    const QString shown = qnf::ToDisplay(bytes, "koi8-r");
    // 40000 + 1 + 10000 bytes, one character each. A conversion that stopped when its output
    // buffer was full would come out shorter.
    QCOMPARE(shown.size(), qsizetype(50001));
    // Only the first three characters are compared; the remainder has to get through the
    // conversion, but its result is not checked here.
    QCOMPARE(qnf::ToDisplay(bytes, "big5").left(3), Text("還還還"));
  }

  // Random bytes in every kind of charset, stateful and wide ones included,
  // and random header lines made of encoded-word pieces: every text
  // converts, none breaks the conversion (run under the sanitizers in CI).
  void randomInputConverts() {
    // The last two entries stand for the cases without a usable charset: nothing declared and an
    // unknown name.
    const char *const charsets[] = {"big5",  "gb2312",   "gb18030", "koi8-r",      "shift_jis", "euc-jp",
                                    "utf-8", "utf-16",   "utf-32",  "iso-2022-jp", "utf-7",     "hz-gb-2312",
                                    "euc-kr", "iso-8859-2", "",     "x-none"};
    // Markers, charset names and payloads are listed apart so that chance builds whole, broken and
    // nested encoded words. "wdmm" is base64 for C1 D9 A6, one Big5 character and half of another;
    // "GyRC" is base64 for ESC $ B, which switches iso-2022-jp to two-byte mode.
    const char *const pieces[] = {"=?", "?=", "?B?", "?Q?", "big5", "utf-16", "iso-2022-jp", "=1B", "=FF", "=C1",
                                  "wdmm", "GyRC", "==", " ", "\n", "\x1b", "\xff", "\xc1", "...", "a"};
    // The seed is fixed and the C++ standard defines the generator's sequence, so each run tries
    // the same inputs and a failure can be repeated. Adding, removing or reordering calls to
    // random() changes the inputs that follow.
    std::mt19937 random(14);
    for (int i = 0; i < 3000; ++i) {
      // Lengths run from 0 to 47, so empty input is tried as well.
      std::string bytes(random() % 48, '\0');
      for (char &c : bytes) c = char(random() % 256);
      const char *charset = charsets[random() % (sizeof charsets / sizeof *charsets)];
      const QString shown = qnf::ToDisplay(bytes, charset);
      // Input may rightly show as nothing where bytes only switch the decoder's state, such as ESC
      // ( B in iso-2022-jp or a lone "+" in utf-7. The check leaves out those charsets, hz-gb-2312
      // and empty input.
      if (!bytes.empty() && std::string_view(charset) != "iso-2022-jp" && std::string_view(charset) != "utf-7" &&
          std::string_view(charset) != "hz-gb-2312")
        QVERIFY2(!shown.isEmpty(), charset);

      std::string raw;
      // Up to 11 pieces; with none the raw value is empty, the case of a header that is missing.
      for (int n = int(random() % 12); n > 0; --n) raw += pieces[random() % (sizeof pieces / sizeof *pieces)];
      // The same two decoding steps, in the same order, as headerTexts uses to make the text the
      // program holds. The calls after it need only return; their results are not looked at.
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
    // Leaves `shown` empty and `cut` false, so that headerTexts derives the held text from the raw
    // value. Rows that need either of them set call newRow themselves.
    auto row = [&](const char *name, const QByteArray &raw, const QString &expected, const QByteArray &charset = {}) {
      QTest::newRow(name) << raw << charset << none << false << expected;
    };
    // The payload decodes to C1 D9 A6 62 A5 CE 32 30 25, the same bytes as the big5 row of
    // declaredCharsets.
    row("big5, B", "=?big5?B?wdmmYqXOMjAl?=", Text("還在用20%"));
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
    // In the Q form an underscore stands for a blank, here the one before the euro sign.
    row("utf-8, Q", "=?UTF-8?Q?Gr=C3=BC=C3=9Fe_=E2=82=AC?=", Text("Grüße €"));
    row("windows-1252, B", "=?windows-1252?B?k3F1b3RlZJQgliCA?=", Text("“quoted” – €"));
    row("windows-1252, Q", "=?windows-1252?Q?=93quoted=94_=96_=80?=", Text("“quoted” – €"));
    row("shift_jis, B", "=?shift_jis?B?grGC8YLJgr+CzQ==?=", Text("こんにちは"));
    row("shift_jis, Q", "=?shift_jis?Q?=82=B1=82=F1=82=C9=82=BF=82=CD?=", Text("こんにちは"));
    // The decoded octets begin with ESC, which trimming takes for white space. Without it "$B$3"
    // would read as plain ASCII, so the missing octet has to be recovered from the raw value.
    row("iso-2022-jp: the escape the store trims", "=?iso-2022-jp?B?GyRCJDMkcyRLJEEkTxsoQg==?=",
        Text("こんにちは"));
    row("sender with a name", "=?koi8-r?B?8NLJ18XU?= <ivan@example.ru>", Text("Привет <ivan@example.ru>"));
    // RFC 2047 drops the blank between two neighbouring encoded words but keeps the one between a
    // word and plain text, hence no gap after "Привет" and one before "!".
    row("two charsets in one line", "=?koi8-r?B?8NLJ18XU?= =?gb2312?B?xOO6w8rAvec=?= !", Text("Привет你好世界 !"));
    // The first word ends in C3 and the second starts with BC, which together are "ü". Octets of
    // neighbouring words in the same charset must be joined before they are converted; converted
    // singly, each half would be broken.
    row("a character split between two words", "=?utf-8?B?R3LD?= =?utf-8?B?vMOfZQ==?=", Text("Grüße"));
    row("a trailing blank the store trims", "=?utf-8?Q?Gr=C3=BC=C3=9Fe_?=", Text("Grüße"));
    row("unknown charset", "=?x-klingon?Q?Caf=E9?=", Text("Café"));
    row("broken sequence", "=?big5?Q?=C1=D9=FFabc?= end", Text("還") + kReplacement + "abc end");
    // Bytes outside encoded words: UTF-8 when valid, else the message's charset, else Windows-1252.
    row("8-bit, message charset", "\xf0\xd2\xc9\xd7\xc5\xd4", Text("Привет"), "koi8-r");
    // C3 BC is also a possible Big5 pair, so the order of the tries matters: valid UTF-8 goes
    // before the message's charset.
    row("8-bit UTF-8, other message charset", "Gr\xc3\xbc\xc3\x9f" "e", Text("Grüße"), "big5");
    row("8-bit, nothing declared", "Caf\xe9", Text("Café"));
    // A header line is made of ASCII bytes whatever the body uses. Read as UTF-16, these eight
    // bytes would become four unrelated characters, so such a message charset is passed over.
    row("8-bit, message charset not ASCII-based", "Re: Caf\xe9", Text("Re: Café"), "utf-16");
    row("UTF-8, nothing declared", "\xe9\x82\x84", Text("還"));
    // The two parts take different routes: the word uses the charset it names, the bare bytes the
    // message's. The blank stays, since only one side of it is an encoded word.
    row("a word and 8-bit text", "=?gb2312?B?xOO6w8rAvec=?= \xf0\xd2\xc9\xd7\xc5\xd4", Text("你好世界 Привет"),
        "koi8-r");
    // The store's record cut a long text inside a character.
    QByteArray longWord = "=?big5?B?" + QByteArray(130, 'x').replace("x", "\xc1\xd9").toBase64() + "?=";
    // The word holds 130 characters of two octets, 260 in all, more than the record's limit. 122
    // of them, 244 octets, are expected before the dots, and no U+FFFD for a half character left
    // by the cut.
    QString kept;
    for (int i = 0; i < 122; ++i) kept += Text("還");
    QTest::newRow("cut inside a character") << longWord << none << none << true << kept + "...";
    // A record that the file does not decode to shows its own octets.
    QTest::newRow("record and file differ") << QByteArray("=?koi8-r?B?8NLJ18XU?=") << none << QByteArray("Caf\xe9")
                                            << false << Text("Café");
    // With no raw value there is no charset name to go by, so these KOI8-R octets show as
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
    // An empty `shown` is a request to derive the text, so a row cannot test an empty held text
    // together with a raw value that is not empty.
    if (shown.isEmpty()) held = qnf::DecodeHeader(qnf::DecodeEncodedWords(Bytes(raw)));
    // The cut comes after decoding because the limit counts decoded octets. The raw value is
    // handed over uncut, which is what allows the charsets to be matched to the shortened text.
    if (cut) held = qnf::TruncateText(held, 250);
    QCOMPARE(qnf::HeaderToDisplay(held, Bytes(raw), Bytes(messageCharset)), expected);
  }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, after the class; without it the test does not link.
QTEST_MAIN(DisplayTextTest)
#include "DisplayTextTest.moc"
