// The values of the options dialog, and the one writer of the OPTIONS
// element. A default-constructed OptionsValues holds the dialog's initial
// values, which are also the first-run options of the program.
#pragma once

#include <string>

#include "config/Configuration.h"

namespace qnf {

struct OptionsValues {
  std::string EmailClient;              // EMAIL_CLIENT, always written
  bool StartWithWindows = false;        // START_WITH_WINDOWS="YES"
  bool AutoCheck = false;               // INTERVAL written only when on
  std::string CheckInterval = "10";     // minutes, as shown
  bool SizeLimitOn = true;              // SIZE_LIMIT written only when on
  int SizeLimit = 100;                  // kilobytes, written as plain digits
  bool RunClientExit = false;           // RUN_CLIENT_EXIT="YES"
  bool ClearSpamExit = false;           // CLEAR_SPAM_EXIT="YES"
  std::string SmtpServer;               // SMTP_SERVER/SERVER_NAME, always
  std::string SmtpServerPort = "25";    // SMTP_SERVER/SERVER_PORT, as typed
  bool SmtpAuthentication = false;      // ACCOUNT and PASSWORD only when on
  std::string SmtpAccount;              // already trimmed by the dialog
  std::string SmtpPassword;             // plain
  bool FilterChinese = true;            // FILTER_RULES/DENY_CHINESE
  bool FilterKorean = true;             // FILTER_RULES/DENY_KOREAN
  bool FilterAsian = true;              // FILTER_RULES/DENY_ASIAN
  bool FilterJapanese = true;           // FILTER_RULES/DENY_JAPANESE
};

// Clears the OPTIONS element under ConfigRoot (if any) and appends a new one
// with its SMTP_SERVER and FILTER_RULES children, every value quoted, in
// the stored order. Does not save and checks nothing (the dialog validates
// the port and the account first). Returns the new element, or null when
// the configuration has no ConfigRoot.
TalqElement *WriteOptions(Configuration &config, const OptionsValues &values);

}  // namespace qnf
