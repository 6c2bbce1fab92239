// Every field the checker, the store and the viewer read, on a table of
// sample messages from tests/fixtures/messages.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MessageTestUtil.h"

namespace qnf {
namespace {

using namespace std::string_literals;
using testing_message::Days;
using testing_message::ReadSample;
using Kind = MessagePart::Kind;

// Runs the message loader, the header-only loader and the saver over sample files and checks each
// against a row of expected values. Samples() holds the rows, and the instantiation at the end
// runs every TEST_P once for each of them. ExpectFields compares the header fields that both
// loaders fill, while the tests compare bodies and parts themselves. RawHeaderLines and BodyOf
// split the raw text without the message object, so a mistake in its splitting cannot hide in the
// expected values. The row dates are in UTC, so the time zone has to be set before a message is
// loaded.
struct PartRow {
  Kind kind;
  std::string contentType;
  std::string charSet;
  std::string fileName;
  std::vector<std::string> body;
};

// Text is expected as octets in its own charset, with encoded words and transfer encoding undone
// but nothing converted: an ISO-8859-1 name keeps \xe9 as one octet. An empty string or list means
// the field must be empty, and date 0 means there is no date. For a multipart, body is the
// preamble and parts follow the order of MessageParts.
struct SampleRow {
  const char *file;
  MailAddress from;
  std::vector<MailAddress> to;
  std::vector<MailAddress> cc;
  std::vector<MailAddress> bcc;
  std::string subject;
  double date;
  std::string msgId;
  std::string charSet;
  std::string contentType;
  std::vector<std::string> body;
  std::vector<PartRow> parts;
};

// gtest finds this by argument-dependent look-up and uses it to show the parameter of a failed
// test, so the report names the sample instead of dumping every field.
void PrintTo(const SampleRow &row, std::ostream *os) { *os << row.file; }

const std::vector<SampleRow> &Samples() {
  // Where a hex escape is followed by a letter that is also a hex digit, the literal is split, as
  // in "\x9f" "e aus"; joined, the escape would swallow the e. The s suffix on "\x00\x01"s keeps
  // the leading NUL, at which a plain C string would end.
  static const std::vector<SampleRow> rows = {
      {"plain.eml",
       {"Alice Example", "alice@example.org"},
       {{"Bob", "bob@example.net"}, {"", "carol@example.net"}},
       {{"Dave, the Admin", "dave@example.com"}},
       {},
       "Lunch on Friday",
       Days(2024, 3, 5, 12, 30, 0),
       "<20240305123000.1234@example.org>",
       "us-ascii",
       "text/plain; charset=us-ascii",
       {"Hi Bob,", "", "shall we meet at noon?", "-- ", "Alice"},
       {}},
      {"quoted-printable.eml",
       {"Ren\xe9 Dupont", "rene@example.fr"},
       {{"", "bob@example.net"}},
       {},
       {},
       "Re: Caf\xe9 cr\xe8me ok",
       Days(2024, 2, 1, 4, 59, 59),
       "<qp-1@example.fr>",
       "ISO-8859-1",
       "text/plain; charset=\"ISO-8859-1\"",
       {"Caf\xe9 au lait co\xfbte 2 \x80.", "This line is softly broken, and_this_underscore stays.",
        "A lone = sign and =e9 in lower case stay.", "Trailing soft break at the end"},
       {}},
      {"base64.eml",
       {"", "sender@example.de"},
       {{"", "bob@example.net"}},
       {},
       {},
       "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln",
       Days(2024, 2, 1, 7, 0, 0),
       "<b64@example.de>",
       "utf-8",
       "text/plain; charset=utf-8",
       {"Line one", "Ligne deux: \xe9t\xe9", "", "Last line without end"},
       {}},
      {"alternative.eml",
       {"News Letter", "news@example.com"},
       {{"", "bob@example.net"}},
       {},
       {},
       "Weekly news",
       Days(2024, 1, 15, 10, 0, 0),
       "<alt@example.com>",
       "",
       "multipart/alternative; boundary=\"==alt==\"",
       // The preamble, up to the first delimiter line.
       {"This is a multi-part message in MIME format.", ""},
       {{Kind::Text, "text/plain; charset=windows-1252", "windows-1252", "", {"News \x96 plain.", "Second line."}},
        {Kind::Text,
         "text/html; charset=windows-1252",
         "windows-1252",
         "",
         {"<html><body><p>News \x96 <b>html</b>.</p>", "<area href=\"http://example.com/x\"></body></html>"}}}},
      {"nested.eml",
       {"Carol", "carol@example.net"},
       {{"", "bob@example.net"}},
       {},
       {},
       "Report attached",
       Days(2024, 2, 29, 12, 0, 0),
       "<nested@example.net>",
       "",
       "multipart/mixed; boundary=\"outer\"",
       {},
       {{Kind::Text, "text/plain; charset=us-ascii", "us-ascii", "", {"See the report."}},
        {Kind::Text, "text/html; charset=us-ascii", "us-ascii", "", {"<p>See the report.</p>"}},
        {Kind::Attachment, "application/pdf; name=\"report.pdf\"", "", "report.pdf", {}},
        {Kind::Attachment, "text/plain; charset=us-ascii; name=\"notes.txt\"", "us-ascii", "n\xc3\xb6tes.txt", {}},
        {Kind::Attachment, "message/rfc822", "", "", {}}}},
      {"non-text.eml",
       {"", "robot@example.com"},
       {{"", "bob@example.net"}},
       {},
       {},
       "Data file",
       Days(2024, 4, 6),
       "<nontext@example.com>",
       "",
       "application/octet-stream; name=data.bin",
       {"\x00\x01"s "binary", "second\xff"},
       {}},
      {"folded.eml",
       {"Folded Name", "folded@example.org"},
       {{"", "first@example.org"}, {"", "second@example.org"}, {"Third", "third@example.org"}},
       {},
       {},
       "Folded subject part one and two plain tail",
       Days(2024, 3, 1, 9, 15, 30),
       "<folded@example.org>",
       "gb2312",
       "text/plain; charset=\"gb2312\"",
       {"Body of a folded message."},
       {}},
      {"raw-8bit.eml",
       {"\xc4\xe3\xba\xc3", "spam@example.cn"},
       {{"", "bob@example.net"}},
       {},
       {},
       "\xb9\xab\xcb\xbe\xd5\xd0\xc6\xb8 offer",
       Days(2024, 3, 9, 19, 4, 5),
       "<raw8@example.cn>",
       "gb2312",
       "text/plain; charset=gb2312",
       {"\xc4\xe3\xba\xc3 8-bit body", "charset=gb2312 in the text"},
       {}},
      {"no-date.eml",
       {"", "nodate@example.com"},
       {{"", "bob@example.net"}},
       {},
       {},
       "No date here",
       0,
       "",
       "",
       "",
       {"A message without Date, Message-Id or Content-Type."},
       {}},
      {"group.eml",
       {"", "list@example.com"},
       {},
       {{"", "extra@example.com"}},
       {{"Hidden Person", "hidden@example.com"}},
       "Group addresses",
       Days(2024, 1, 2, 23, 0, 0),
       "<group@example.com>",
       "",
       "",
       {"Body."},
       {}},
  };
  return rows;
}

// The header block of a raw message as lines, split here independently of
// the message object: up to the first empty line, CR before LF dropped.
std::vector<std::string> RawHeaderLines(const std::string &raw) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    std::size_t lf = raw.find('\n', pos);
    // A last line without a line end runs to the end of the text; pos then becomes size + 1 and
    // the loop ends.
    if (lf == std::string::npos) lf = raw.size();
    std::string line = raw.substr(pos, lf - pos);
    // Only one CR belongs to the line end, so "x\r\r\n" gives "x\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    lines.push_back(line);
    pos = lf + 1;
  }
  return lines;
}

