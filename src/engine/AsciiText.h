#pragma once
// Letter-case helpers for the classification steps. Only ASCII letters
// change case; every byte of 0x80 or above stands for itself.

#include <string>

namespace qnf {

std::string AsciiLower(const std::string &text);
std::string AsciiUpper(const std::string &text);
bool EqualsIgnoringCase(const std::string &a, const std::string &b);
// True when `needle` occurs in `haystack`, letter case aside.
bool ContainsIgnoringCase(const std::string &haystack, const std::string &needle);

}  // namespace qnf
