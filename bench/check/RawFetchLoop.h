#pragma once
// The fetch loop of the account check without the check around it: log in
// over POP3, count, and for each message its header, size and content, then
// the three verdicts. No message store, no seen table, nothing deleted, so
// that its rate is the floor the check's own rate is measured against.

#include <cstdint>
#include <string>

#include "xml/TalqXML.h"

namespace qnf::bench {

struct RawOutcome {
  bool Ok = false;            // every message was fetched and classified
  std::string Failure;        // why not (one line)
  double Seconds = 0;         // login to logout
  std::int32_t Messages = 0;  // the count the server gave
  std::int32_t Spam = 0;      // spam verdicts
};

// `account` is a POP3 EMAIL_ACCOUNT element, `configRoot` the
// QNF_CONFIGURATION it belongs to (for the language rules); the lists are
// read from `dataFolder`. A message that cannot be fetched ends the loop as
// failed, since the rate would then not cover the same work as the check's.
// Never throws.
RawOutcome RawFetchLoop(TalqElement *account, TalqElement *configRoot,
                        const std::string &dataFolder);

}  // namespace qnf::bench
