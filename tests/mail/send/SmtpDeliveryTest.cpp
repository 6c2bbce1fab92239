// Sends against a real SMTP server (aiosmtpd on loopback): what arrives,
// with which envelope, and how the log-in goes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SmtpTestSupport.h"
#include "platform/message/MailMessage.h"
#include "platform/net/NetError.h"
#include "platform/net/SmtpClient.h"
#include "support/ScriptedServer.h"
#include "support/SmtpServer.h"
#include "xml/TalqXML.h"

namespace qnf {
namespace {

using test::RecordingSendHost;
using test::SmtpDelivery;
using test::SmtpLogin;
using test::SmtpServer;
using test::SmtpServerOptions;

// The space and the quote make it a value that careless handling would damage. The wrong password
// of the log-in test begins with the same "pa ss", which that test searches for in the error
// texts.
const char kPassword[] = "pa ss\"word";

// Holds one server for a test and points threads at it. The log-in test leaves this server
// unstarted and runs its own, because its cases need different options.
class AgainstSmtpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty text means that the server can be run; otherwise it is the reason shown for the
    // skip. A skip in SetUp also keeps the test body from running.
    const std::string why = SmtpServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }

  void StartServer(const SmtpServerOptions &options) {
    std::string error;
    ASSERT_TRUE(server.Start(options, &error)) << error;
  }

  // A thread aimed at the server, with the settings of an SMTP_SERVER
  // element as the options dialog stores them.
  void Aim(ThreadSendMail &thread, const std::string &user, const std::string &password) {
    // The document is destroyed when Aim returns, before the send runs, so ReadSettings has to
    // take over all it needs from the element.
    TalqDocument document(TalqNewRoot());
    TalqElement *smtp =
        TalqFindOrCreatePath(document.get(), "QNF_CONFIGURATION/OPTIONS/SMTP_SERVER");
    const std::pair<const char *, std::string> attributes[] = {
        {"SERVER_NAME", server.Host()},
        {"SERVER_PORT", std::to_string(server.Port())},
        {"ACCOUNT", user},
        {"PASSWORD", password}};
    // Empty values are left out, so Aim(thread, "", "") gives an element with neither ACCOUNT nor
    // PASSWORD. The others are quoted, since a value may itself hold a quote.
    for (const auto &[name, value] : attributes)
      if (!value.empty()) TalqAppendAttribute(smtp, name, TalqQuote(value).c_str(), nGrowBy);
    thread.ReadSettings(smtp);
  }

  SmtpServer server;
};

MailAddress Address(const std::string &address) { return {"", address}; }

std::vector<MailAddress> Addresses(const std::vector<std::string> &list) {
  std::vector<MailAddress> out;
  for (const std::string &a : list) out.push_back(Address(a));
  return out;
}

TEST_F(AgainstSmtpServer, AStoredMessageArrivesAsItIsSavedAtTheAccountsAddress) {
  StartServer({});
  MailMessage message;
  ASSERT_TRUE(message.LoadFromFile(QNF_TEST_FIXTURES "/smtp/dotted-lines.eml"));
  // As the resend command leaves it: the account's address alone.
  message.Recipients = {Address("me@example.org")};
  // The envelope is built from these lists, so anyone left in them would get the message as well.
  message.CcList.clear();
  message.BccList.clear();

  LoopDispatcher loop;
  RecordingSendHost host(loop);
  ThreadSendMail thread(loop, host);
  Aim(thread, "", "");
  thread.MessageToSend = &message;
  const test::SendOutcome outcome = test::RunSend(loop, thread);
  ASSERT_TRUE(outcome.Notified);
  EXPECT_EQ(outcome.Error, "");
  EXPECT_FALSE(outcome.Fatal);
  EXPECT_EQ(host.Statuses, test::kAllStatuses);
  EXPECT_TRUE(host.Faults.empty());

  const std::vector<SmtpDelivery> deliveries = server.Deliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  // The sender is the first To address, not the From of the message.
  EXPECT_EQ(deliveries[0].Sender, "me@example.org");
  EXPECT_EQ(deliveries[0].Recipients, std::vector<std::string>{"me@example.org"});
  EXPECT_EQ(deliveries[0].HeloName, SmtpClient::LocalHostName());
  EXPECT_EQ(deliveries[0].AuthUser, "");
  // The server takes off the dots added for the transfer, so the text must equal the saved message
  // exactly, including its lines that begin with a dot.
  EXPECT_EQ(deliveries[0].Data, message.SaveToString());
}

