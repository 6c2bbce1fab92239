#pragma once
// Conversion of text in a named character set to Unicode, for display.
// The names come from hostile mail (an encoded word, a Content-Type
// parameter); a name is only ever looked up, never used as a path.

#include <QString>
#include <optional>
#include <string_view>

namespace qnf {

// `bytes` read in the character set `charset` (any letter case, outer
// white space and an RFC 2231 language suffix "*lang" allowed). A label of
// the WHATWG Encoding Standard, or a Windows name that mail carries
// (EncodingLabels.h), reads as the standard's encoding for it, and as the
// standard decodes: a byte order mark overrides the label; gb2312 and gbk
// read as GB18030, big5 as Big5-HKSCS, iso-8859-1 and latin1 as
// Windows-1252, shift_jis as Windows-31J, euc-kr and ks_c_5601-1987 as
// CP949; the labels of the standard's "replacement" encoding (iso-2022-kr,
// hz-gb-2312, iso-2022-cn) make any text one U+FFFD; x-user-defined reads
// bytes 0x80-0xFF as U+F780-U+F7FF. Any other name is read by iconv when
// iconv knows it. A byte sequence that is invalid in the charset becomes
// one U+FFFD and the text after it is still converted.
//
// Empty when nothing is declared: no name, an unknown or malformed name,
// or us-ascii (which says nothing of 8-bit bytes).
std::optional<QString> DecodeCharset(std::string_view bytes, std::string_view charset);

// Whether DecodeCharset reads text in `charset` (it declares something).
bool KnownCharset(std::string_view charset);

// `bytes` as UTF-8 when they are valid UTF-8; empty when they are not.
std::optional<QString> DecodeValidUtf8(std::string_view bytes);

// Windows-1252, with the five unassigned bytes as the C1 controls of the
// same value, so that every byte gives a character.
QString DecodeWindows1252(std::string_view bytes);

}  // namespace qnf
