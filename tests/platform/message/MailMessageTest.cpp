// The message object's header access, editing, file handling and limits.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "MessageTestUtil.h"
#include "support/NestedMultipart.h"

namespace qnf {
namespace {

using testing_message::ExpectSameMessage;

// Checks how the message object looks up, edits, saves and limits what it reads, mostly on
// messages written out in the tests and parsed through Loaded. A message has separate views of the
// same text: the header lines as received, the decoded fields such as Subject, and the raw body.
// SetHeader and RemoveHeader change the header lines alone, and saving joins those lines with the
// body. A message filled field by field has no such text, so saving builds it from the fields. The
// later tests cover how a multipart is split into a flat list of parts, and what stays as raw text
// once a limit is reached.
MailMessage Loaded(const std::string &raw) {
  MailMessage m;
  m.LoadMessage(raw);
  return m;
}

// Owns a new folder under /tmp for one test and removes it at the end of the scope. path() is
// empty if the folder could not be made. Only the two file names listed in the destructor are
// deleted, and rmdir fails on a folder that is not empty, so a test that writes under another name
// must add it there.
class TempDir {
 public:
  TempDir() {
    char templ[] = "/tmp/qnf-message-XXXXXX";
    path_ = ::mkdtemp(templ) ? templ : "";
  }
  ~TempDir() {
    if (!path_.empty()) {
      // A test may have written neither file; unlink then just fails, and the result is ignored.
      for (const char *name : {"/m.eml", "/x.eml"}) ::unlink((path_ + name).c_str());
      ::rmdir(path_.c_str());
    }
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

struct HeaderValueRow {
  const char *name;
  const char *expected;
};

// Names match whatever their letter case and with blanks before the colon. Continuation lines are
// trimmed and joined by one blank, and the first field of a name wins over later ones.
TEST(MailMessageHeaders, HeaderValueFindsTheFirstFieldUnfolded) {
  // The third line holds only blanks, so it continues X-Folded with nothing to add and does not
  // end the header. Only the truly empty line does that, which leaves X-In-Body in the body.
  const MailMessage m = Loaded(
      "X-Folded: first\r\n"
      "\t  second  \r\n"
      "   \r\n"
      " third\r\n"
      "subject : spaced before the colon\r\n"
      "Subject: later duplicate\r\n"
      "Subject-Extra: not a Subject\r\n"
      "X-Empty:\r\n"
      "X-Blank:    \r\n"
      "From foo@example.org Mon Jan 1\r\n"
      "X-8bit: \xe4\xf6\xfc\r\n"
      "\r\n"
      "X-In-Body: no\r\n");
  // A missing field and an empty one both give "", so a caller cannot tell them apart by the
  // value. "X" must not match as the start of "X-Folded".
  const HeaderValueRow rows[] = {
      {"X-Folded", "first second third"},
      {"x-folded", "first second third"},
      {"Subject", "spaced before the colon"},
      {"Subject-Extra", "not a Subject"},
      {"X-Empty", ""},
      {"X-Blank", ""},
      {"From", ""},  // an mbox separator line is no field
      {"X-8bit", "\xe4\xf6\xfc"},
      {"X-In-Body", ""},
      {"X", ""},
      {"", ""},
  };
  for (const HeaderValueRow &row : rows) EXPECT_EQ(m.HeaderValue(row.name), row.expected) << row.name;
}

TEST(MailMessageHeaders, ContinuationLinesAreKeptAsReceived) {
  const MailMessage m = Loaded("Subject: a\n b\n\tc\nTo: x@example.org\n\nbody\n");
  // Each line received is one entry with its leading blank or tab, so the list can be longer than
  // the number of fields; only the decoded Subject is unfolded.
  EXPECT_EQ(m.Headers, (std::vector<std::string>{"Subject: a", " b", "\tc", "To: x@example.org"}));
  EXPECT_EQ(m.Subject, "a b c");
}

struct SetHeaderRow {
  const char *name;
  const char *value;
  std::vector<std::string> expected;
};

// The first field of the name is replaced together with its continuation lines, and a later field
// of that name stays. Without a match, the new line goes to the end of the header.
TEST(MailMessageHeaders, SetHeaderReplacesTheFirstOrAppends) {
  const std::string raw =
      "Received: one\r\n"
      "SUBJECT: old\r\n"
      " folded old\r\n"
      "\tmore old\r\n"
      "Subject: second\r\n"
      "To: a@example.org\r\n"
      "\r\n"
      "body\r\n";
  // The name keeps the spelling it was received with, so "Subject" rewrites the "SUBJECT" line. CR
  // and LF in a value each become a blank, hence the two blanks in "one  Bcc:". An empty value
  // leaves "To:" with no blank after the colon.
  const SetHeaderRow rows[] = {
      {"Subject", "no subject",
       {"Received: one", "SUBJECT: no subject", "Subject: second", "To: a@example.org"}},
      {"X-New", "added", {"Received: one", "SUBJECT: old", " folded old", "\tmore old", "Subject: second",
                          "To: a@example.org", "X-New: added"}},
      {"To", "", {"Received: one", "SUBJECT: old", " folded old", "\tmore old", "Subject: second", "To:"}},
      // Line ends in a value cannot start a new header line.
      {"Subject", "one\r\nBcc: injected@example.org",
       {"Received: one", "SUBJECT: one  Bcc: injected@example.org", "Subject: second", "To: a@example.org"}},
      // Names that are no field names change nothing.
      {"", "x", {"Received: one", "SUBJECT: old", " folded old", "\tmore old", "Subject: second", "To: a@example.org"}},
      {"Bad Name", "x",
       {"Received: one", "SUBJECT: old", " folded old", "\tmore old", "Subject: second", "To: a@example.org"}},
      {"A:B", "x", {"Received: one", "SUBJECT: old", " folded old", "\tmore old", "Subject: second", "To: a@example.org"}},
  };
  for (const SetHeaderRow &row : rows) {
    // Each row starts from a newly parsed message, since SetHeader changes the one it is called
    // on.
    MailMessage m = Loaded(raw);
    const std::string subjectBefore = m.Subject;
    m.SetHeader(row.name, row.value);
    EXPECT_EQ(m.Headers, row.expected) << row.name << ": " << row.value;
    // The decoded fields keep what was received; only the header lines change.
    EXPECT_EQ(m.Subject, subjectBefore);
    EXPECT_EQ(m.RawBody(), "body\r\n");
  }
}

TEST(MailMessageHeaders, RemoveHeaderDropsEveryLineOfThatName) {
  const std::string raw =
      "Received: one\r\n"
      "CC: first@example.org,\r\n"
      " folded@example.org\r\n"
      "To: a@example.org\r\n"
      "Cc: second@example.org\r\n"
      "Ccx: not a Cc line\r\n"
      "\r\n"
      "body\r\n";
  MailMessage m = Loaded(raw);
  // Unlike SetHeader this acts on every field of the name in any letter case, and the folded line
  // goes with its field. "Ccx" stays because the whole name has to match.
  m.RemoveHeader("Cc");
  EXPECT_EQ(m.Headers, (std::vector<std::string>{"Received: one", "To: a@example.org", "Ccx: not a Cc line"}));
  // Neither is a valid field name, so both calls leave the three remaining lines alone.
  m.RemoveHeader("Bad Name");
  m.RemoveHeader("");
  EXPECT_EQ(m.Headers.size(), 3u);
  EXPECT_EQ(m.RawBody(), "body\r\n");
}

TEST(MailMessageHeaders, SetHeaderIsWhatIsSavedAndReadBack) {
  MailMessage m = Loaded("From: a@example.org\r\n\r\nbody\r\n");
  m.SetHeader("Subject", "no subject");
  EXPECT_EQ(m.SaveToString(), "From: a@example.org\r\nSubject: no subject\r\n\r\nbody\r\n");
  EXPECT_EQ(m.HeaderValue("subject"), "no subject");
  // HeaderValue reads the header lines and sees the new value, but the decoded field still shows
  // what was parsed. After SetHeader, code that needs the current value has to ask HeaderValue.
  EXPECT_EQ(m.Subject, "");
}

TEST(MailMessageHeaders, ClearEmptiesEveryField) {
  testing_message::UseTimeZone("UTC0");
  MailMessage m = Loaded(testing_message::ReadSample("nested.eml"));
  // Makes sure there are parts to drop; otherwise Clear could pass without touching them.
  ASSERT_FALSE(m.MessageParts.empty());
  m.Clear();
  ExpectSameMessage(m, MailMessage());
  // Even an empty message is saved with the empty line that ends its header.
  EXPECT_EQ(m.SaveToString(), "\r\n");
}

TEST(MailMessageHeaders, MessageWithoutHeaderOrBody) {
  const struct {
    const char *raw;
    std::vector<std::string> headers;
    const char *body;
  } rows[] = {
      {"", {}, ""},
      {"\r\n", {}, ""},
      {"\nbody only\n", {}, "body only\n"},
      {"Subject: header only", {"Subject: header only"}, ""},
      {"Subject: x\r\n\r\n", {"Subject: x"}, ""},
      {"Subject: x\r\r\n\r\n\r\n", {"Subject: x\r"}, "\r\n"},  // a CR that is not a line end is kept
  };
  for (const auto &row : rows) {
    MailMessage m = Loaded(row.raw);
    EXPECT_EQ(m.Headers, row.headers) << row.raw;
    EXPECT_EQ(m.RawBody(), row.body) << row.raw;
    // The saved text need not equal the input, but must read back as the same message. "" is saved
    // as "\r\n", which again has no header and no body. "Subject: x\r" is saved with CR LF after
    // it, and the reader takes off just that one CR.
    MailMessage again = Loaded(m.SaveToString());
    ExpectSameMessage(m, again);
  }
}

TEST(MailMessageFiles, MissingOrUnwritableFilesFailCleanly) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  MailMessage m = Loaded("Subject: s\r\n\r\nbody\r\n");
  EXPECT_FALSE(m.LoadFromFile(dir.path() + "/absent.eml"));
  EXPECT_EQ(errno, ENOENT);
  // A failed load also empties the object, so nothing of the earlier message is left to be
  // mistaken for the file's content. That is why the message is parsed again below before the save
  // is tried.
  ExpectSameMessage(m, MailMessage());

  m = Loaded("Subject: s\r\n\r\nbody\r\n");
  // The parent folders do not exist, and saving does not create them.
  EXPECT_FALSE(m.SaveToFile(dir.path() + "/no/such/folder/m.eml"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(m.LoadFromFile(dir.path()));  // a folder is no message file
}

TEST(MailMessageFiles, SaveReplacesAnExistingFileWhole) {
  TempDir dir;
  const std::string path = dir.path() + "/m.eml";
  // The first file is much longer than the second, so any octets left over from it would show up
  // in the body read back.
  MailMessage big = Loaded("Subject: big\r\n\r\n" + std::string(10000, 'x'));
  ASSERT_TRUE(big.SaveToFile(path));
  MailMessage small = Loaded("Subject: small\r\n\r\nshort\r\n");
  ASSERT_TRUE(small.SaveToFile(path));
  MailMessage back;
  ASSERT_TRUE(back.LoadFromFile(path));
  ExpectSameMessage(small, back);
}

TEST(MailMessageFiles, MessageFilledFieldByFieldKeepsItsFieldsWhenSaved) {
  // A message from the local MAPI store has no header lines of its own.
  MailMessage m;
  // Quotes, a backslash and an 8-bit octet all mean something special in a header line, so the
  // name survives only if saving quotes or encodes it in a way the parser undoes.
  m.From = {"Se\xf1or \"Q\" \\ Smith", "smith@example.org"};
  m.Subject = "Hola \xa1";
  m.ContentType = "text/plain";
  m.Body = {"first line", "", "last line"};
  // The message now has one header line, and the fields without a line of their own must still be
  // written beside it.
  m.SetHeader("X-Note", "kept");
  const std::string saved = m.SaveToString();
  MailMessage back = Loaded(saved);
  EXPECT_EQ(back.From, m.From);
  EXPECT_EQ(back.Subject, m.Subject);
  EXPECT_EQ(back.ContentType, m.ContentType);
  EXPECT_EQ(back.Body, m.Body);
  EXPECT_EQ(back.HeaderValue("X-Note"), "kept");
  EXPECT_TRUE(back.Recipients.empty());

  // A resend puts the account's address into the To list: it is written too.
  back.Recipients = {{"", "account@example.net"}};
  back.CcList.clear();
  MailMessage resent = Loaded(back.SaveToString());
  EXPECT_EQ(resent.Recipients, back.Recipients);
  EXPECT_EQ(resent.Body, m.Body);
}

TEST(MailMessageFiles, FieldsOfALoadedMessageDoNotRewriteItsHeaderLines) {
  const std::string raw = "To: a@example.org\r\nSubject: s\r\n\r\nbody\r\n";
  MailMessage m = Loaded(raw);
  // The message already has a To line, and that line wins over the changed list: the saved text is
  // the received one, octet for octet. To change a saved header of a loaded message, use
  // SetHeader.
  m.Recipients = {{"", "account@example.net"}};
  m.CcList.clear();
  m.BccList.clear();
  EXPECT_EQ(m.SaveToString(), raw);
}

// A multipart nested `levels` deep, a text part at the bottom.
std::string Nested(int levels) {
  // Boundaries are numbered from b0 on the outside, so the innermost of `levels` multiparts has
  // the boundary "b" followed by levels - 1. The first one here has to match the delimiters of the
  // outermost body.
  return "Content-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n" +
         qnf::test::NestedMultipartBody(levels, "Content-Type: text/plain\r\n\r\ndeep text");
}

// The lines of every part, raw or decoded, in order.
std::vector<std::vector<std::string>> PartBodies(const MailMessage &m) {
  std::vector<std::vector<std::string>> bodies;
  for (const MessagePart &part : m.MessageParts) bodies.push_back(part.Body);
  return bodies;
}

// Compares whole lines, so "part 1" is not found in "part 10".
bool HoldsLine(const MessagePart &part, const std::string &line) {
  for (const std::string &l : part.Body)
    if (l == line) return true;
  return false;
}

TEST(MailMessageLimits, NestingDeeperThanTheLimitStaysAsRawText) {
  const int limit = MailMessage::kMaxNestingDepth;
  // Up to and including the limit the text at the bottom is the only part: the multiparts around
  // it add no entries of their own.
  for (int levels : {1, 2, limit - 1, limit}) {
    const MailMessage m = Loaded(Nested(levels));
    ASSERT_EQ(m.MessageParts.size(), 1u) << levels;
    EXPECT_EQ(m.MessageParts[0].ContentType, "text/plain") << levels;
    EXPECT_EQ(m.MessageParts[0].Body, std::vector<std::string>{"deep text"}) << levels;
  }
  // One level too deep: that multipart's body, undecoded, as one text part.
  const std::string last = "b" + std::to_string(limit);
  // With limit + 1 levels the innermost boundary is "b" followed by the limit, and that multipart
  // is the one left unread. Its delimiters and part header therefore show up as text lines, and
  // the empty ContentType marks the part as raw.
  const MailMessage over = Loaded(Nested(limit + 1));
  ASSERT_EQ(over.MessageParts.size(), 1u);
  EXPECT_EQ(over.MessageParts[0].PartKind, MessagePart::Kind::Text);
  EXPECT_EQ(over.MessageParts[0].ContentType, "");
  EXPECT_EQ(over.MessageParts[0].Body,
            (std::vector<std::string>{"--" + last, "Content-Type: text/plain", "", "deep text", "--" + last + "--"}));
  // However deep the nesting goes beyond the limit, the result is still one part, and the text at
  // the bottom is kept inside it.
  for (int levels : {limit + 2, 5000}) {
    const MailMessage m = Loaded(Nested(levels));
    ASSERT_EQ(m.MessageParts.size(), 1u) << levels;
    EXPECT_TRUE(HoldsLine(m.MessageParts[0], "deep text")) << levels;
    EXPECT_TRUE(m.Body.empty()) << levels;
  }
}

// A multipart of `count` text parts "part 0", "part 1", ... with boundary `b`.
std::string ManyParts(const std::string &b, std::size_t count, const std::string &tail = "") {
  // Parts are numbered from 0, so the first part beyond a limit of n carries the text "part n".
  std::string body;
  for (std::size_t i = 0; i < count; ++i) body += "--" + b + "\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(i) + "\r\n";
  return body + tail + "--" + b + "--\r\n";
}

TEST(MailMessageLimits, PartsBeyondTheLimitStayAsRawText) {
  const std::string head = "Content-Type: multipart/mixed; boundary=p\r\n\r\n";
  const std::size_t limit = MailMessage::kMaxParts;

  // Exactly at the limit: every part read by its header, nothing raw.
  const MailMessage full = Loaded(head + ManyParts("p", limit));
  ASSERT_EQ(full.MessageParts.size(), limit);
  EXPECT_EQ(full.MessageParts.back().ContentType, "text/plain");

  // Past it: the rest of the body, from the first part over the limit, as one raw text part.
  const MailMessage m = Loaded(head + ManyParts("p", limit + 500));
  // The extra entry is the raw rest, so a list can be longer than kMaxParts.
  ASSERT_EQ(m.MessageParts.size(), limit + 1);
  EXPECT_EQ(m.MessageParts.front().Body, std::vector<std::string>{"part 0"});
  EXPECT_EQ(m.MessageParts[limit - 1].Body, std::vector<std::string>{"part " + std::to_string(limit - 1)});
  const MessagePart &rest = m.MessageParts.back();
  EXPECT_EQ(rest.PartKind, MessagePart::Kind::Text);
  EXPECT_EQ(rest.ContentType, "");
  // Guards the fixed indexes below. The delimiter of the first part over the limit has already
  // been read, so the rest starts at that part's header, then its empty line, then its text.
  ASSERT_GE(rest.Body.size(), 3u);
  EXPECT_EQ(rest.Body[0], "Content-Type: text/plain");
  EXPECT_EQ(rest.Body[2], "part " + std::to_string(limit));
  EXPECT_TRUE(HoldsLine(rest, "part " + std::to_string(limit + 499)));
  // The closing delimiter is kept as text as well, since nothing in the rest is split any more.
  EXPECT_EQ(rest.Body.back(), "--p--");

  // Filled inside a nested multipart: the rest of each open level, each once.
  const MailMessage nested = Loaded(head + "--p\r\nContent-Type: multipart/mixed; boundary=q\r\n\r\n" +
                                    ManyParts("q", limit + 1) + "--p\r\n\r\nouter tail\r\n--p--\r\n");
  ASSERT_EQ(nested.MessageParts.size(), limit + 2);
  EXPECT_TRUE(HoldsLine(nested.MessageParts[limit], "part " + std::to_string(limit)));
  EXPECT_FALSE(HoldsLine(nested.MessageParts[limit], "outer tail"));
  EXPECT_TRUE(HoldsLine(nested.MessageParts[limit + 1], "outer tail"));
  EXPECT_FALSE(HoldsLine(nested.MessageParts[limit + 1], "part " + std::to_string(limit)));
}

TEST(MailMessageLimits, HeaderLinesBeyondTheLimitAreDroppedAndTheBodyStillReads) {
  std::string raw = "Subject: first\r\n";
  // With the Subject line this goes 101 lines past the limit, so X-Late and the line of 1048576
  // h's after it both fall outside.
  for (std::size_t i = 0; i < MailMessage::kMaxHeaderLines + 100; ++i) raw += "X-Filler: " + std::to_string(i) + "\r\n";
  raw += "X-Late: beyond the limit\r\n";
  raw += "X-Long: " + std::string(1 << 20, 'h') + "\r\n";
  raw += "\r\nthe body\r\n";
  const MailMessage m = Loaded(raw);
  EXPECT_EQ(m.Headers.size(), MailMessage::kMaxHeaderLines);
  EXPECT_EQ(m.Subject, "first");
  // A dropped line reads just like a field that was never there.
  EXPECT_EQ(m.HeaderValue("X-Late"), "");
  // The reader has to go on to the empty line after it stops storing; ending the header at the
  // limit would turn the remaining header lines into body text.
  EXPECT_EQ(m.Body, std::vector<std::string>{"the body"});
  EXPECT_EQ(m.RawBody(), "the body\r\n");
}

TEST(MailMessageParts, BoundariesAndPartHeadersAreReadStrictly) {
  // A delimiter may have blanks after it, as in "--sep   ", but neither a blank before it nor
  // other text after it. Lines that break this rule belong to the part they stand in.
  const MailMessage m = Loaded(
      "Content-Type: multipart/mixed; boundary=\"sep\"\r\n"
      "\r\n"
      "--sep\r\n"
      "\r\n"
      "no header: plain text by default\r\n"
      "--sepnot a delimiter\r\n"
      " --sep indented, not a delimiter\r\n"
      "--sep   \r\n"
      "part without blank line\r\n"
      "--sep\r\n"
      "Content-Type: text/html\r\n"
      "Content-Transfer-Encoding: BASE64\r\n"
      "\r\n"
      "PGI+\r\n"
      "aGk8L2I+\r\n"
      "--sep\r\n"
      "Content-Type: text/plain; charset=\"x\"\r\n"
      "Content-Disposition: inline; filename=\"=?utf-8?Q?r=C3=A9sum=C3=A9?=.txt\"\r\n"
      "\r\n"
      "inline text with a file name\r\n"
      "--sep\r\n"
      "Content-Type: multipart/related\r\n"
      "\r\n"
      "a multipart without boundary is one part\r\n"
      "--sep\r\n"
      "Content-Type: image/png;\r\n"
      " name*0=\"long\";\r\n"
      " name*1=\"name.png\"\r\n"
      "\r\n"
      "binary\r\n"
      "--sep--\r\n"
      "--sep\r\n"
      "after the close: epilogue\r\n");
  using Kind = MessagePart::Kind;
  // The delimiter after "--sep--" starts no seventh part, because everything after the close is
  // epilogue.
  ASSERT_EQ(m.MessageParts.size(), 6u);
  EXPECT_EQ(m.MessageParts[0].PartKind, Kind::Text);
  EXPECT_EQ(m.MessageParts[0].ContentType, "");
  EXPECT_EQ(m.MessageParts[0].Body, (std::vector<std::string>{"no header: plain text by default", "--sepnot a delimiter",
                                                               " --sep indented, not a delimiter"}));
  EXPECT_EQ(m.MessageParts[1].PartKind, Kind::Text);
  // The first line after the delimiter is not a header field, so the part has no header and that
  // line is already its text.
  EXPECT_EQ(m.MessageParts[1].Body, std::vector<std::string>{"part without blank line"});
  // The encoding name counts in any letter case, and the two base64 lines are decoded as one run,
  // "<b>" followed by "hi</b>".
  EXPECT_EQ(m.MessageParts[2].Body, std::vector<std::string>{"<b>hi</b>"});
  // A file name alone does not make an attachment: a text part with an inline disposition stays
  // text and keeps its name.
  EXPECT_EQ(m.MessageParts[3].PartKind, Kind::Text);
  EXPECT_EQ(m.MessageParts[3].CharSet, "x");
  EXPECT_EQ(m.MessageParts[3].FileName, "r\xc3\xa9sum\xc3\xa9.txt");
  // Without a boundary the part cannot be split, and as it is not a text type it is listed as an
  // attachment.
  EXPECT_EQ(m.MessageParts[4].PartKind, Kind::Attachment);
  EXPECT_EQ(m.MessageParts[4].ContentType, "multipart/related");
  EXPECT_EQ(m.MessageParts[5].PartKind, Kind::Attachment);
  // The name comes in numbered pieces, joined in order: "long" and "name.png".
  EXPECT_EQ(m.MessageParts[5].FileName, "longname.png");
  // The part did have a line of content, but an attachment is listed without its body.
  EXPECT_TRUE(m.MessageParts[5].Body.empty());
}

TEST(MailMessageParts, MultipartBodyIsThePreambleOrTheWholeBody) {
  using Lines = std::vector<std::string>;
  // The quoted-printable header of the multipart itself is not applied to the preamble or to its
  // parts, so "a=3Db" and "part=3D" stay as written. A longer line such as "--zzz" is no delimiter
  // for the boundary zz. When no delimiter is found at the top level, the text goes to Body and
  // the part list stays empty; in a nested multipart it becomes a part.
  const struct {
    const char *raw;
    Lines body;
    std::vector<Lines> parts;
  } rows[] = {
      // The preamble, undecoded, is the body; the parts follow it.
      {"Content-Type: multipart/mixed; boundary=zz\r\n\r\nThis message is in MIME format\r\n\r\n"
       "--zz\r\n\r\npart\r\n--zz--\r\nepilogue\r\n",
       {"This message is in MIME format", ""},
       {{"part"}}},
      {"Content-Type: multipart/mixed; boundary=zz\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "a=3Db\n--zz\n\npart=3D\n--zz--\n",
       {"a=3Db"},
       {{"part=3D"}}},
      // No boundary parameter: the body is read as one part.
      {"Content-Type: multipart/mixed\r\n\r\n--x\r\ntext\r\n", {"--x", "text"}, {}},
      // A boundary that never appears on a line of its own: the whole body.
      {"Content-Type: multipart/mixed; boundary=zz\r\n\r\npreamble only\r\n", {"preamble only"}, {}},
      {"Content-Type: multipart/mixed; boundary=zz\r\n\r\n--zzz\r\n\r\ntext --zz\r\n", {"--zzz", "", "text --zz"}, {}},
      // No closing delimiter: the last part runs to the end.
      {"Content-Type: multipart/mixed; boundary=zz\r\n\r\n--zz\r\n\r\nunclosed", {}, {{"unclosed"}}},
      // An empty multipart.
      {"Content-Type: multipart/mixed; boundary=zz\r\n\r\n--zz--\r\n", {}, {}},
      // A nested multipart whose boundary never appears: its body as raw text.
      {"Content-Type: multipart/mixed; boundary=zz\r\n\r\n--zz\r\n"
       "Content-Type: multipart/alternative; boundary=yy\r\n\r\n--y\r\nhidden text\r\n--zz--\r\n",
       {},
       {{"--y", "hidden text"}}},
  };
  for (const auto &row : rows) {
    const MailMessage m = Loaded(row.raw);
    EXPECT_EQ(m.Body, row.body) << row.raw;
    EXPECT_EQ(PartBodies(m), row.parts) << row.raw;
    // This includes the nested multipart that could not be split: its raw text is listed as text,
    // so it can still be read.
    for (const MessagePart &part : m.MessageParts) EXPECT_EQ(part.PartKind, MessagePart::Kind::Text) << row.raw;
  }
}

TEST(MailMessageParts, DigestPartsDefaultToMessages) {
  // In the first part an empty line follows the delimiter at once, so the part has no header, and
  // the From line belongs to the inner message.
  const MailMessage m = Loaded(
      "Content-Type: multipart/digest; boundary=d\r\n\r\n"
      "--d\r\n\r\nFrom: a@example.org\r\n\r\ninner\r\n"
      "--d\r\nContent-Type: text/plain\r\n\r\nexplicit text\r\n"
      "--d--\r\n");
  ASSERT_EQ(m.MessageParts.size(), 2u);
  // Inside a digest, a part without a Content-Type is a message instead of plain text, and
  // messages are listed as attachments. A type given in the part itself overrides this, as the
  // second part shows.
  EXPECT_EQ(m.MessageParts[0].PartKind, MessagePart::Kind::Attachment);
  EXPECT_EQ(m.MessageParts[1].PartKind, MessagePart::Kind::Text);
}

}  // namespace
}  // namespace qnf
