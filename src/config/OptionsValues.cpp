#include "config/OptionsValues.h"

#include "config/SettingNames.h"
#include "platform/text/DecimalText.h"

namespace qnf {

namespace {

void Put(TalqElement *element, const char *name, const std::string &value) {
  TalqAppendAttribute(element, name, TalqQuote(value).c_str(), nGrowBy);
}

void Flag(TalqElement *element, const char *name, bool on) {
  if (on) Put(element, name, setting::kFlagOn);
}

// A flag is on when its text is not empty, whatever it says.
bool IsOn(const TalqElement *element, const char *name) { return !GetAttributeText(element, name).empty(); }

// What is read where nothing is stored: every flag off, every text empty.
OptionsValues NothingStored() {
  OptionsValues values;
  values.CheckInterval.clear();
  values.SizeLimitOn = false;
  values.SizeLimit = 0;
  values.SmtpServerPort.clear();
  values.FilterChinese = values.FilterKorean = values.FilterAsian = values.FilterJapanese = false;
  return values;
}

void ReadSmtpServerInto(const TalqElement *smtp, OptionsValues &values) {
  using namespace setting;
  values.SmtpServer = GetAttributeText(smtp, kServerName);
  values.SmtpServerPort = GetAttributeText(smtp, kServerPort);
  values.SmtpAccount = GetAttributeText(smtp, kAccount);
  values.SmtpPassword = GetAttributeText(smtp, kPassword);
  values.SmtpAuthentication = !values.SmtpAccount.empty();
}

}  // namespace

std::optional<std::int64_t> OptionsValues::IntervalMinutes() const {
  std::int64_t minutes = 0;
  if (!ParseDecimal(CheckInterval, kInteger64, minutes)) return std::nullopt;
  return minutes;
}

StoredOptions ReadOptions(const TalqElement *configRoot) {
  using namespace setting;
  StoredOptions stored;
  stored.Values = NothingStored();
  // The look-ups only read; they take the element as the tree's writers do.
  TalqElement *options = TalqFindPath(const_cast<TalqElement *>(configRoot), kOptions);
  if (!options) return stored;
  stored.HasOptions = true;
  OptionsValues &v = stored.Values;
  v.EmailClient = GetAttributeText(options, kEmailClient);
  v.StartWithWindows = IsOn(options, kStartWithWindows);
  v.CheckInterval = GetAttributeText(options, kInterval);
  v.AutoCheck = !v.CheckInterval.empty();
  const std::string sizeLimit = GetAttributeText(options, kSizeLimit);
  v.SizeLimitOn = !sizeLimit.empty();
  std::int64_t kilobytes = 0;
  v.SizeLimit = ParseDecimal(sizeLimit, kInteger32, kilobytes) ? static_cast<int>(kilobytes) : 0;
  v.RunClientExit = IsOn(options, kRunClientExit);
  v.ClearSpamExit = IsOn(options, kClearSpamExit);
  if (TalqElement *smtp = TalqFindPath(options, kSmtpServer)) {
    stored.HasSmtpServer = true;
    ReadSmtpServerInto(smtp, v);
  }
  if (TalqElement *rules = TalqFindPath(options, kFilterRules)) {
    stored.HasFilterRules = true;
    v.FilterChinese = IsOn(rules, kDenyChinese);
    v.FilterKorean = IsOn(rules, kDenyKorean);
    v.FilterAsian = IsOn(rules, kDenyAsian);
    v.FilterJapanese = IsOn(rules, kDenyJapanese);
  }
  return stored;
}

OptionsValues ReadSmtpServer(const TalqElement *smtpServer) {
  OptionsValues values = NothingStored();
  ReadSmtpServerInto(smtpServer, values);
  return values;
}

const TalqElement *FindSmtpServer(const Configuration &config) {
  return TalqFindPath(TalqFindPath(config.ConfigRoot, setting::kOptions), setting::kSmtpServer);
}

TalqElement *WriteOptions(Configuration &config, const OptionsValues &values) {
  using namespace setting;
  if (!config.ConfigRoot) return nullptr;
  if (TalqElement *old = TalqFindPath(config.ConfigRoot, kOptions)) TalqClearElement(old);

  TalqElement *options = TalqAppendElement(config.ConfigRoot, kOptions, 0, nGrowBy);
  Put(options, kEmailClient, values.EmailClient);
  Flag(options, kStartWithWindows, values.StartWithWindows);
  if (values.AutoCheck) Put(options, kInterval, values.CheckInterval);
  if (values.SizeLimitOn) Put(options, kSizeLimit, std::to_string(values.SizeLimit));
  Flag(options, kRunClientExit, values.RunClientExit);
  Flag(options, kClearSpamExit, values.ClearSpamExit);

  TalqElement *smtp = TalqAppendElement(options, kSmtpServer, 0, nGrowBy);
  Put(smtp, kServerName, values.SmtpServer);
  Put(smtp, kServerPort, values.SmtpServerPort);
  if (values.SmtpAuthentication) {
    Put(smtp, kAccount, values.SmtpAccount);
    Put(smtp, kPassword, values.SmtpPassword);
  }

  TalqElement *rules = TalqAppendElement(options, kFilterRules, 0, nGrowBy);
  Flag(rules, kDenyChinese, values.FilterChinese);
  Flag(rules, kDenyKorean, values.FilterKorean);
  Flag(rules, kDenyAsian, values.FilterAsian);
  Flag(rules, kDenyJapanese, values.FilterJapanese);
  return options;
}

}  // namespace qnf
