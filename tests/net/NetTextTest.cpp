// The small text rules under the clients: strict numbers, one-line error
// texts, passwords kept out of errors, and how a LOGIN argument is sent.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/DecimalText.h"
#include "platform/net/Imap4Client.h"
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
    std::int64_t value = -42;
    EXPECT_EQ(ParseDecimal(c.text, value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : -42);
  }
}

TEST(NetError, TextIsOneBoundedLine) {
  EXPECT_STREQ(NetError("a\r\nb").what(), "a b");
  EXPECT_STREQ(NetError("a\nb\rc").what(), "a b c");
  EXPECT_STREQ(NetError("a\r\n\r\nb").what(), "a  b");
  const std::string huge(1000000, 'x');
  const std::string text = NetError(huge).what();
  EXPECT_EQ(text.size(), NetError::kMaxTextLength + 3);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
}

TEST(ServerText, PasswordsAreMaskedInServerText) {
  EXPECT_EQ(WithoutSecret("-ERR wrong: hunter2 hunter2", "hunter2"), "-ERR wrong: *** ***");
  EXPECT_EQ(WithoutSecret("-ERR wrong", "hunter2"), "-ERR wrong");
  EXPECT_EQ(WithoutSecret("-ERR no", ""), "-ERR no");
  EXPECT_EQ(WithoutSecret("-ERR no", "no"), "-ERR no");  // too short to mask
}

TEST(Imap4Client, LoginArgumentsTakeTheSimplestSafeForm) {
  using Form = Imap4Client::StringForm;
  struct Case {
    std::string text;
    Form form;
    std::string quoted;  // for Quoted
  };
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
    if (c.form == Form::Quoted) {
      EXPECT_EQ(Imap4Client::Quoted(c.text), c.quoted);
    }
  }
}

}  // namespace
}  // namespace qnf
