// POPConnection and IMAPConnection against a real Dovecot on loopback. The
// results are checked where a user would see them: the message files in the
// Maildir and their flags.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "mail/IMAPConnection.h"
#include "mail/POPConnection.h"
#include "platform/message/MailMessage.h"
#include "platform/net/NetError.h"
#include "support/ScriptedServer.h"
#include "support/TempDir.h"

namespace qnf::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

void ExpectOneLineWithout(const std::string &text, const std::string &secret) {
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

class ConnectionWithDovecot : public ::testing::TestWithParam<Protocol> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start({{kUser, kPassword}}, &error)) << error;
  }
  std::string Port() const {
    return std::to_string(GetParam() == Protocol::Pop3 ? server_.Pop3Port()
                                                       : server_.Imap4Port());
  }
  std::unique_ptr<MailConnection> Connection(const std::string &password = kPassword) {
    accounts_.push_back(std::make_unique<AccountElement>(server_.Host(), Port(), kUser, password));
    return MakeConnection(GetParam(), *accounts_.back());
  }
  std::vector<std::string> AddSamples() {
    std::vector<std::string> bases;
    for (const SampleMessage &m : SampleMessages())
      bases.push_back(server_.AddMessage(kUser, m.Octets));
    return bases;
  }

  DovecotServer server_;
  std::vector<std::unique_ptr<AccountElement>> accounts_;
};

TEST_P(ConnectionWithDovecot, ReadsEveryMessageAsTheServerHoldsIt) {
  AddSamples();
  const std::vector<SampleMessage> &samples = SampleMessages();
  auto connection = Connection();
  ASSERT_TRUE(connection->Connect()) << connection->LastError;
  ASSERT_EQ(connection->MessageCount(), static_cast<std::int32_t>(samples.size()))
      << connection->LastError;
  for (const SampleMessage &sample : samples) {
    SCOPED_TRACE(sample.Name);
    MailMessage message;
    connection->Next();
    ASSERT_TRUE(connection->RetrieveHeader(message)) << connection->LastError;
    EXPECT_EQ(message.MsgId, sample.MessageId);
    EXPECT_EQ(message.HeaderValue("Subject"), sample.Subject);
    EXPECT_EQ(message.HeaderValue("From"), "Sender <sender@example.org>");
    EXPECT_TRUE(message.RawBody().empty());
    EXPECT_EQ(connection->MessageSize(), static_cast<std::int64_t>(sample.Octets.size()));
    message.Clear();
    ASSERT_TRUE(connection->Retrieve(message)) << connection->LastError;
    EXPECT_EQ(message.MsgId, sample.MessageId);
    EXPECT_TRUE(message.SaveToString() == sample.Octets) << "the message differs";
  }
  EXPECT_EQ(connection->LastError, "");
  connection->Disconnect();
}

TEST_P(ConnectionWithDovecot, EmptyMailboxCountsZero) {
  auto connection = Connection();
  ASSERT_TRUE(connection->Connect()) << connection->LastError;
  EXPECT_EQ(connection->MessageCount(), 0);
}

TEST_P(ConnectionWithDovecot, DeleteRemovesOrFlagsOnlyTheCurrentMessage) {
  const std::vector<std::string> bases = AddSamples();
  const std::vector<SampleMessage> &samples = SampleMessages();
  auto connection = Connection();
  ASSERT_TRUE(connection->Connect()) << connection->LastError;
  ASSERT_EQ(connection->MessageCount(), static_cast<std::int32_t>(samples.size()));
  connection->Next();
  connection->Next();
  EXPECT_TRUE(connection->Delete());
  // The later messages keep their numbers until the session ends.
  connection->Next();
  MailMessage message;
  ASSERT_TRUE(connection->RetrieveHeader(message)) << connection->LastError;
  EXPECT_EQ(message.MsgId, samples[2].MessageId);
  // The copy is on the disk: a POP3 goodbye may commit the deletion.
  connection->AllowCommit();
  connection->Disconnect();

  if (GetParam() == Protocol::Pop3) {
    // Committed by the QUIT of Disconnect: the file goes, the others stay.
    EXPECT_TRUE(WaitUntil([&] { return server_.FindMessage(kUser, bases[1]).Path.empty(); }));
    EXPECT_EQ(server_.ListMessages(kUser).size(), samples.size() - 1);
  } else {
    // Flagged only: never expunged.
    EXPECT_TRUE(server_.FindMessage(kUser, bases[1]).HasFlag('T'));
    EXPECT_EQ(server_.ListMessages(kUser).size(), samples.size());
  }
  for (std::size_t i = 0; i < bases.size(); ++i) {
    if (i == 1) continue;
    EXPECT_FALSE(server_.FindMessage(kUser, bases[i]).HasFlag('T')) << i;
  }

  auto again = Connection();
  ASSERT_TRUE(again->Connect()) << again->LastError;
  const std::int32_t count = again->MessageCount();
  EXPECT_EQ(count,
            static_cast<std::int32_t>(samples.size() - (GetParam() == Protocol::Pop3 ? 1 : 0)));
  // The next session's headers tell the flagged message (IMAP4 only; a
  // POP3 deletion never outlives its session).
  for (std::int32_t k = 1; k <= count; ++k) {
    again->Next();
    ASSERT_TRUE(again->RetrieveHeader(message)) << again->LastError;
    EXPECT_EQ(again->MarkedDeleted(), GetParam() == Protocol::Imap4 && k == 2) << k;
  }
}

