#pragma once
// What a check left in a mailbox of a private Dovecot and in its data
// folder, measured against what the mailbox was seeded with: the invariant
// that the crash tests assert and the chaos campaign counts. After a check
// (and one more after a crash) every message is on the server or listed,
// never neither; no spam is left on the server and no ham is deleted; no
// message is listed twice; every listed copy is the whole message; and no
// file is left in "MsgStore/" that no record names.
//
// A listed copy is matched to a seeded message by its octets: the saved
// form a check writes of it (the message as received, with "no subject"
// as its Subject line when it has none). The seeded messages must differ
// in that form.

#include <string>
#include <vector>

namespace qnf::test {

class DovecotServer;

struct SeededMessage {
  std::string Base;  // the Maildir base name AddMessage returned
  std::string Raw;   // the message as delivered
  bool Spam = false; // what the check is to make of it
};

struct AuditFigures {
  int Lost = 0;         // neither on the server nor listed
  int SpamLeft = 0;     // spam still on the server (IMAP4: not flagged \Deleted)
  int HamDeleted = 0;   // ham gone from the server (or flagged)
  int ListedTwice = 0;  // messages listed more than once
  int BlankOrCut = 0;   // records whose copy is missing, empty or not a whole seeded message
  int StrayFiles = 0;   // entries of "MsgStore/" that no record names
  int Listed = 0;       // records in all
  // One line for each finding, naming the message or file.
  std::vector<std::string> Findings;

  bool Clean() const {
    return Lost + SpamLeft + HamDeleted + ListedTwice + BlankOrCut + StrayFiles == 0;
  }
  AuditFigures &operator+=(const AuditFigures &other);
};

// The copy a check writes of `raw`.
std::string SavedForm(const std::string &raw);

// Audits `user`'s mailbox on `server` (over IMAP4 a message flagged
// \Deleted counts as gone) and the store in `dataFolder`. A POP3 server
// applies the deletions of a session a moment after its QUIT: the audit
// waits up to `settle` for spam still there to go before it counts.
AuditFigures AuditMailbox(const DovecotServer &server, const std::string &user, bool imap,
                          const std::vector<SeededMessage> &seeded, const std::string &dataFolder,
                          int settleMs = 10000);

}  // namespace qnf::test