TEST_F(AgainstSmtpServer, TheEnvelopeComesFromTheToCcAndBccLists) {
  StartServer({});
  struct Case {
    const char *name;
    std::vector<std::string> to, cc, bcc;
    std::string from;
    std::string sender;                   // expected MAIL FROM
    std::vector<std::string> recipients;  // expected RCPT TO, in order
    std::string error;                    // expected SendError; "" = delivered
  };
  const std::vector<Case> cases = {
      {"resend", {"me@example.org"}, {}, {}, "mallory@spam.example", "me@example.org",
       {"me@example.org"}, ""},
      {"every list, To then Cc then Bcc",
       {"me@example.org", "two@example.org"},
       {"cc1@example.net", "cc2@example.net"},
       {"bcc@example.com"},
       "mallory@spam.example",
       "me@example.org",
       {"me@example.org", "two@example.org", "cc1@example.net", "cc2@example.net",
        "bcc@example.com"},
       ""},
      {"empty To: the sender's address", {}, {"cc1@example.net"}, {}, "mallory@spam.example",
       "mallory@spam.example", {"cc1@example.net"}, ""},
      {"no recipient at all", {}, {}, {}, "mallory@spam.example", "", {},
       "503 Error: need RCPT command"},
  };
  // One server takes all the cases and keeps its deliveries, so the expected total is carried from
  // case to case.
  std::size_t delivered = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MailMessage message;
    message.LoadMessage("Subject: envelope\r\n\r\nBody.\r\n");
    // Set after LoadMessage, so that the case's lists replace whatever loading has put there.
    message.Recipients = Addresses(c.to);
    message.CcList = Addresses(c.cc);
    message.BccList = Addresses(c.bcc);
    message.From = Address(c.from);

    LoopDispatcher loop;
    RecordingSendHost host(loop);
    ThreadSendMail thread(loop, host);
    Aim(thread, "", "");
    thread.MessageToSend = &message;
    const test::SendOutcome outcome = test::RunSend(loop, thread);
    ASSERT_TRUE(outcome.Notified);
    EXPECT_EQ(outcome.Error, c.error);
    const std::vector<SmtpDelivery> deliveries = server.Deliveries();
    // A refused message must leave the number of deliveries unchanged, and the statuses must end
    // after the second one.
    if (!c.error.empty()) {
      EXPECT_EQ(deliveries.size(), delivered);
      EXPECT_EQ(host.Statuses, (std::vector<std::string>{test::kAllStatuses[0],
                                                         test::kAllStatuses[1]}));
      continue;
    }
    ASSERT_EQ(deliveries.size(), ++delivered);
    EXPECT_EQ(deliveries.back().Sender, c.sender);
    EXPECT_EQ(deliveries.back().Recipients, c.recipients);
    EXPECT_EQ(host.Statuses, test::kAllStatuses);
  }
}

TEST_F(AgainstSmtpServer, TheTextArrivesWithCrLfLineEndsAndItsDotsIntact) {
  StartServer({});
  // Long enough to be written in several pieces, with dots at the piece
  // boundaries and everywhere else.
  std::string large, largeSent;
  for (int i = 0; large.size() < 300 * 1024; ++i) {
    std::string line = (i % 3 == 0 ? "." : "") + std::string(static_cast<std::size_t>(i % 97), 'x');
    large += line + (i % 2 ? "\n" : "\r\n");
    largeSent += line + "\r\n";
  }
  struct Case {
    const char *name;
    std::string text;
    std::string arrives;
  };
  // LF alone and CR alone each count as a line end and arrive as CR LF, and a last line without an
  // end gets one, so "." arrives as ".\r\n". An empty text stays empty. In the two "end line"
  // cases the dot line and what follows must arrive as text: if the dot ended the message early,
  // the rest would be read as SMTP commands.
  const std::vector<Case> cases = {
      {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"LF alone", "a\nb\n", "a\r\nb\r\n"},
      {"CR alone", "a\rb\r\n", "a\r\nb\r\n"},
      {"no last line end", "a\r\nb", "a\r\nb\r\n"},
      {"dot lines", ".\r\n..\r\n.x\r\n. \r\n", ".\r\n..\r\n.x\r\n. \r\n"},
      {"an end line made of LF alone",
       "a\n.\nMAIL FROM:<evil@example.net>\r\n",
       "a\r\n.\r\nMAIL FROM:<evil@example.net>\r\n"},
      {"an end line made of CR alone", "a\r.\rRSET\r\n", "a\r\n.\r\nRSET\r\n"},
      {"a lone dot without line end", ".", ".\r\n"},
      {"empty lines", "\r\n\r\n", "\r\n\r\n"},
      {"nothing", "", ""},
      {"large", large, largeSent},
  };
  std::size_t delivered = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The client is used without the thread or a MailMessage, so the text reaches Send exactly as
    // the table has it.
    SmtpClient client;
    client.Host = server.Host();
    client.Port = server.Port();
    try {
      client.Connect();
      client.Send("me@example.org", {"me@example.org"}, c.text);
      client.Quit();
    } catch (const NetError &e) {
      // Recorded without ending the test, so the remaining cases still run; the failed one is not
      // added to the count.
      ADD_FAILURE() << e.what();
      continue;
    }
    const std::vector<SmtpDelivery> deliveries = server.Deliveries();
    ASSERT_EQ(deliveries.size(), ++delivered);
    // Compared inside EXPECT_TRUE so that a mismatch in the large case reports two sizes instead
    // of printing both texts.
    EXPECT_TRUE(deliveries.back().Data == c.arrives)
        << "arrived " << deliveries.back().Data.size() << " octets, expected "
        << c.arrives.size();
  }
}