TEST_P(ConnectionWithDovecot, DestroyingAConnectedConnectionEndsTheSession) {
  const std::string base = server_.AddMessage(kUser, SampleMessages()[0].Octets);
  {
    auto connection = Connection();
    ASSERT_TRUE(connection->Connect()) << connection->LastError;
    ASSERT_EQ(connection->MessageCount(), 1);
    connection->Next();
    EXPECT_TRUE(connection->Delete());
    connection->AllowCommit();
  }
  if (GetParam() == Protocol::Pop3) {
    EXPECT_TRUE(WaitUntil([&] { return server_.FindMessage(kUser, base).Path.empty(); }));
  } else {
    EXPECT_TRUE(server_.FindMessage(kUser, base).HasFlag('T'));
  }
  EXPECT_TRUE(WaitUntil([&] {
    std::string log;
    try {
      log = ReadWholeFile(server_.Folder() + "/dovecot.log");
    } catch (const std::exception &) {
    }
    return log.find("Disconnected: Logged out") != std::string::npos;
  }));
}

TEST_P(ConnectionWithDovecot, WrongPasswordFailsWithOneLineWithoutThePassword) {
  const std::string wrong = "not the password";
  auto connection = Connection(wrong);
  EXPECT_FALSE(connection->Connect());
  ExpectOneLineWithout(connection->LastError, wrong);
  EXPECT_EQ(connection->MessageCount(), -1);
}

TEST_P(ConnectionWithDovecot, RefusedPortFailsWithOneLine) {
  AccountElement account(server_.Host(), std::to_string(ScriptedServer::RefusedPort()), kUser,
                         kPassword);
  auto connection = MakeConnection(GetParam(), account);
  EXPECT_FALSE(connection->Connect());
  ExpectOneLineWithout(connection->LastError, kPassword);
  EXPECT_NE(connection->LastError.find("Connection refused"), std::string::npos)
      << connection->LastError;
}

TEST_P(ConnectionWithDovecot, NumberingStartsAtOneAndSurvivesReconnecting) {
  AddSamples();
  auto connection = Connection();
  connection->Next();
  ASSERT_TRUE(connection->Connect()) << connection->LastError;
  ASSERT_GT(connection->MessageCount(), 2);
  connection->Next();
  // The second Connect closes the first session and leaves the number.
  ASSERT_TRUE(connection->Connect()) << connection->LastError;
  ASSERT_GT(connection->MessageCount(), 2);
  MailMessage message;
  ASSERT_TRUE(connection->RetrieveHeader(message)) << connection->LastError;
  EXPECT_EQ(message.MsgId, SampleMessages()[1].MessageId);
}

TEST_P(ConnectionWithDovecot, OperationsWithoutAConnectionFail) {
  auto connection = Connection();
  MailMessage message;
  connection->Next();
  EXPECT_EQ(connection->MessageCount(), -1);
  EXPECT_EQ(connection->LastError, "Not connected.");
  connection->LastError.clear();
  EXPECT_FALSE(connection->RetrieveHeader(message));
  EXPECT_EQ(connection->LastError, "Not connected.");
  EXPECT_EQ(connection->MessageSize(), -1);
  EXPECT_THROW(connection->Delete(), NetError);
  connection->Disconnect();
  connection->Disconnect();
}

TEST_P(ConnectionWithDovecot, AfterDisconnectEveryOperationFailsAndConnectWorksAgain) {
  AddSamples();
  auto connection = Connection();
  ASSERT_TRUE(connection->Connect()) << connection->LastError;
  ASSERT_GT(connection->MessageCount(), 0);
  connection->Disconnect();
  EXPECT_EQ(connection->MessageCount(), -1);
  ASSERT_TRUE(connection->Connect()) << connection->LastError;
  EXPECT_EQ(connection->MessageCount(), static_cast<std::int32_t>(SampleMessages().size()));
}

