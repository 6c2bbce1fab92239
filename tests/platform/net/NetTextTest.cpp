// The small text rules under the clients: strict numbers, one-line error
// texts, passwords kept out of errors in every form, and how a LOGIN
// argument is sent.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/DecimalText.h"
#include "platform/net/Imap4Client.h"
#include "platform/net/LongLineError.h"
#include "platform/net/NetError.h"
#include "platform/net/ServerText.h"

namespace qnf {
namespace {

TEST(DecimalText, AcceptsPlainDigitsOnly) {
  struct Case {
    const char *text;
    bool ok;
    std::int64_t value;
  };
  // The largest signed 64-bit value must parse and the next number up must fail, so overflow is
  // reported and not wrapped. Leading zeros are accepted and don't switch to octal: 00110 gives
  // 110.
  const std::vector<Case> cases = {
      {"0", true, 0},
      {"110", true, 110},
      {"00110", true, 110},
      {"9223372036854775807", true, 9223372036854775807LL},
      {"9223372036854775808", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"5x", false, 0},
      {"x5", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"+5", false, 0},
      {"-5", false, 0},
      {"0x10", false, 0},
      {"1.5", false, 0},
      {"\xd9\xa3", false, 0},  // a non-ASCII digit
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects -42, so finding it again after a failed parse proves that the output argument
    // was left untouched.
    std::int64_t value = -42;
    EXPECT_EQ(ParseDecimal(c.text, value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : -42);
  }
}

TEST(NetError, TextIsOneBoundedLine) {
  // A CR LF pair becomes a single blank, as does a lone CR or LF; two pairs in a row therefore
  // leave two blanks.
  EXPECT_STREQ(NetError("a\r\nb").what(), "a b");
  EXPECT_STREQ(NetError("a\nb\rc").what(), "a b c");
  EXPECT_STREQ(NetError("a\r\n\r\nb").what(), "a  b");
  const std::string huge(1000000, 'x');
  // The text is copied into a string because the temporary NetError, which owns what what() points
  // to, is gone at the end of this statement.
  const std::string text = NetError(huge).what();
  EXPECT_EQ(text.size(), NetError::kMaxTextLength + 3);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
  // A text cut once is not cut again, also when it has become shorter.
  EXPECT_EQ(NetError(text).what(), text);
  // Dropping five octets and adding three dots gives kMaxTextLength + 1 octets: still over the
  // limit, yet kept whole because it already ends in the dots.
  const std::string shorter = text.substr(0, text.size() - 5) + "...";
  EXPECT_EQ(NetError(shorter).what(), shorter);
}

TEST(ServerText, EveryFormOfTheSecretIsMasked) {
  // Four octets short of the limit, so that filler plus "hunt" ends just where NetError would cut
  // and append its dots.
  const std::string filler(NetError::kMaxTextLength - 4, 'f');
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> forms;
    std::string masked;
  };
  // Forms may come in any order: masking "abc" before "abcdef" would leave "***def". A secret with
  // a line break must also match with a blank in its place, since NetError flattens breaks, and a
  // single line of it is masked at either end of the text. Before the closing dots, the longest
  // tail that begins a form is dropped without stars: "hunt..." becomes "...", while "hunh..."
  // loses only its last h. Without the dots, "hunt" stays.
  const std::vector<Case> cases = {
      {"every occurrence", "-ERR wrong: hunter2 hunter2", {"hunter2"}, "-ERR wrong: *** ***"},
      {"absent", "-ERR wrong", {"hunter2"}, "-ERR wrong"},
      {"empty", "-ERR no", {""}, "-ERR no"},
      {"three octets", "NO bad password abc", {"abc"}, "NO bad password ***"},
      {"one octet", "NO x: x", {"x"}, "NO ***: ***"},
      {"the longer form first", "NO said abcdef", {"abc", "abcdef"}, "NO said ***"},
      {"quoted and escaped",
       "* BAD A1 LOGIN alice \"p\\\"w\"",
       {"p\"w", "p\\\"w"},
       "* BAD A1 LOGIN alice \"***\""},
      {"8-bit octets", "NO caf\xe9!", {"caf\xe9"}, "NO ***!"},
      {"line breaks made blanks", "NO ab cd.", {"ab\r\ncd"}, "NO ***."},
      {"one line of it at the end", "NO {6} ab", {"ab\r\ncd"}, "NO {6} ***"},
      {"one line of it at the start", "cd unknown", {"ab\r\ncd"}, "*** unknown"},
      {"cut inside the secret", filler + "hunt...", {"hunter2"}, filler + "..."},
      {"cut after its first octet", filler + "hunh...", {"hunter2"}, filler + "hun..."},
      {"cut inside the Base64 form",
       filler + "aHVu...",
       {"hunter2", "aHVudGVyMg=="},
       filler + "..."},
      {"cut after a whole one", filler + "hunter2...", {"hunter2"}, filler + "***..."},
      {"no cut, no prefix masked", "NO hunt", {"hunter2"}, "NO hunt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithoutSecrets(c.text, c.forms), c.masked);
  }
  EXPECT_EQ(WithoutSecret("-ERR wrong: hunter2", "hunter2"), "-ERR wrong: ***");
}

// The text of a NetError is cut at its length limit: a secret that the cut
// splits in two leaves no part of it visible.
TEST(ServerText, ASecretSplitByTheCutOfANetErrorLeavesNoPart) {
  const std::string secret = "correct horse";
  // The cut moves from just behind the secret, which then survives whole and must be masked, to
  // just before it, where none of it is left.
  for (std::size_t before = NetError::kMaxTextLength - secret.size();
       before <= NetError::kMaxTextLength; ++before) {
    SCOPED_TRACE(before);
    const std::string text = NetError(std::string(before, 'f') + secret + " tail").what();
    const std::string masked = WithoutSecret(text, secret);
    // Even the one-letter prefix "c" can be searched for, because the filler, the stars and the
    // dots don't contain that letter.
    for (std::size_t k = 1; k <= secret.size(); ++k)
      EXPECT_EQ(masked.find(secret.substr(0, k)), std::string::npos) << masked;
  }
}

TEST(ServerText, MaskingSecretsPassesResultsAndMasksEveryNetError) {
  const std::vector<std::string> forms = {"pw1"};
  EXPECT_EQ(MaskingSecrets(forms, [] { return 42; }), 42);
  try {
    // The handler below catches by reference to NetError, so this more specific error must still
    // arrive as one, with its own message intact and no "pw1" in it.
    MaskingSecrets(forms, [] { throw LongLineError("pw1", "tail", 2000000); });
    ADD_FAILURE() << "nothing thrown";
  } catch (const NetError &e) {
    EXPECT_STREQ(e.what(), "The server sent a line longer than 1022976 octets.");
  }
  try {
    MaskingSecrets(forms, [] { throw NetError("NO pw1 is wrong"); });
    ADD_FAILURE() << "nothing thrown";
  } catch (const NetError &e) {
    EXPECT_STREQ(e.what(), "NO *** is wrong");
  }
}

TEST(Imap4Client, LoginArgumentsTakeTheSimplestSafeForm) {
  using Form = Imap4Client::StringForm;
  struct Case {
    std::string text;
    Form form;
    std::string quoted;  // for Quoted
  };
  // An IMAP quoted string can't carry CR, LF, NUL or 8-bit octets, so those need a literal;
  // blanks, specials and the empty string only need quotes. The NUL row passes its length
  // explicitly, as the constructor would otherwise stop at "nul" and test a plain atom.
  const std::vector<Case> cases = {
      {"alice", Form::Atom, ""},
      {"alice@example.com", Form::Atom, ""},
      {"", Form::Quoted, "\"\""},
      {"pass word", Form::Quoted, "\"pass word\""},
      {"a\"b", Form::Quoted, "\"a\\\"b\""},
      {"a\\b", Form::Quoted, "\"a\\\\b\""},
      {"p w\"x\\y", Form::Quoted, "\"p w\\\"x\\\\y\""},
      {"a(b)", Form::Quoted, "\"a(b)\""},
      {"a{3}", Form::Quoted, "\"a{3}\""},
      {"50%*", Form::Quoted, "\"50%*\""},
      {"a]b", Form::Quoted, "\"a]b\""},
      {"tab\there", Form::Quoted, "\"tab\there\""},
      {"line\r\nbreak", Form::Literal, ""},
      {std::string("nul\0x", 5), Form::Literal, ""},
      {"caf\xe9", Form::Literal, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Imap4Client::FormOf(c.text), c.form);
    // Quoted() is checked just for the rows that use it; there a backslash goes before each quote
    // and backslash, so a"b is sent as "a\"b".
    if (c.form == Form::Quoted) {
      EXPECT_EQ(Imap4Client::Quoted(c.text), c.quoted);
    }
  }
}

}  // namespace
}  // namespace qnf
