#pragma once
// The message store behind one provider session: a Maildir. A message's
// identifier is its file's unique name (the part before the ':' of the info
// suffix), which stays the same while the message moves from new/ to cur/.
// A message is unread while its "2," flags lack S. Internal to the provider
// library.
//
// The folder may be changed by other programs at any time (a delivery
// agent, an IMAP server). The store keeps a sorted listing of the folder:
// a walk from the start reads the folder afresh, the steps of a walk use
// the listing (so a walk costs one reading of the folder, not one per
// message), and a file found moved or gone sends the store back to the
// folder before anything is reported. Messages delivered during a walk are
// found by the next one.
//
// Not thread-safe: one session's calls come one at a time.

#include <string>
#include <vector>

#include "mapi/SimpleMapi.h"

namespace qnf::mapi {

class MaildirStore {
 public:
  struct Entry {
    std::string Id;      // unique name
    std::string Path;    // current full path of the file
    std::string Flags;   // the letters after ":2,", "" when there are none
    bool Seen = false;   // Flags holds S
  };

  explicit MaildirStore(std::string root);

  // The folder has the sub-folders cur/ and new/.
  static bool IsMaildir(const std::string &root);

  // The message that follows `seed` in identifier (byte) order, the first
  // one when `seed` is empty; unread ones only when `unreadOnly`. The seed
  // need not name an existing message, so a walk goes on after the current
  // message was read or deleted. MAPI_E_NO_MESSAGES at the end.
  MapiResult FindNext(const std::string &seed, bool unreadOnly, Entry &found);

  // The message `id` names, checked to be where the listing has it;
  // MAPI_E_INVALID_MESSAGE when there is none.
  MapiResult Locate(const std::string &id, Entry &found);

  // Reads the message file, at most `maxSize` octets
  // (MAPI_E_TEXT_TOO_LARGE beyond).
  MapiResult ReadFile(const Entry &entry, std::size_t maxSize, std::string &text) const;

  // Adds S to the message's flags, moving it into cur/. Never replaces
  // another file.
  MapiResult MarkSeen(const Entry &entry);

  // Moves the message into cur/ of the Maildir++ folder ".Trash", which is
  // made when missing, keeping its flags. Never replaces another file.
  MapiResult MoveToTrash(const Entry &entry);

 private:
  // Reads every message file of new/ and cur/ into the listing; false, with
  // the listing dropped, when either cannot be read.
  bool Scan();
  // The first listed entry of `id`, or null.
  Entry *Listed(const std::string &id);
  // The listed entry of `id` when its file is still where the listing has it.
  bool Present(const std::string &id, Entry &found);

  std::string Root;
  std::vector<Entry> Entries;  // sorted by Id
  bool Scanned = false;
};

}  // namespace qnf::mapi
