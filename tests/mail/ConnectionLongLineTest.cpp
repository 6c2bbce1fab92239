// A message with a line far over the line limit, in a real Dovecot, between
// two ordinary ones: POP3, which sends the message line by line, fails that
// message alone and goes on; IMAP4, which sends it as a counted literal,
// fetches it whole.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "platform/message/MailMessage.h"
#include "platform/net/TcpSocket.h"

namespace qnf::test {
namespace {

class LongLineWithDovecot : public ::testing::TestWithParam<Protocol> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start({{kUser, kPassword}}, &error)) << error;
    for (const std::string &message : messages_) server_.AddMessage(kUser, message);
    account_ = std::make_unique<AccountElement>(
        server_.Host(),
        std::to_string(GetParam() == Protocol::Pop3 ? server_.Pop3Port() : server_.Imap4Port()),
        kUser, kPassword);
  }

  const std::vector<std::string> messages_ = {
      "Subject: one\r\n\r\nfirst\r\n",
      "Subject: long\r\n\r\n" + std::string(2 * TcpSocket::kMaxLineLength, 'L') + "\r\nend\r\n",
      "Subject: three\r\n\r\nthird\r\n"};
  DovecotServer server_;
  std::unique_ptr<AccountElement> account_;
};

TEST_P(LongLineWithDovecot, OnlyTheMessageWithTheLongLineIsLost) {
  auto connection = MakeConnection(GetParam(), *account_);
  ASSERT_TRUE(connection->Connect()) << connection->LastError;
  ASSERT_EQ(connection->MessageCount(), 3) << connection->LastError;
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    SCOPED_TRACE(i + 1);
    connection->Next();
    MailMessage message;
    ASSERT_TRUE(connection->RetrieveHeader(message)) << connection->LastError;
    message.Clear();
    const bool fetched = connection->Retrieve(message);
    if (i == 1 && GetParam() == Protocol::Pop3) {
      EXPECT_FALSE(fetched);
      EXPECT_EQ(connection->LastError,
                "Message 2 has a line longer than 1022976 octets; it was not fetched.");
    } else {
      ASSERT_TRUE(fetched) << connection->LastError;
      EXPECT_TRUE(message.SaveToString() == messages_[i]) << "the message differs";
    }
  }
  connection->Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Protocols, LongLineWithDovecot,
                         ::testing::Values(Protocol::Pop3, Protocol::Imap4),
                         [](const ::testing::TestParamInfo<Protocol> &info) {
                           return ProtocolName(info.param);
                         });

}  // namespace
}  // namespace qnf::test
