#include "config/EmailAccount.h"

#include <cstring>

#include "config/SettingNames.h"
#include "platform/text/DecimalText.h"

namespace qnf {

namespace {

void Put(TalqElement *element, const char *name, const std::string &value) {
  TalqAppendAttribute(element, name, TalqQuote(value).c_str(), nGrowBy);
}

}  // namespace

std::optional<MailServerType> EmailAccount::Type() const {
  if (!ServerTypeError.empty() || ServerType < 0 || ServerType > 3) return std::nullopt;
  return static_cast<MailServerType>(ServerType);
}

std::optional<std::uint16_t> EmailAccount::Port() const { return ServerPortNumber(ServerPort); }

std::optional<std::uint16_t> ServerPortNumber(const std::string &text) {
  std::int64_t port = 0;
  if (!ParseDecimal(text, DecimalRule{false, 0, 65535}, port)) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

TalqElement *FindEmailAccount(const Configuration &config, const std::string &description) {
  return FindElementByAttribute(config.ConfigRoot, setting::kEmailAccount, setting::kDescription, description);
}

TalqElement *PutEmailAccount(Configuration &config, const EmailAccount &account,
                             const std::string *previousDescription) {
  using namespace setting;
  if (!config.ConfigRoot) return nullptr;
  if (previousDescription) ClearEmailAccount(config, *previousDescription);
  TalqElement *element = TalqAppendElement(config.ConfigRoot, kEmailAccount, 0, nGrowBy);
  Put(element, kDescription, account.Description);
  Put(element, kAddress, account.Address);
  Put(element, kServerType, std::to_string(account.ServerType));
  Put(element, kIncomingServer, account.IncomingServer);
  Put(element, kAccountName, account.AccountName);
  Put(element, kPassword, account.Password);
  Put(element, kServerPort, account.ServerPort);
  if (account.HasMapiProfile) Put(element, kMapiProfile, account.MapiProfile);
  return element;
}

bool ClearEmailAccount(Configuration &config, const std::string &description) {
  TalqElement *element = FindEmailAccount(config, description);
  if (!element) return false;
  TalqClearElement(element);
  return true;
}

EmailAccount ReadEmailAccount(const TalqElement *account) {
  using namespace setting;
  EmailAccount values;
  values.Description = GetAttributeText(account, kDescription);
  values.Address = GetAttributeText(account, kAddress);
  const std::string type = GetAttributeText(account, kServerType);
  std::int64_t number = -1;
  if (!ParseDecimal(type, kInteger32, number)) values.ServerTypeError = NotAnIntegerError(type);
  values.ServerType = static_cast<int>(number);
  values.IncomingServer = GetAttributeText(account, kIncomingServer);
  values.AccountName = GetAttributeText(account, kAccountName);
  values.Password = GetAttributeText(account, kPassword);
  values.ServerPort = GetAttributeText(account, kServerPort);
  values.HasMapiProfile =
      account && TalqFindAttribute(const_cast<TalqElement *>(account), kMapiProfile) != nullptr;
  values.MapiProfile = GetAttributeText(account, kMapiProfile);
  return values;
}

std::vector<EmailAccount> ReadEmailAccounts(const Configuration &config) {
  std::vector<EmailAccount> accounts;
  if (!config.ConfigRoot) return accounts;
  int32_t cursor = 0;
  while (TalqElement *child = TalqNextElement(config.ConfigRoot, &cursor))
    if (std::strcmp(child->lpszName, setting::kEmailAccount) == 0) accounts.push_back(ReadEmailAccount(child));
  return accounts;
}

}  // namespace qnf
