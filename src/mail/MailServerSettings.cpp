#include "mail/MailServerSettings.h"

#include <stdexcept>
#include <utility>

#include "config/EmailAccount.h"
#include "config/SealedPassword.h"
#include "mail/LeaveProcess.h"

namespace qnf {

std::uint16_t MailServerSettings::ParsePort(const std::string &text) {
  const std::optional<std::uint16_t> port = ServerPortNumber(text);
  if (!port) throw std::invalid_argument("'" + text + "' is not a valid port number");
  return *port;
}

namespace {

// The login of an account at host:port.
MailServerSettings Login(const EmailAccount &account, std::string host, std::uint16_t port) {
  MailServerSettings settings;
  settings.Host = std::move(host);
  settings.Port = port;
  settings.Username = account.AccountName;
  settings.Password = account.Password;
  if (PasswordMustBeEnteredAgain(settings.Password)) throw std::invalid_argument(kAccountPasswordLost);
  return settings;
}

}  // namespace

MailServerSettings MailServerSettings::Read(const TalqElement *account) {
  const EmailAccount values = ReadEmailAccount(account);
  return Login(values, values.IncomingServer, ParsePort(values.ServerPort));
}

MailServerSettings MailServerSettings::ReadGateway(const TalqElement *account) {
  return Login(ReadEmailAccount(account), LeaveProcess::kGatewayHost, LeaveProcess::kGatewayPort);
}

}  // namespace qnf
