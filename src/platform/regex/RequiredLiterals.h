#pragma once
// Literal texts that every match of a pattern must contain, for skipping
// patterns that cannot match a text before Boost is asked.
//
// RequiredLiterals(p) gives groups of texts such that, for every text T and
// every match M of p in T (as RegularExpression matches), M contains at least
// one member of every group. Texts are folded to lower case for ASCII
// letters only, the matcher's own case rule, so the caller must fold the
// searched text the same way. When nothing can be said with certainty
// (unusual syntax, a pattern that can match the empty text, classes too
// wide to list) there are no groups and the pattern must always be run.
//
// The analysis is deliberately conservative: any construct it does not read
// with certainty gives the empty result for the whole pattern.

#include <string>
#include <vector>

namespace qnf {

std::vector<std::vector<std::string>> RequiredLiterals(const std::string &pattern);

// ASCII letters to lower case, every other byte unchanged.
std::string FoldAsciiCase(const std::string &text);

}  // namespace qnf