TEST_F(AgainstSmtpServer, LogsInWithLoginOnlyWhenAUserIsSetAndTheServerOffersIt) {
  struct Case {
    const char *name;
    SmtpServerOptions server;
    std::string user, password;
    std::string error;  // expected SendError, "" = delivered
    std::string authUser;
    std::vector<SmtpLogin> logins;
  };
  // The server options are user, password and whether a log-in is demanded; with empty options
  // AUTH is not offered. Without a user the client does not try to log in, even if the server then
  // refuses with 530. With a user but no AUTH on offer, the message is delivered without a log-in
  // and authUser stays empty.
  const std::vector<Case> cases = {
      {"user and password, server demands a log-in",
       {"alice", kPassword, true}, "alice", kPassword, "", "alice", {{"alice", true}}},
      {"no user although the server offers AUTH", {"alice", kPassword, false}, "", "", "", "",
       {}},
      {"no user while the server demands a log-in", {"alice", kPassword, true}, "", "",
       "530 5.7.0 Authentication required", "", {}},
      {"wrong password", {"alice", kPassword, false}, "alice", "pa ss\"wrong",
       "535 5.7.8 Authentication credentials invalid", "", {{"alice", false}}},
      {"a user, but the server offers no AUTH", {}, "alice", kPassword, "", "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so that its lists of deliveries and log-ins begin empty.
    SmtpServer peer;
    std::string error;
    ASSERT_TRUE(peer.Start(c.server, &error)) << error;
    MailMessage message;
    message.LoadMessage("Subject: log-in\r\n\r\nBody.\r\n");
    message.Recipients = {Address("me@example.org")};

    LoopDispatcher loop;
    RecordingSendHost host(loop);
    ThreadSendMail thread(loop, host);
    // Set directly rather than through Aim, which would point the thread at the fixture's server.
    thread.SmtpHost = peer.Host();
    thread.SmtpPort = peer.Port();
    thread.SmtpUser = c.user;
    thread.SmtpUserPassword = c.password;
    thread.MessageToSend = &message;
    const test::SendOutcome outcome = test::RunSend(loop, thread);
    ASSERT_TRUE(outcome.Notified);
    EXPECT_EQ(outcome.Error, c.error);
    // Both the right and the wrong password contain this piece, so neither may show up in an error
    // text.
    EXPECT_EQ(outcome.Error.find("pa ss"), std::string::npos);

    const std::vector<SmtpDelivery> deliveries = peer.Deliveries();
    // A refused log-in must end the send: nothing may be delivered after it.
    ASSERT_EQ(deliveries.size(), c.error.empty() ? 1u : 0u);
    if (!deliveries.empty()) {
      EXPECT_EQ(deliveries[0].AuthUser, c.authUser);
    }
    const std::vector<SmtpLogin> logins = peer.Logins();
    // Refused attempts are listed too, so the wrong password must show up exactly once, which
    // rules out a second try. The equal sizes also make the indexing below valid.
    ASSERT_EQ(logins.size(), c.logins.size());
    for (std::size_t i = 0; i < logins.size(); ++i) {
      EXPECT_EQ(logins[i].User, c.logins[i].User);
      EXPECT_EQ(logins[i].Accepted, c.logins[i].Accepted);
    }
  }
}

}  // namespace
}  // namespace qnf
