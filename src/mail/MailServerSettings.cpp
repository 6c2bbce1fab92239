#include "mail/MailServerSettings.h"

#include <stdexcept>

#include "config/SealedPassword.h"
#include "platform/net/DecimalText.h"
#include "xml/TalqXML.h"

namespace qnf {

std::uint16_t MailServerSettings::ParsePort(const std::string &text) {
  std::int64_t value = 0;
  if (!ParseDecimal(text, value) || value > 65535)
    throw std::invalid_argument("'" + text + "' is not a valid port number");
  return static_cast<std::uint16_t>(value);
}

MailServerSettings MailServerSettings::Read(const TalqElement *account) {
  MailServerSettings settings;
  settings.Host = GetAttributeText(account, "INCOMING_SERVER");
  settings.Port = ParsePort(GetAttributeText(account, "SERVER_PORT"));
  settings.Username = GetAttributeText(account, "ACCOUNT_NAME");
  settings.Password = GetAttributeText(account, "PASSWORD");
  if (PasswordMustBeEnteredAgain(settings.Password)) throw std::invalid_argument(kAccountPasswordLost);
  return settings;
}

}  // namespace qnf
