#pragma once
// Texts the user types for the configuration: the trimming the dialogs
// apply, and which values an attribute can hold. Values are written between
// double quotes with nothing escaped, and the file is read at its line
// breaks and scrambled with a control byte, so a double quote or a control
// character in a value would not read back as typed.

#include <string>

namespace qnf {

// The text without leading and trailing bytes of code 32 or less.
std::string TrimBlanks(const std::string &bytes);

// Whether the bytes can be stored as an attribute value and read back
// unchanged: no double quote, no control character (below 32, or 127).
bool IsStorableText(const std::string &bytes);

}  // namespace qnf
