#pragma once
// Named points in the work of a check and of the store's reconciliation at
// which a test can step in. The crash tests run a check in a child process
// that installs a hook raising SIGKILL the N-th time a named point is
// reached, so that every gap between two durable steps can be hit exactly,
// as a power cut or a kill -9 would hit it. The program installs no hook;
// reaching a point then costs one atomic load.

#include <string>

namespace qnf {

enum class CheckPoint {
  ContentFetched,   // a message's content arrived, before it is classified
  VerdictReached,   // classified, before the verdict is acted on
  CopyBegun,        // a spam's copy is created, before its first octet
  CopyHalfWritten,  // half of the copy's octets are written
  CopyWritten,      // the copy is written, before the journal knows it
  Journaled,        // the journal holds the copy's record (at the barrier,
                    // one entry after another), before the deletion takes
                    // effect
  DeletionsFlushed, // past the barrier: copies, folder and journal on the
                    // disk, before the deletions they stand for are sent
                    // (IMAP4 STORE) or committed (POP3 QUIT)
  DeletionSent,     // the server accepted the deletion (POP3: its DELE;
                    // IMAP4: the STORE of its batch, as its copy is listed)
  BeforeCommit,     // the last message done, before the session's end
  SessionCommitted, // the server confirmed the deletions, before the store knows
  SeenRecorded,     // the confirmed messages are recorded as examined,
                    // before their journal entries go
  ReconcileNamed,   // reconciling: a whole copy got its name
  ReconcileListed,  // reconciling: a copy got its record
  ReconcileReleased,// reconciling: an entry was released
  ReconcileDiscarded, // reconciling: a copy not known to be whole was removed
};

// The point's name in the crash tests' arguments: "content-fetched",
// "verdict", "copy-begun", "copy-half", "copy-written", "journaled",
// "deletions-flushed", "deletion-sent", "before-commit", "session-committed", "seen-recorded",
// "reconcile-named", "reconcile-listed", "reconcile-released",
// "reconcile-discarded".
const char *CheckPointName(CheckPoint point);
// The point of that name; false when there is none.
bool CheckPointByName(const std::string &name, CheckPoint &point);

// For tests only: installs the hook that every reached point calls (on the
// thread that reaches it); null removes it. Install it before a check
// starts and leave it for the life of the process.
using CheckPointHook = void (*)(CheckPoint point);
void SetCheckPointHook(CheckPointHook hook);

void ReachCheckPoint(CheckPoint point);

}  // namespace qnf
