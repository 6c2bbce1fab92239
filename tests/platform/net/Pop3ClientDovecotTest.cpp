// The POP3 client's end of a session against a real Dovecot: a deletion is
// committed by the QUIT whose +OK the client reads, and by nothing less.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/Pop3Client.h"
#include "support/DovecotServer.h"

namespace qnf::test {
namespace {

class Pop3WithDovecot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start({{"alice", "pw of alice"}}, &error)) << error;
    first_ = server_.AddMessage("alice", "Subject: one\r\n\r\nfirst\r\n");
    second_ = server_.AddMessage("alice", "Subject: two\r\n\r\nsecond\r\n");
    client_.Host = server_.Host();
    client_.Port = server_.Pop3Port();
    client_.Username = "alice";
    client_.Password = "pw of alice";
  }

  std::vector<std::string> Left() const {
    std::vector<std::string> bases;
    for (const MaildirFile &file : server_.ListMessages("alice")) bases.push_back(file.Base);
    return bases;
  }

  DovecotServer server_;
  Pop3Client client_;
  std::string first_, second_;
};

TEST_F(Pop3WithDovecot, QuitAndConfirmIsTrueAndTheDeletionIsCommitted) {
  client_.Connect();
  ASSERT_EQ(client_.MessageCount(), 2);
  client_.Delete(1);
  EXPECT_TRUE(client_.QuitAndConfirm());
  EXPECT_FALSE(client_.Connected());
  EXPECT_EQ(Left(), std::vector<std::string>{second_});
}

// The contrast that makes the confirmation worth having: a session closed
// without QUIT commits nothing.
TEST_F(Pop3WithDovecot, ASessionClosedWithoutQuitCommitsNoDeletion) {
  client_.Connect();
  client_.Delete(1);
  client_.Close();
  Pop3Client again;
  again.Host = client_.Host;
  again.Port = client_.Port;
  again.Username = client_.Username;
  again.Password = client_.Password;
  again.Connect();
  EXPECT_EQ(again.MessageCount(), 2);
  EXPECT_TRUE(again.QuitAndConfirm());
  EXPECT_EQ(Left(), (std::vector<std::string>{first_, second_}));
}

}  // namespace
}  // namespace qnf::test
