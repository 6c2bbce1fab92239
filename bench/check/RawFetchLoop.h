#pragma once
// The fetch loop of the account check without the check around it: log in
// (POP3 or IMAP4, as the account's SERVER_TYPE says), count, and for each
// message its header, size and content (POP3: TOP, LIST, RETR; IMAP4: FETCH
// of RFC822.HEADER, RFC822.SIZE, RFC822), then either
// - (Classify) the three verdicts, and the messages found spam deleted as
//   the check deletes them, the deletions committed at the end; or
// - (FetchAndDelete) no verdict, every message deleted (DELE; STORE of
//   \Deleted), the deletions committed at the end as the check commits
//   them: the bare protocol work, the floor the check's rate is measured
//   against.
// No message store, no seen table.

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

enum class RawMode { Classify, FetchAndDelete };

// `account` is a POP3 or IMAP4 EMAIL_ACCOUNT element, `configRoot` the
// QNF_CONFIGURATION it belongs to (for the language rules); the lists are
// read from `dataFolder`. A message that cannot be fetched ends the loop as
// failed, since the rate would then not cover the same work as the check's.
// Never throws.
RawOutcome RawFetchLoop(TalqElement *account, TalqElement *configRoot,
                        const std::string &dataFolder, RawMode mode);

}  // namespace qnf::bench
