#pragma once
// Every element and attribute name of the configuration document, written
// once. The readers and writers in config/ use these, so a misspelt name
// fails to build instead of reading an empty text; code outside config/
// reads the typed records (EmailAccount, OptionsValues) and never a name.

namespace qnf::setting {

// The top element and its one attribute.
inline constexpr char kConfiguration[] = "QNF_CONFIGURATION";
inline constexpr char kVendor[] = "VENDOR";

// EMAIL_ACCOUNT and its attributes, in the order written.
inline constexpr char kEmailAccount[] = "EMAIL_ACCOUNT";
inline constexpr char kDescription[] = "DESCRIPTION";
inline constexpr char kAddress[] = "ADDRESS";
inline constexpr char kServerType[] = "SERVER_TYPE";
inline constexpr char kIncomingServer[] = "INCOMING_SERVER";
inline constexpr char kAccountName[] = "ACCOUNT_NAME";
inline constexpr char kPassword[] = "PASSWORD";       // also of SMTP_SERVER
inline constexpr char kServerPort[] = "SERVER_PORT";  // also of SMTP_SERVER
inline constexpr char kMapiProfile[] = "MAPI_PROFILE";

// OPTIONS and its attributes, in the order written.
inline constexpr char kOptions[] = "OPTIONS";
inline constexpr char kEmailClient[] = "EMAIL_CLIENT";
inline constexpr char kStartWithWindows[] = "START_WITH_WINDOWS";
inline constexpr char kInterval[] = "INTERVAL";
inline constexpr char kSizeLimit[] = "SIZE_LIMIT";
inline constexpr char kRunClientExit[] = "RUN_CLIENT_EXIT";
inline constexpr char kClearSpamExit[] = "CLEAR_SPAM_EXIT";

// OPTIONS/SMTP_SERVER; besides these, SERVER_PORT and PASSWORD above.
inline constexpr char kSmtpServer[] = "SMTP_SERVER";
inline constexpr char kServerName[] = "SERVER_NAME";
inline constexpr char kAccount[] = "ACCOUNT";

// OPTIONS/FILTER_RULES.
inline constexpr char kFilterRules[] = "FILTER_RULES";
inline constexpr char kDenyChinese[] = "DENY_CHINESE";
inline constexpr char kDenyKorean[] = "DENY_KOREAN";
inline constexpr char kDenyAsian[] = "DENY_ASIAN";
inline constexpr char kDenyJapanese[] = "DENY_JAPANESE";

// The value of a flag that is on; a flag that is off is left out.
inline constexpr char kFlagOn[] = "YES";

}  // namespace qnf::setting
