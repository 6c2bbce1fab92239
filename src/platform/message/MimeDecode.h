#pragma once
// Decoders for the MIME encodings of header words and of bodies. No
// character set is converted anywhere: the decoded octets are the text.
// Where a header line's words name their character sets, EncodedWordRuns
// gives the octets together with those names, so that a display can convert
// each piece by its own charset.
//
// The word decoders (Base64Value, DecodeBase64, DecodeQuotedPrintable,
// DecodeEncodedWords) behave exactly as the header decoding of the checking
// engine and the message object need: every input gives a result, broken
// input is decoded as far as the rules below say or left as it stands.
// The body decoders share their logic and differ only where bodies differ
// (line ends and soft line breaks). All functions are pure.

#include <string>
#include <string_view>
#include <vector>

namespace qnf {

// The value 0..63 of one base64 character; every byte outside "A-Za-z0-9+"
// gives 63 ("/" itself, and "=", blanks, line ends, "-", "_", bytes >= 0x80).
int Base64Value(char c);

// Base64 text of an encoded word to octets. Decoding stops at the first
// "="; bytes outside the alphabet are not skipped but count as 63 in their
// position, so a stray blank shifts every later character. An unfinished
// last group gives only the octets its characters complete.
std::string DecodeBase64(std::string_view text);

// The text of a "Q" encoded word to octets: "=" and two characters of
// "0-9A-F" become that octet, "_" becomes a blank, everything else (a lone
// "=", "=" with lower-case hexadecimal digits) is copied unchanged.
std::string DecodeQuotedPrintable(std::string_view text);

// One header line with its encoded words ("=?charset?encoding?text?=",
// encoding Q or B in either case) decoded; the charset is read past. Text
// around the words is kept, except white space between two adjacent words.
// From an unfinished word on, the rest of the line stays as it stands; a
// word with another encoding name gives its encoded text unchanged.
std::string DecodeEncodedWords(std::string_view line);

// One piece of a header line as DecodeEncodedWords reads it: the decoded
// octets of a Q or B word with the character-set name that word gives (as
// written, possibly empty), or text that stood outside any decoded word
// (Encoded false, CharSet empty).
struct HeaderRun {
  std::string Octets;
  std::string CharSet;
  bool Encoded = false;
};

// The pieces of DecodeEncodedWords(line) in order; their octets joined are
// exactly that decoded line. Empty pieces are left out.
std::vector<HeaderRun> EncodedWordRuns(std::string_view line);

// A base64 body to octets: characters outside the alphabet (line ends,
// blanks, garbage) are skipped; decoding stops at the first "=".
std::string DecodeBase64Body(std::string_view text);

// A quoted-printable body to octets: "=" and two characters of "0-9A-F"
// become that octet, "=" at the end of a line (blanks may follow it) joins
// the line to the next, everything else is copied unchanged ("_" included).
// Line ends stay as they were (CR LF or LF).
std::string DecodeQuotedPrintableBody(std::string_view text);

}  // namespace qnf
