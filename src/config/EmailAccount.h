// The values of one mail account: the one way code outside config/ reads an
// EMAIL_ACCOUNT element, and the writers of EMAIL_ACCOUNT elements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/Configuration.h"

namespace qnf {

// The server types, by the number SERVER_TYPE stores (which is also the
// position of the type in the account wizard's list).
enum class MailServerType { Pop3 = 0, Imap = 1, Hotmail = 2, Mapi = 3 };

struct EmailAccount {
  std::string Description;      // unique key, compared exactly
  std::string Address;
  // SERVER_TYPE: a MailServerType's number. As read, any whole number in
  // 32 bits, and -1 for a text that is none (ServerTypeError then says so).
  int ServerType = 0;
  std::string IncomingServer;
  std::string AccountName;
  std::string Password;         // plain
  std::string ServerPort;       // as typed
  bool HasMapiProfile = false;  // write MAPI_PROFILE (the wizard's profile list is not empty)
  std::string MapiProfile;
  // As read: NotAnIntegerError of SERVER_TYPE when it is no whole number in
  // 32 bits (an optional sign and decimal digits, nothing else); "" when it
  // is one.
  std::string ServerTypeError;

  // The type ServerType names; none for a number outside 0 to 3 and for a
  // SERVER_TYPE that is no number.
  std::optional<MailServerType> Type() const;
  // ServerPort as ServerPortNumber reads it.
  std::optional<std::uint16_t> Port() const;
};

// A SERVER_PORT text as a port number: plain decimal digits with a value up
// to 65535, 0 included; none for any other text ("", "5x", " 110", "+110",
// "70000").
std::optional<std::uint16_t> ServerPortNumber(const std::string &text);

// Appends a new EMAIL_ACCOUNT at the end of ConfigRoot with its attributes
// in the stored order, every value quoted. When previousDescription is
// given, the account with that DESCRIPTION is cleared first, so an edited
// account moves to the end. Does not save and checks nothing (the wizard
// keeps descriptions unique). Returns the new element, or null without a
// ConfigRoot.
TalqElement *PutEmailAccount(Configuration &config, const EmailAccount &account,
                             const std::string *previousDescription = nullptr);
// Clears the account with that DESCRIPTION; false when there is none.
// Does not save.
bool ClearEmailAccount(Configuration &config, const std::string &description);
// The first EMAIL_ACCOUNT whose DESCRIPTION is exactly description, or null.
TalqElement *FindEmailAccount(const Configuration &config, const std::string &description);
// An account element's values; missing attributes (and a missing element)
// read as empty, SERVER_TYPE as EmailAccount says, and HasMapiProfile tells
// whether MAPI_PROFILE is present.
EmailAccount ReadEmailAccount(const TalqElement *account);
// Every EMAIL_ACCOUNT of ConfigRoot, in the order of the document.
std::vector<EmailAccount> ReadEmailAccounts(const Configuration &config);

}  // namespace qnf
