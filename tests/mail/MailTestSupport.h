#pragma once
// Shared pieces of the mailbox connection tests: account elements, a
// Dovecot with a known mailbox, and the sample messages put into it.

#include <memory>
#include <string>
#include <vector>

#include "mail/MailConnection.h"
#include "support/DovecotServer.h"
#include "xml/TalqXML.h"

namespace qnf::test {

enum class Protocol { Pop3, Imap4 };
const char *ProtocolName(Protocol protocol);

// An EMAIL_ACCOUNT element with the four attributes the connections read,
// stored quoted as the configuration stores them.
class AccountElement {
 public:
  AccountElement(const std::string &host, const std::string &port, const std::string &user,
                 const std::string &password);
  TalqElement *Element() const { return element_; }

 private:
  TalqDocument document_;
  TalqElement *element_ = nullptr;
};

// A POPConnection or IMAPConnection for the account (throws as the
// constructors do).
std::unique_ptr<MailConnection> MakeConnection(Protocol protocol, const AccountElement &account);

// The user and password of the test mailbox: the password holds a blank, a
// double quote and a backslash, which IMAP4 must quote and escape.
inline const std::string kUser = "alice";
inline const std::string kPassword = "p w\"x\\y";

struct SampleMessage {
  std::string Name;
  std::string MessageId;  // as the header gives it, "" when there is none
  std::string Subject;
  std::string Octets;     // the message file, CR LF line ends
};
// Messages that exercise the transport: plain, dot-stuffing, a line of a
// million octets, 8-bit header bytes, and one without a Message-Id.
const std::vector<SampleMessage> &SampleMessages();

}  // namespace qnf::test
