/*
 * Checks the two plain texts made from a message: BodyText, which joins the body lines with those
 * of the text parts, and ToText, which writes the recipients on one line. Some tests fill the
 * MailMessage fields by hand, which fixes the input exactly. The others go through LoadMessage, so
 * their results depend on the header and MIME parsing as well.
 */
#include "engine/MessageText.h"

#include <gtest/gtest.h>

namespace qnf {
namespace {

TEST(MessageText, BodyTextJoinsBodyAndTextParts) {
  MailMessage message;
  EXPECT_EQ(BodyText(message), "");
  message.Body = {"one", "", "two"};
  EXPECT_EQ(BodyText(message), "one\r\n\r\ntwo\r\n");
  MessagePart text;
  text.PartKind = MessagePart::Kind::Text;
  text.Body = {"<p>part</p>"};
  // PartKind keeps its default here, which BodyText must not take for text, so these lines stay
  // out of the result.
  MessagePart attachment;
  attachment.Body = {"not searched"};
  MessagePart emptyText;
  emptyText.PartKind = MessagePart::Kind::Text;
  message.MessageParts = {text, attachment, emptyText};
  // A text part adds "\n" and then its lines, each ended by "\r\n". The part without lines still
  // adds its "\n", which is the one at the very end.
  EXPECT_EQ(BodyText(message), "one\r\n\r\ntwo\r\n\n<p>part</p>\r\n\n");
  message.Body.clear();
  EXPECT_EQ(BodyText(message), "\n<p>part</p>\r\n\n");
}

struct ToCase {
  std::vector<MailAddress> Recipients;
  std::string Expected;
};

TEST(MessageText, ToTextWritesEachRecipientInItsDisplayForm) {
  // A name is dropped when it is the address in capitals, but kept when it equals the address
  // exactly or differs in mixed case. An address with a blank or two dots in a row gets angle
  // brackets even without a name.
  const ToCase cases[] = {
      {{}, ""},
      {{{"", "bob@home.test"}}, "bob@home.test"},
      {{{"Bob Jones", "bob@home.test"}}, "Bob Jones <bob@home.test>"},
      {{{"BOB@HOME.TEST", "bob@home.test"}}, "bob@home.test"},
      {{{"bob@home.test", "bob@home.test"}}, "bob@home.test <bob@home.test>"},
      {{{"Bob@Home.Test", "bob@home.test"}}, "Bob@Home.Test <bob@home.test>"},
      {{{"", "bob@home.test"}, {"", "ann@home.test"}}, "bob@home.test, ann@home.test"},
      {{{"", "bob smith@home.test"}}, "<bob smith@home.test>"},
      {{{"", "bob..x@home.test"}}, "<bob..x@home.test>"},
      {{{"", "o'neil+tag@home.test"}}, "o'neil+tag@home.test"},
  };
  for (const auto &c : cases) {
    MailMessage message;
    message.Recipients = c.Recipients;
    EXPECT_EQ(ToText(message), c.Expected);
  }
}

TEST(MessageText, ToTextOfReceivedRecipients) {
  const struct {
    const char *To;
    const char *Expected;
  } cases[] = {
      {"<Undisclosed Recipients@example.com>", "<Undisclosed Recipients@example.com>"},
      {"< bob@home.test >", "bob@home.test"},
      {"Bob Jones <bob@home.test>", "Bob Jones <bob@home.test>"},
      // A name with an empty address is a recipient of its own.
      {"Brokers<>", "Brokers <>"},
      {"Brokers <>, bob@home.test", "Brokers <>, bob@home.test"},
      {"\"\" <>", ""},
      // A colon before an angle address belongs to the name; groups give no recipients.
      {"Weekly: News <news@home.test>", "Weekly: News <news@home.test>"},
      {"Team: ann@home.test, Bob <bob@home.test>;, carl@home.test", "carl@home.test"},
      {"Team: Bob <bob@home.test>;", ""},
      {"undisclosed-recipients:;", ""},
  };
  for (const auto &c : cases) {
    MailMessage message;
    // The second "\r\n" is the empty line that ends the headers.
    message.LoadMessage(std::string("To: ") + c.To + "\r\n\r\n");
    EXPECT_EQ(ToText(message), c.Expected) << c.To;
  }
}

TEST(MessageText, BodyTextOfAMultipartStartsWithItsPreamble) {
  MailMessage message;
  message.LoadMessage(
      "Content-Type: multipart/alternative; boundary=b\r\n\r\n"
      "This message is in MIME format\r\n--b\r\nContent-Type: text/plain\r\n\r\nHello\r\n--b--\r\n");
  // The preamble is the message's own body, so it comes first; the lone "\n" starts the text part.
  EXPECT_EQ(BodyText(message), "This message is in MIME format\r\n\nHello\r\n");
}

}  // namespace
}  // namespace qnf
