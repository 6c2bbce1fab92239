// What the connections take from the account element: the port rule, the
// gateway's retargeting of the POP3 client, and the message numbering.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "config/PasswordVault.h"
#include "config/SealedPassword.h"
#include "mail/IMAPConnection.h"
#include "mail/MailServerSettings.h"
#include "mail/POPConnection.h"
#include "support/ScriptedServer.h"

namespace qnf::test {
namespace {

TEST(MailServerSettings, PortIsPlainDecimalWithinRange) {
  struct Case {
    const char *text;
    int port;  // -1: rejected
  };
  const std::vector<Case> cases = {
      {"110", 110}, {"993", 993}, {"0110", 110}, {"65535", 65535}, {"0", 0},
      {"65536", -1}, {"70000", -1}, {"", -1}, {"5x", -1}, {"x5", -1}, {" 110", -1},
      {"110 ", -1}, {"+110", -1}, {"-1", -1}, {"0x6e", -1}, {"1e2", -1},
      {"99999999999999999999", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    if (c.port >= 0) {
      EXPECT_EQ(MailServerSettings::ParsePort(c.text), c.port);
    } else {
      EXPECT_THROW(MailServerSettings::ParsePort(c.text), std::invalid_argument);
    }
  }
}

TEST(MailServerSettings, ConstructorsReadTheAccountAndRefuseABadPort) {
  for (Protocol protocol : {Protocol::Pop3, Protocol::Imap4}) {
    SCOPED_TRACE(ProtocolName(protocol));
    AccountElement good("mail.example.org", "1110", "bob", "pw");
    EXPECT_NO_THROW(MakeConnection(protocol, good));
    for (const char *port : {"5x", "", "pop3", "123456"}) {
      SCOPED_TRACE(port);
      AccountElement bad("mail.example.org", port, "bob", "pw");
      try {
        MakeConnection(protocol, bad);
        ADD_FAILURE() << "constructed";
      } catch (const std::invalid_argument &e) {
        EXPECT_EQ(std::string(e.what()), "'" + std::string(port) + "' is not a valid port number");
      }
    }
  }
  AccountElement account("mail.example.org", "1110", "bob", "pw");
  POPConnection pop(account.Element());
  EXPECT_EQ(pop.Client().Host, "mail.example.org");
  EXPECT_EQ(pop.Client().Port, 1110);
  EXPECT_EQ(pop.Client().Username, "bob");
  EXPECT_EQ(pop.Client().Password, "pw");
  EXPECT_EQ(pop.Client().ConnectTimeout.count(), 5000);
  EXPECT_EQ(pop.MessageNumber, 0);
  EXPECT_EQ(pop.LastError, "");
  IMAPConnection imap(account.Element());
  EXPECT_EQ(imap.Client().Host, "mail.example.org");
  EXPECT_EQ(imap.Client().Port, 1110);
  EXPECT_EQ(imap.MessageNumber, 0);
}

// The gateway account: the checking thread points the POP3 client at the
// local gateway whatever the account's server and port say.
TEST(MailServerSettings, PopClientCanBePointedElsewhere) {
  ScriptedServer gateway({"S: +OK gateway", "C: USER bob", "S: +OK", "C: PASS pw", "S: +OK",
                          "C: STAT", "S: +OK 2 10"});
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  AccountElement account("unused.invalid", "1", "bob", "pw");
  POPConnection connection(account.Element());
  connection.Client().Host = gateway.Host();
  connection.Client().Port = gateway.Port();
  ASSERT_TRUE(connection.Connect()) << connection.LastError;
  EXPECT_EQ(connection.MessageCount(), 2);
}

// The settings of a gateway account: the gateway's address whatever the
// account's own server and port say (empty or no port at all), the
// account's login, and no login with a password that was not decrypted.
TEST(MailServerSettings, TheGatewaySettingsAimAtTheGatewayWithTheAccountsLogin) {
  for (const char *port : {"", "x", "110"}) {
    SCOPED_TRACE(port);
    AccountElement account(port[0] ? "mail.example.org" : "", port, "bob", "pw");
    const MailServerSettings settings = MailServerSettings::ReadGateway(account.Element());
    EXPECT_EQ(settings.Host, "127.0.0.1");
    EXPECT_EQ(settings.Port, 52150);
    EXPECT_EQ(settings.Username, "bob");
    EXPECT_EQ(settings.Password, "pw");
    POPConnection connection(settings);
    EXPECT_EQ(connection.Client().Host, "127.0.0.1");
    EXPECT_EQ(connection.Client().Port, 52150);
    EXPECT_EQ(connection.Client().Username, "bob");
  }
  AccountElement sealed("", "", "bob", std::string(PasswordVault::kPrefix) + "sealed");
  try {
    MailServerSettings::ReadGateway(sealed.Element());
    ADD_FAILURE() << "read";
  } catch (const std::invalid_argument &e) {
    EXPECT_EQ(std::string(e.what()), kAccountPasswordLost);
  }
}

TEST(MailServerSettings, NextCountsFromOne) {
  AccountElement account("mail.example.org", "110", "bob", "pw");
  POPConnection pop(account.Element());
  IMAPConnection imap(account.Element());
  for (int k = 1; k <= 3; ++k) {
    pop.Next();
    imap.Next();
    EXPECT_EQ(pop.MessageNumber, k);
    EXPECT_EQ(imap.MessageNumber, k);
  }
}

}  // namespace
}  // namespace qnf::test
