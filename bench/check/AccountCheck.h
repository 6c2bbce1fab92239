#pragma once
// One account check as the bench runs it: the configuration loaded with its
// notices printed, then a ThreadCheckMsg on a console dispatcher whose log
// lines go to standard output, and an outcome that says whether the check
// succeeded and, when not, why.

#include <cstdint>
#include <string>

#include "config/Configuration.h"

namespace qnf::bench {

struct CheckOutcome {
  bool Succeeded = false;     // the check wrote its summary line
  std::string Failure;        // why not (one line); empty on success
  double Seconds = 0;         // from Start to the end of the body
  std::int32_t Messages = 0;  // the count the server gave; 0 until known
  // The mailbox held no messages (so there is no summary) and nothing
  // failed: the run that measures what any check costs besides its
  // messages.
  bool Empty = false;
  // The figures of the summary line.
  std::int32_t Spam = 0, Skipped = 0, Failed = 0;
};

// Loads config.DataFolder's qnfConf.dat and prints (to standard error)
// whatever the load has to say: a notice, a file recovered or set aside,
// a first run. True when the document can be checked from: loaded or
// recovered, or (only with `firstRunExpected`) the first-run document of
// a folder that held no file. `*why` receives the reason of a false.
bool LoadConfigurationLoudly(Configuration &config, bool firstRunExpected, std::string *why);

// Checks the account `description` of `dataFolder`, whose qnfConf.dat must
// exist (a folder without one is refused rather than given a first-run
// file). Passwords are read through the key of the settings folder that
// XDG_CONFIG_HOME selects. Holds the folder's lock throughout, and touches
// nothing when another process (the program) works in the folder: the
// failure then says that it is in use. Never throws.
CheckOutcome CheckAccount(const std::string &dataFolder, const std::string &description);

}  // namespace qnf::bench
