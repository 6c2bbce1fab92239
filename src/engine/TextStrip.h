#pragma once
// The deletions that turn the body text into the stripped text the text
// rules search: first every tag (a "<", at least one character, the first
// ">" after it; line breaks included), then every numeric character
// reference ("&#", one to three digits, ";").
//
// Both give exactly what deleting the leftmost match again and again, each
// time searching from the start, would give, in linear time: the tag loop
// resumes where its deletion was, the reference loop also backs up far
// enough to catch a reference formed across the join.
//
// NUL bytes are ordinary characters: the whole text is searched.

#include <string>

namespace qnf {

std::string StripTags(const std::string &text);
std::string StripCharacterReferences(const std::string &text);
// StripCharacterReferences(StripTags(text)).
std::string StrippedText(const std::string &bodyText);

}  // namespace qnf
