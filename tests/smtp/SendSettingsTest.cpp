// The resend's settings as read from the SMTP_SERVER element, and what a
// port that is not one does to the send.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SmtpTestSupport.h"
#include "platform/message/MailMessage.h"
#include "support/ScriptedServer.h"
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

TEST(SendSettings, APortThatIsNotOneFailsTheSendWithoutConnecting) {
  const std::vector<std::string> ports = {"", "smtp", "0", "65536", "70000", " 25", "25 ",
                                          "+25", "-25", "0x19", "99999999999999999999"};
  for (const std::string &port : ports) {
    SCOPED_TRACE("port '" + port + "'");
    test::ScriptedServer server({"S: 220 scripted"});
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    TalqDocument document(TalqNewRoot());
    TalqElement *smtp = TalqFindOrCreatePath(document.get(), "SMTP_SERVER");
    TalqAppendAttribute(smtp, "SERVER_NAME", TalqQuote(server.Host()).c_str(), nGrowBy);
    TalqAppendAttribute(smtp, "SERVER_PORT", TalqQuote(port).c_str(), nGrowBy);

    LoopDispatcher loop;
    RecordingSendHost host(loop);
    ThreadSendMail thread(loop, host);
    MailMessage message;
    message.Recipients = {{"", "me@example.org"}};
    thread.ReadSettings(smtp);
    thread.MessageToSend = &message;
    const test::SendOutcome outcome = test::RunSend(loop, thread);
    ASSERT_TRUE(outcome.Notified);
    EXPECT_EQ(outcome.Error, "The SMTP server port \"" + port + "\" is not a port number.");
    EXPECT_EQ(host.Statuses, std::vector<std::string>{test::kAllStatuses[0]});
    EXPECT_FALSE(server.Connected());
  }
}

}  // namespace
}  // namespace qnf