// Needs a text with an empty line in it. The earlier of the two forms ends the header, so an empty
// LF line inside the body of a CR LF message is not taken for it: in "A: b\r\n\r\nx\n\ny" the
// forms are found at 4 and 9, and the body starts at 8.
std::string BodyOf(const std::string &raw) {
  const std::size_t crlf = raw.find("\r\n\r\n"), lf = raw.find("\n\n");
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) return raw.substr(crlf + 4);
  return raw.substr(lf + 2);
}

// The same message with every CR LF turned into LF, or every LF into CR LF.
std::string WithLineEnds(const std::string &raw, bool crlf) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A CR goes only when an LF follows it, and the next line puts it back if wanted. So
    // "a\r\nb\n" becomes "a\r\nb\r\n" or "a\nb\n", a CR LF is not doubled, and a CR on its own
    // stays.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    if (raw[i] == '\n' && crlf) out += '\r';
    out += raw[i];
  }
  return out;
}

class SampleMessages : public ::testing::TestWithParam<SampleRow> {
 protected:
  // Message dates are given in local time, so with another zone every dated row would be off by
  // its offset.
  void SetUp() override { testing_message::UseTimeZone("UTC0"); }
};

// Uses EXPECT throughout, so one run reports every field that differs. Body and parts are left out
// because a header-only load must leave them empty.
void ExpectFields(const MailMessage &m, const SampleRow &row) {
  EXPECT_EQ(m.From, row.from);
  EXPECT_EQ(m.Recipients, row.to);
  EXPECT_EQ(m.CcList, row.cc);
  EXPECT_EQ(m.BccList, row.bcc);
  EXPECT_EQ(m.Subject, row.subject);
  // Most times of day have no exact binary fraction, 12:30 being 0.52083..., so the comparison
  // allows for rounding in the last places.
  EXPECT_DOUBLE_EQ(m.Date, row.date);
  EXPECT_EQ(m.MsgId, row.msgId);
  EXPECT_EQ(m.CharSet, row.charSet);
  EXPECT_EQ(m.ContentType, row.contentType);
}

