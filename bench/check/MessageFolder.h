#pragma once
// A folder of message files (a public mail corpus, say) read into memory
// as a POP3 server is to send them, for seeding a private Dovecot.

#include <string>
#include <string_view>
#include <vector>

namespace qnf::bench {

struct FolderMessage {
  std::string Name;     // path below the folder, '/'-separated
  std::string Group;    // its first folder below the top; "" for a file at the top
  std::string Content;  // as it is to be delivered (see ReadMessageFolder)
};

struct MessageFolder {
  std::vector<FolderMessage> Messages;  // sorted by Name
  std::vector<std::string> NotMail;     // names of the files passed over, sorted
};

// Reads every regular file below `folder`, sub-folders included, in the
// order of their '/'-separated names. A file whose first line (after an
// mbox "From " envelope line) is not a header field is passed over as not
// mail: an index, a command list, a JSON copy. A message loses its envelope
// line (a delivery agent does not store it) and has every bare LF made
// CR LF (the server sends the octets as stored). False with *error when the
// folder cannot be walked or a file cannot be read.
bool ReadMessageFolder(const std::string &folder, MessageFolder &out, std::string *error);

// True when `head` (the first octets of a file) starts with a header field,
// after an optional "From " envelope line: a name of letters, digits and
// hyphens, then a colon.
bool LooksLikeMail(std::string_view head);

// `text` with its first line dropped when that is a "From " envelope line,
// and every LF that does not follow a CR preceded by one.
std::string AsDelivered(std::string_view text);

}  // namespace qnf::bench