INSTANTIATE_TEST_SUITE_P(Protocols, ConnectionWithDovecot,
                         ::testing::Values(Protocol::Pop3, Protocol::Imap4),
                         [](const ::testing::TestParamInfo<Protocol> &info) {
                           return ProtocolName(info.param);
                         });

class ImapWithDovecot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start({{kUser, kPassword}}, &error)) << error;
  }
  DovecotServer server_;
  AccountElement Account() const {
    return AccountElement(server_.Host(), std::to_string(server_.Imap4Port()), kUser, kPassword);
  }
};

TEST_F(ImapWithDovecot, HeaderFetchLeavesAMessageUnseenAndAWholeFetchMarksItSeen) {
  const std::string first = server_.AddMessage(kUser, SampleMessages()[0].Octets);
  const std::string second = server_.AddMessage(kUser, SampleMessages()[1].Octets);
  AccountElement account = Account();
  IMAPConnection connection(account.Element());
  ASSERT_TRUE(connection.Connect()) << connection.LastError;
  ASSERT_EQ(connection.MessageCount(), 2);
  MailMessage message;
  connection.Next();
  ASSERT_TRUE(connection.RetrieveHeader(message));
  EXPECT_GT(connection.MessageSize(), 0);
  connection.Next();
  ASSERT_TRUE(connection.RetrieveHeader(message));
  ASSERT_TRUE(connection.Retrieve(message));
  connection.Disconnect();
  EXPECT_FALSE(server_.FindMessage(kUser, first).HasFlag('S'));
  EXPECT_TRUE(server_.FindMessage(kUser, second).HasFlag('S'));
}

TEST_F(ImapWithDovecot, FetchingBeforeTheSelectionFailsWithTheServersText) {
  server_.AddMessage(kUser, SampleMessages()[0].Octets);
  AccountElement account = Account();
  IMAPConnection connection(account.Element());
  ASSERT_TRUE(connection.Connect()) << connection.LastError;
  MailMessage message;
  connection.Next();
  EXPECT_FALSE(connection.RetrieveHeader(message));
  EXPECT_NE(connection.LastError.find("BAD"), std::string::npos) << connection.LastError;
}

// A POP3 session's deletions are committed by the QUIT that ends it, and
// Disconnect (also the one a second Connect makes first, and the one of a
// stop or a destruction) sends that QUIT only once AllowCommit said the
// copies are on the disk; otherwise the session ends without it and the
// server keeps every message.
TEST(PopWithDovecot, AGoodbyeCommitsTheSessionsDeletionsOnlyOnceAllowed) {
  DovecotServer server;
  std::string error;
  ASSERT_TRUE(server.Start({{kUser, kPassword}}, &error)) << error;
  const std::string first = server.AddMessage(kUser, SampleMessages()[0].Octets);
  server.AddMessage(kUser, SampleMessages()[1].Octets);
  AccountElement account(server.Host(), std::to_string(server.Pop3Port()), kUser, kPassword);
  auto logins = [&] {
    std::string log;
    try {
      log = ReadWholeFile(server.Folder() + "/dovecot.log");
    } catch (const std::exception &) {
    }
    // The server's line for the end of each session.
    std::size_t count = 0;
    std::size_t begin = 0;
    for (std::size_t end; (end = log.find('\n', begin)) != std::string::npos; begin = end + 1) {
      const std::string line = log.substr(begin, end - begin);
      count += line.find("pop3(") != std::string::npos &&
               line.find("Disconnected") != std::string::npos;
    }
    return count;
  };
  {
    POPConnection held(account.Element());
    ASSERT_TRUE(held.Connect()) << held.LastError;
    ASSERT_EQ(held.MessageCount(), 2);
    held.Next();
    ASSERT_TRUE(held.Delete());
    // Ended without a commit: by the next Connect, by a stop, by the end.
    ASSERT_TRUE(held.Connect()) << held.LastError;
    ASSERT_EQ(held.MessageCount(), 2);
    held.Next();
    ASSERT_TRUE(held.Delete());
    held.Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return logins() >= 2; }));
    EXPECT_EQ(server.ListMessages(kUser).size(), 2u);
  }
  POPConnection connection(account.Element());
  ASSERT_TRUE(connection.Connect()) << connection.LastError;
  ASSERT_EQ(connection.MessageCount(), 2);
  connection.Next();
  ASSERT_TRUE(connection.Delete());
  connection.AllowCommit();
  ASSERT_TRUE(connection.Connect()) << connection.LastError;
  EXPECT_TRUE(WaitUntil([&] { return server.FindMessage(kUser, first).Path.empty(); }));
  EXPECT_EQ(server.ListMessages(kUser).size(), 1u);
}

}  // namespace
}  // namespace qnf::test
