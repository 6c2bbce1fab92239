#include "config/EmailAccount.h"

#include <cstring>

#include "platform/text/DecimalText.h"

namespace qnf {

namespace {

void Put(TalqElement *element, const char *name, const std::string &value) {
  TalqAppendAttribute(element, name, TalqQuote(value).c_str(), nGrowBy);
}

}  // namespace

TalqElement *FindEmailAccount(const Configuration &config, const std::string &description) {
  return FindElementByAttribute(config.ConfigRoot, "EMAIL_ACCOUNT", "DESCRIPTION", description);
}

TalqElement *PutEmailAccount(Configuration &config, const EmailAccount &account,
                             const std::string *previousDescription) {
  if (!config.ConfigRoot) return nullptr;
  if (previousDescription) ClearEmailAccount(config, *previousDescription);
  TalqElement *element = TalqAppendElement(config.ConfigRoot, "EMAIL_ACCOUNT", 0, nGrowBy);
  Put(element, "DESCRIPTION", account.Description);
  Put(element, "ADDRESS", account.Address);
  Put(element, "SERVER_TYPE", std::to_string(account.ServerType));
  Put(element, "INCOMING_SERVER", account.IncomingServer);
  Put(element, "ACCOUNT_NAME", account.AccountName);
  Put(element, "PASSWORD", account.Password);
  Put(element, "SERVER_PORT", account.ServerPort);
  if (account.HasMapiProfile) Put(element, "MAPI_PROFILE", account.MapiProfile);
  return element;
}

bool ClearEmailAccount(Configuration &config, const std::string &description) {
  TalqElement *element = FindEmailAccount(config, description);
  if (!element) return false;
  TalqClearElement(element);
  return true;
}

EmailAccount ReadEmailAccount(const TalqElement *account) {
  EmailAccount values;
  values.Description = GetAttributeText(account, "DESCRIPTION");
  values.Address = GetAttributeText(account, "ADDRESS");
  std::int64_t type = -1;
  if (!ParseDecimal(GetAttributeText(account, "SERVER_TYPE"), kInteger32, type)) type = -1;
  values.ServerType = static_cast<int>(type);
  values.IncomingServer = GetAttributeText(account, "INCOMING_SERVER");
  values.AccountName = GetAttributeText(account, "ACCOUNT_NAME");
  values.Password = GetAttributeText(account, "PASSWORD");
  values.ServerPort = GetAttributeText(account, "SERVER_PORT");
  values.HasMapiProfile =
      account && TalqFindAttribute(const_cast<TalqElement *>(account), "MAPI_PROFILE") != nullptr;
  values.MapiProfile = GetAttributeText(account, "MAPI_PROFILE");
  return values;
}

}  // namespace qnf
