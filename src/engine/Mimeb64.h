#pragma once
// The MIME header decoders of the checking engine: header values holding
// RFC 2047 encoded words ("Q" or "B") turned into text for display and
// storage. The character set that a word names is read past, never
// converted: the decoded octets are the text.
//
// The word decoders DecodeEncodedWords, DecodeBase64, DecodeQuotedPrintable
// and Base64Value are shared with the message object and declared in
// platform/message/MimeDecode.h; this header brings them along. All of them
// are pure functions in namespace qnf: no state, no errors.

#include <string>
#include <string_view>

#include "platform/message/MimeDecode.h"

namespace qnf {

// Decodes a header value: splits it at line feeds, trims each piece (every
// byte up to and including the blank, 0x00-0x20, at both ends), decodes
// each piece's encoded words and joins the pieces with nothing between
// them, so a word continued on a folded line joins its neighbour directly.
std::string DecodeHeader(std::string_view value);

}  // namespace qnf
