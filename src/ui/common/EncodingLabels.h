#pragma once
// The names by which mail declares its character sets, and the encodings
// they stand for: every label of the WHATWG Encoding Standard, read as the
// encoding the standard gives it, and the Windows names that mail programs
// wrote into messages (the font charset names such as "CHINESEBIG5" and
// "GB2312_CHARSET", code page names such as "cp936").

#include <string>
#include <string_view>

namespace qnf {

// `label` as "get an encoding" reads it: without ASCII white space at
// either end, in lower case. Labels are ASCII; a byte of 0x80 or above is
// kept as it is and matches no label.
std::string NormalizedLabel(std::string_view label);

// The encoding `label` names, by its name in the Encoding Standard
// ("windows-1252", "big5", "replacement", "x-user-defined", ...), or
// "johab" for the one Windows name that has no encoding there; empty when
// `label` is none of these names. Letter case and outer white space do not
// matter.
std::string_view EncodingOfLabel(std::string_view label);

}  // namespace qnf
