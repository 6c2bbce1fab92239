#include "config/OptionsValues.h"

namespace qnf {

namespace {

void Put(TalqElement *element, const char *name, const std::string &value) {
  TalqAppendAttribute(element, name, TalqQuote(value).c_str(), nGrowBy);
}

void Flag(TalqElement *element, const char *name, bool on) {
  if (on) Put(element, name, "YES");
}

}  // namespace

TalqElement *WriteOptions(Configuration &config, const OptionsValues &values) {
  if (!config.ConfigRoot) return nullptr;
  if (TalqElement *old = TalqFindPath(config.ConfigRoot, "OPTIONS")) TalqClearElement(old);

  TalqElement *options = TalqAppendElement(config.ConfigRoot, "OPTIONS", 0, nGrowBy);
  Put(options, "EMAIL_CLIENT", values.EmailClient);
  Flag(options, "START_WITH_WINDOWS", values.StartWithWindows);
  if (values.AutoCheck) Put(options, "INTERVAL", values.CheckInterval);
  if (values.SizeLimitOn) Put(options, "SIZE_LIMIT", std::to_string(values.SizeLimit));
  Flag(options, "RUN_CLIENT_EXIT", values.RunClientExit);
  Flag(options, "CLEAR_SPAM_EXIT", values.ClearSpamExit);

  TalqElement *smtp = TalqAppendElement(options, "SMTP_SERVER", 0, nGrowBy);
  Put(smtp, "SERVER_NAME", values.SmtpServer);
  Put(smtp, "SERVER_PORT", values.SmtpServerPort);
  if (values.SmtpAuthentication) {
    Put(smtp, "ACCOUNT", values.SmtpAccount);
    Put(smtp, "PASSWORD", values.SmtpPassword);
  }

  TalqElement *rules = TalqAppendElement(options, "FILTER_RULES", 0, nGrowBy);
  Flag(rules, "DENY_CHINESE", values.FilterChinese);
  Flag(rules, "DENY_KOREAN", values.FilterKorean);
  Flag(rules, "DENY_ASIAN", values.FilterAsian);
  Flag(rules, "DENY_JAPANESE", values.FilterJapanese);
  return options;
}

}  // namespace qnf
