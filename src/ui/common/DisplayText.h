#pragma once
// The program keeps every text as the 8-bit bytes it read or was typed;
// widgets need QString. These functions are the only crossing point: the
// bytes stay as they are, only what is shown is converted.

#include <QString>
#include <string>

namespace qnf {

// Bytes for which no character set is declared: UTF-8 when the bytes are
// valid UTF-8, else Windows-1252 (every byte maps to a character, so
// nothing is lost on screen).
QString ToDisplay(const std::string &bytes);

// Bytes in their declared character set `charset` (an encoded word's, a
// part's or a message's Content-Type charset). An empty, unknown or broken
// name counts as no declaration; sequences invalid in the charset show as
// U+FFFD, and the rest of the text still shows.
QString ToDisplay(const std::string &bytes, const std::string &charset);

// An HTML text (bytes) in its declared `charset` (its part's or its
// message's Content-Type charset); when that declares nothing (no name, an
// unknown one, us-ascii), in the charset its own <meta charset> or
// http-equiv Content-Type names, as a browser reads one (UTF-16 there
// reads as UTF-8, x-user-defined as Windows-1252); else as undeclared bytes.
QString HtmlToDisplay(const std::string &html, const std::string &charset);

// Text typed into a widget, as the bytes the configuration stores (UTF-8).
std::string FromDisplay(const QString &text);

}  // namespace qnf
