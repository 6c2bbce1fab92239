#pragma once
// What the provider reads out of a message file for a MapiMessage: the
// sender, the subject and the note text. Internal to the provider library.
//
// The file is untrusted: a message without a header block, with broken
// MIME structure or bad encodings still gives what can be read; nesting is
// bounded. Texts stay 8-bit as they stand; nothing is converted between
// character sets and encoded words are left for the reader to decode.

#include <string>

namespace qnf::mapi {

struct MaildirMessage {
  // The sender as the message object reads it (SenderOf the From value):
  // its display name, encoded words as written, and its address without
  // angle brackets.
  std::string FromName;
  std::string FromAddress;
  bool HasFrom = false;     // the message has a From header
  std::string Subject;      // the Subject header, unfolded and trimmed
  // The text of the message: the body of a text message, or of the first
  // text/plain part of a multipart one, with its transfer encoding undone.
  std::string NoteText;
};

MaildirMessage ParseMaildirMessage(const std::string &text);

}  // namespace qnf::mapi
