#pragma once
// The sender and subject of a message-list row as shown. Its MS150 record
// holds them as decoded octets without the charsets their encoded words
// named; the stored message file beside it still holds the raw header, so
// the charsets are read from there. Neither the record nor the file is
// changed, and a file that is missing, unreadable or does not match the
// record only costs the charsets (the record's octets then show by the
// rule for undeclared text).

#include <QString>
#include <string>

#include "engine/CheckHost.h"

namespace qnf {

struct StoredRowText {
  QString From;
  QString Subject;
};

// `row` as read from its record (or as just stored); `messageFile` the path
// of its message file.
StoredRowText ShownRowText(const StoredMessage &row, const std::string &messageFile);

}  // namespace qnf
