#pragma once
// Texts the user types for the configuration: the trimming the dialogs
// apply. Which values an attribute can hold is the configuration's own
// rule, StorableQuotedValue (config/StorableTree.h).

#include <string>

namespace qnf {

// The text without leading and trailing bytes of code 32 or less.
std::string TrimBlanks(const std::string &bytes);

}  // namespace qnf
