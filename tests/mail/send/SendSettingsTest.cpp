// The resend's settings as read from the SMTP_SERVER element, and what a
// port that is not one, or a password that could not be decrypted, does to
// the send.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SmtpTestSupport.h"
#include "config/PasswordVault.h"
#include "config/SealedPassword.h"
#include "platform/message/MailMessage.h"
#include "support/ScriptedServer.h"
#include "support/TempDir.h"
#include "xml/TalqXML.h"

namespace qnf {
namespace {

using test::RecordingSendHost;

TEST(SendSettings, TheFourSettingsComeFromTheSmtpServerElement) {
  TalqDocument document(TalqNewRoot());
  TalqElement *smtp = TalqFindOrCreatePath(document.get(), "QNF_CONFIGURATION/OPTIONS/SMTP_SERVER");
  const std::pair<const char *, std::string> attributes[] = {
      {"SERVER_NAME", "smtp.example.org"}, {"SERVER_PORT", "2525"}, {"ACCOUNT", "alice"},
      {"PASSWORD", "pa ss\"word"}};
  for (const auto &[name, value] : attributes)
    TalqAppendAttribute(smtp, name, TalqQuote(value).c_str(), nGrowBy);

  LoopDispatcher loop;
  RecordingSendHost host(loop);
  ThreadSendMail thread(loop, host);
  thread.ReadSettings(smtp);
  EXPECT_EQ(thread.SmtpHost, "smtp.example.org");
  EXPECT_EQ(thread.SmtpPort, 2525);
  EXPECT_EQ(thread.SmtpUser, "alice");
  EXPECT_EQ(thread.SmtpUserPassword, "pa ss\"word");
  EXPECT_EQ(thread.AuthKind, ThreadSendMail::AuthMechanism::Login);

  ThreadSendMail missing(loop, host);
  missing.ReadSettings(nullptr);
  EXPECT_EQ(missing.SmtpHost, "");
  EXPECT_EQ(missing.SmtpUser, "");
  EXPECT_EQ(missing.SmtpUserPassword, "");
}

using Attributes = std::vector<std::pair<const char *, std::string>>;

// Sends a message with the settings of an SMTP_SERVER element that holds the
// server's name and these attributes: the send fails with `failure` before
// anything is connected.
void FailsWithoutConnecting(const std::function<Attributes(const test::ScriptedServer &)> &attributes,
                            const std::string &failure) {
  test::ScriptedServer server({"S: 220 scripted"});
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  TalqDocument document(TalqNewRoot());
  TalqElement *smtp = TalqFindOrCreatePath(document.get(), "SMTP_SERVER");
  TalqAppendAttribute(smtp, "SERVER_NAME", TalqQuote(server.Host()).c_str(), nGrowBy);
  for (const auto &[name, value] : attributes(server))
    TalqAppendAttribute(smtp, name, TalqQuote(value).c_str(), nGrowBy);

  LoopDispatcher loop;
  RecordingSendHost host(loop);
  ThreadSendMail thread(loop, host);
  MailMessage message;
  message.Recipients = {{"", "me@example.org"}};
  thread.ReadSettings(smtp);
  thread.MessageToSend = &message;
  const test::SendOutcome outcome = test::RunSend(loop, thread);
  ASSERT_TRUE(outcome.Notified);
  EXPECT_EQ(outcome.Error, failure);
  EXPECT_EQ(host.Statuses, std::vector<std::string>{test::kAllStatuses[0]});
  EXPECT_FALSE(server.Connected());
}

TEST(SendSettings, APortThatIsNotOneFailsTheSendWithoutConnecting) {
  const std::vector<std::string> ports = {"", "smtp", "0", "65536", "70000", " 25", "25 ",
                                          "+25", "-25", "0x19", "99999999999999999999"};
  for (const std::string &port : ports) {
    SCOPED_TRACE("port '" + port + "'");
    FailsWithoutConnecting([&](const test::ScriptedServer &) { return Attributes{{"SERVER_PORT", port}}; },
                           "The SMTP server port \"" + port + "\" is not a port number.");
  }
}

// The configuration keeps a password it could not decrypt in its protected
// form: that is never sent, and no empty one in its place.
TEST(SendSettings, APasswordThatCouldNotBeDecryptedFailsTheSendWithoutConnecting) {
  test::TempDir settings{"qnf-smtp-key"};
  std::string sealed, error;
  ASSERT_TRUE(PasswordVault(settings.Path()).Protect("smtp secret", sealed, error)) << error;
  FailsWithoutConnecting(
      [&](const test::ScriptedServer &server) {
        return Attributes{{"SERVER_PORT", std::to_string(server.Port())}, {"ACCOUNT", "alice"}, {"PASSWORD", sealed}};
      },
      kSmtpPasswordLost);
}

}  // namespace
}  // namespace qnf
