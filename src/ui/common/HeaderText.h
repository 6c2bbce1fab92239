#pragma once
// Header texts for display. The program holds a decoded header as octets
// only (the encoded words' charsets are read past, see DecodeHeader); the
// message's raw header still names them, so what is shown is converted
// piece by piece, while the octets themselves stay as they are.

#include <QString>
#include <string>

namespace qnf {

// Header bytes outside any encoded word: UTF-8 when they are valid UTF-8
// (mail that sends 8-bit headers mostly sends them so, whatever its body's
// charset), else in the message's Content-Type charset `messageCharset`
// (mail in a national charset often sends its subject so, undeclared)
// when that charset reads ASCII as ASCII, else Windows-1252.
QString RawHeaderToDisplay(const std::string &bytes, const std::string &messageCharset);

// A decoded header as shown. `shown` is the text the program holds for it:
// `rawValue` (the header's value with its encoded words, as the message
// holds it) decoded by DecodeHeader, and perhaps cut by the message store
// to its first octets and "...". When `rawValue` decodes to `shown` in one
// of those ways, each encoded word shows in the charset it names (adjacent
// words of one charset together, so a character split between them shows
// whole) and the text between words as RawHeaderToDisplay; otherwise all of
// `shown` shows as RawHeaderToDisplay.
QString HeaderToDisplay(const std::string &shown, const std::string &rawValue, const std::string &messageCharset);

}  // namespace qnf
