#include "MailTestSupport.h"

#include "mail/IMAPConnection.h"
#include "mail/POPConnection.h"

namespace qnf::test {
namespace {

std::string Quoted(const std::string &value) { return "\"" + value + "\""; }

}  // namespace

const char *ProtocolName(Protocol protocol) {
  return protocol == Protocol::Pop3 ? "Pop3" : "Imap4";
}

AccountElement::AccountElement(const std::string &host, const std::string &port,
                               const std::string &user, const std::string &password)
    : document_(TalqNewRoot()) {
  element_ = TalqAppendElement(document_.get(), "EMAIL_ACCOUNT", 0, nGrowBy);
  TalqAppendAttribute(element_, "DESCRIPTION", Quoted("test").c_str(), nGrowBy);
  TalqAppendAttribute(element_, "INCOMING_SERVER", Quoted(host).c_str(), nGrowBy);
  TalqAppendAttribute(element_, "ACCOUNT_NAME", Quoted(user).c_str(), nGrowBy);
  TalqAppendAttribute(element_, "PASSWORD", Quoted(password).c_str(), nGrowBy);
  TalqAppendAttribute(element_, "SERVER_PORT", Quoted(port).c_str(), nGrowBy);
}

std::unique_ptr<MailConnection> MakeConnection(Protocol protocol, const AccountElement &account) {
  if (protocol == Protocol::Pop3)
    return std::make_unique<POPConnection>(account.Element());
  return std::make_unique<IMAPConnection>(account.Element());
}

const std::vector<SampleMessage> &SampleMessages() {
  static const std::vector<SampleMessage> messages = [] {
    auto make = [](const std::string &name, const std::string &id, const std::string &subject,
                   const std::string &extraHeaders, const std::string &body) {
      std::string octets = "From: Sender <sender@example.org>\r\n"
                           "To: alice@example.com\r\n"
                           "Subject: " + subject + "\r\n";
      if (!id.empty()) octets += "Message-Id: " + id + "\r\n";
      octets += "Date: Mon, 2 Jan 2023 10:00:00 +0000\r\n" + extraHeaders +
                "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body;
      return SampleMessage{name, id, subject, octets};
    };
    return std::vector<SampleMessage>{
        make("plain", "<plain.1@example.org>", "Plain one", "", "Hello.\r\nSecond line.\r\n"),
        make("dots", "<dots.2@example.org>", "Dots", "",
             ".\r\n..\r\n...\r\n.leading dot\r\n..two leading dots\r\nend.\r\n.\r\n"),
        make("long line", "<long.3@example.org>", "Long line", "",
             std::string(1000000, 'L') + "\r\nafter\r\n"),
        make("8-bit header", "<eight.4@example.org>", "Caf\xe9 cr\xe8me",
             "X-Raw: \xff\xfe raw\r\n", "Body \xe4\xf6\xfc.\r\n"),
        make("no id", "", "Without id", "", "No Message-Id here.\r\n"),
    };
  }();
  return messages;
}

}  // namespace qnf::test
