#pragma once
// The program keeps every text as the 8-bit bytes it read or was typed;
// widgets need QString. These two functions are the only crossing point.

#include <QString>
#include <string>

namespace qnf {

// Bytes for display: UTF-8 when the bytes are valid UTF-8, else Windows-1252
// (every byte maps to a character, so nothing is lost on screen).
QString ToDisplay(const std::string &bytes);

// Text typed into a widget, as the bytes the configuration stores (UTF-8).
std::string FromDisplay(const QString &text);

}  // namespace qnf
