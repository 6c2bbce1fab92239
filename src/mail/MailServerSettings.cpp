#include "mail/MailServerSettings.h"

#include <stdexcept>

#include "config/EmailAccount.h"
#include "config/SealedPassword.h"

namespace qnf {

std::uint16_t MailServerSettings::ParsePort(const std::string &text) {
  const std::optional<std::uint16_t> port = ServerPortNumber(text);
  if (!port) throw std::invalid_argument("'" + text + "' is not a valid port number");
  return *port;
}

MailServerSettings MailServerSettings::Read(const TalqElement *account) {
  const EmailAccount values = ReadEmailAccount(account);
  MailServerSettings settings;
  settings.Host = values.IncomingServer;
  settings.Port = ParsePort(values.ServerPort);
  settings.Username = values.AccountName;
  settings.Password = values.Password;
  if (PasswordMustBeEnteredAgain(settings.Password)) throw std::invalid_argument(kAccountPasswordLost);
  return settings;
}

}  // namespace qnf
