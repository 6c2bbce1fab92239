// The values of one mail account and the writers of EMAIL_ACCOUNT elements.
#pragma once

#include <string>

#include "config/Configuration.h"

namespace qnf {

struct EmailAccount {
  std::string Description;      // unique key, compared exactly
  std::string Address;
  int ServerType = 0;           // 0 POP3, 1 IMAP, 2 Hotmail/MSN, 3 MAPI
  std::string IncomingServer;
  std::string AccountName;
  std::string Password;         // plain
  std::string ServerPort;       // as typed
  bool HasMapiProfile = false;  // write MAPI_PROFILE (the wizard's profile list is not empty)
  std::string MapiProfile;
};

// Appends a new EMAIL_ACCOUNT at the end of ConfigRoot with its attributes
// in the stored order, every value quoted. When previousDescription is
// given, the account with that DESCRIPTION is cleared first, so an edited
// account moves to the end. Does not save and checks nothing (the wizard
// keeps descriptions unique). Returns the new element, or null without a
// ConfigRoot.
TalqElement *PutEmailAccount(Configuration &config, const EmailAccount &account,
                             const std::string *previousDescription = nullptr);
// Clears the account with that DESCRIPTION; false when there is none.
// Does not save.
bool ClearEmailAccount(Configuration &config, const std::string &description);
// The first EMAIL_ACCOUNT whose DESCRIPTION is exactly description, or null.
TalqElement *FindEmailAccount(const Configuration &config, const std::string &description);
// An account element's values; missing attributes read as empty, a
// SERVER_TYPE that is not a decimal number as -1, and HasMapiProfile tells
// whether MAPI_PROFILE is present.
EmailAccount ReadEmailAccount(const TalqElement *account);

}  // namespace qnf
