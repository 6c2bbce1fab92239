/*
 * Reads the header of the message file to show a row's sender and subject in the charsets named
 * there.
 */
#include "ui/common/StoredRowText.h"

#include "platform/message/MailMessage.h"
#include "platform/message/MessageFileHeader.h"
#include "ui/common/HeaderText.h"

namespace qnf {

StoredRowText ShownRowText(const StoredMessage &row, const std::string &messageFile) {
  MailMessage header;
  LoadHeaderFromFile(messageFile, header);  // an unreadable file leaves it empty
  // Where a raw value does not decode to the row's octets, HeaderToDisplay shows those octets as
  // undeclared text.
  return {HeaderToDisplay(row.From, header.HeaderValue("From"), header.CharSet),
          HeaderToDisplay(row.Subject, header.HeaderValue("Subject"), header.CharSet)};
}

}  // namespace qnf