TEST_P(SampleMessages, LoadMessageFillsEveryField) {
  const SampleRow &row = GetParam();
  const std::string raw = ReadSample(row.file);
  MailMessage m;
  m.LoadMessage(raw);
  EXPECT_EQ(m.Headers, RawHeaderLines(raw));
  ExpectFields(m, row);
  EXPECT_EQ(m.Body, row.body);
  // Stops the test here on a different count, since the loop indexes both lists with the same i.
  ASSERT_EQ(m.MessageParts.size(), row.parts.size());
  for (std::size_t i = 0; i < row.parts.size(); ++i) {
    SCOPED_TRACE("part " + std::to_string(i));
    const MessagePart &p = m.MessageParts[i];
    EXPECT_EQ(p.PartKind, row.parts[i].kind);
    EXPECT_EQ(p.ContentType, row.parts[i].contentType);
    EXPECT_EQ(p.CharSet, row.parts[i].charSet);
    EXPECT_EQ(p.FileName, row.parts[i].fileName);
    EXPECT_EQ(p.Body, row.parts[i].body);
  }
  // The raw body is the text as received, before any transfer decoding, unlike the decoded lines
  // in Body.
  EXPECT_EQ(m.RawBody(), BodyOf(raw));
}

TEST_P(SampleMessages, LoadHeaderFillsHeaderFieldsOnly) {
  const SampleRow &row = GetParam();
  const std::string raw = ReadSample(row.file);
  MailMessage m;
  // The whole message is passed in, so the loader itself has to stop at the first empty line.
  m.LoadHeader(raw);
  EXPECT_EQ(m.Headers, RawHeaderLines(raw));
  ExpectFields(m, row);
  EXPECT_TRUE(m.Body.empty());
  EXPECT_TRUE(m.MessageParts.empty());
  EXPECT_TRUE(m.RawBody().empty());

  // A header block alone, without the empty line that ends it, reads the same.
  const std::size_t end = raw.find(raw.find("\r\n") != std::string::npos ? "\r\n\r\n" : "\n\n");
  // A new object, so that no field can be left over from the first load. The cut also removes the
  // line end of the last header line, which must still be read as a full line.
  MailMessage alone;
  alone.LoadHeader(raw.substr(0, end));
  EXPECT_EQ(alone.Headers, m.Headers);
  ExpectFields(alone, row);
}

// Both forms are made from the sample, whichever it is stored in. RawBody is not compared, because
// it keeps the line ends as received and so differs between the two.
TEST_P(SampleMessages, LineEndsOfEitherKindReadTheSame) {
  const std::string raw = ReadSample(GetParam().file);
  MailMessage lf, crlf;
  lf.LoadMessage(WithLineEnds(raw, false));
  crlf.LoadMessage(WithLineEnds(raw, true));
  EXPECT_EQ(lf.Headers, crlf.Headers);
  ExpectFields(lf, GetParam());
  ExpectFields(crlf, GetParam());
  EXPECT_EQ(lf.Body, crlf.Body);
  ASSERT_EQ(lf.MessageParts.size(), crlf.MessageParts.size());
  for (std::size_t i = 0; i < lf.MessageParts.size(); ++i) EXPECT_EQ(lf.MessageParts[i].Body, crlf.MessageParts[i].Body);
}

TEST_P(SampleMessages, SavedFileLoadsBackEqual) {
  MailMessage original;
  ASSERT_TRUE(original.LoadFromFile(testing_message::SamplePath(GetParam().file)));
  const std::string saved = original.SaveToString();
  // Header lines end in CR LF, then an empty line, then the body as received.
  std::string expected;
  // Headers holds each continuation line as an entry of its own with its leading blank, so writing
  // the entries one by one restores the folding.
  for (const std::string &h : original.Headers) expected += h + "\r\n";
  expected += "\r\n" + original.RawBody();
  EXPECT_EQ(saved, expected);

  // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
  char dir[] = "/tmp/qnf-message-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/saved.eml";
  ASSERT_TRUE(original.SaveToFile(path));
  MailMessage again;
  ASSERT_TRUE(again.LoadFromFile(path));
  testing_message::ExpectSameMessage(original, again);
  // A second save gives the same octets, so loading and saving again does not change a message any
  // further.
  EXPECT_EQ(again.SaveToString(), saved);
  ::unlink(path.c_str());
  ::rmdir(dir);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleMessages, ::testing::ValuesIn(Samples()),
                         [](const ::testing::TestParamInfo<SampleRow> &info) {
                           // gtest accepts only letters, digits and underscores in these names,
                           // and they must differ from each other: "raw-8bit.eml" becomes
                           // "raw_8bit". Two samples that differ only in their extension would
                           // clash.
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           for (char &c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace qnf
