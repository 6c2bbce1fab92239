// The values of the options dialog, the one writer of the OPTIONS element,
// and the one way code outside config/ reads it. A default-constructed
// OptionsValues holds the dialog's initial values, which are also the
// first-run options of the program.
#pragma once

#include <cstdint>
#include <optional>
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

  // CheckInterval as a number of minutes: a whole number in 64 bits (an
  // optional sign and decimal digits, nothing else); none otherwise.
  std::optional<std::int64_t> IntervalMinutes() const;
};

// OPTIONS as the configuration holds it. Values holds what is stored: a
// flag or a text that is left out reads as off or empty, and so does all
// that a missing element would hold; the Has flags tell which elements are
// there at all. As read, AutoCheck is whether INTERVAL is not empty and
// CheckInterval is its text; SizeLimitOn is whether SIZE_LIMIT is not
// empty and SizeLimit its number (a whole number in 32 bits, 0 when it is
// none); SmtpAuthentication is whether ACCOUNT is not empty.
struct StoredOptions {
  bool HasOptions = false;      // OPTIONS
  bool HasSmtpServer = false;   // OPTIONS/SMTP_SERVER
  bool HasFilterRules = false;  // OPTIONS/FILTER_RULES
  OptionsValues Values;
};

// Reads OPTIONS below the configuration root (null: nothing stored).
StoredOptions ReadOptions(const TalqElement *configRoot);
// The SMTP server's values of an SMTP_SERVER element, as ReadOptions reads
// them (null: nothing stored); the other values are as for no OPTIONS.
OptionsValues ReadSmtpServer(const TalqElement *smtpServer);
// The SMTP_SERVER element of the options, for the resend, which reads it
// when it starts; null when there is none.
const TalqElement *FindSmtpServer(const Configuration &config);

// Clears the OPTIONS element under ConfigRoot (if any) and appends a new one
// with its SMTP_SERVER and FILTER_RULES children, every value quoted, in
// the stored order. Does not save and checks nothing (the dialog validates
// the port and the account first). Returns the new element, or null when
// the configuration has no ConfigRoot.
TalqElement *WriteOptions(Configuration &config, const OptionsValues &values);

}  // namespace qnf
