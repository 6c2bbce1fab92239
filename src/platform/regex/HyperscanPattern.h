#pragma once
// Rewrites a pattern of the matcher's dialect (Boost.Regex, Perl syntax,
// case-insensitive, classic locale, "." matching line breaks) into a
// pattern for Hyperscan whose matches are a superset of the original's:
// compiled with HS_FLAG_CASELESS and HS_FLAG_DOTALL, it matches somewhere in
// every text the original matches somewhere in. It serves only to rule out
// patterns before Boost is asked, never to decide a match.
//
// Conservative by construction: only syntax read with certainty is passed
// on, rewritten so that no reading of Hyperscan's can differ from Boost's:
// - class escapes (\d \w \s and their negations) become explicit byte
//   sets, as Boost's classic locale defines them, and Boost's \l and \u
//   the set of all ASCII letters;
// - every other literal byte but a letter or digit is written as \xHH;
// - "^", "$", \A, \z, \Z, \G, \<, \> and lookaround groups are left out
//   (Boost's line anchors also stop at \r and \f; leaving out a zero-width
//   test only widens the matches);
// - capturing and atomic groups become plain groups, lazy and possessive
//   quantifiers greedy ones;
// - a counted repeat beyond `maxCounted` becomes an open one ({2,99} with a
//   limit of 50 becomes {2,}), which keeps Hyperscan's compile short.
// Anything else (back-references, inline options, \Q...\E, POSIX classes,
// Boost's \h \v, unusual quantifier forms, ...) gives the empty
// result: the pattern has no rewrite and must always be run.

#include <string>

namespace qnf {

inline constexpr unsigned long kHyperscanMaxCounted = 50;

// The rewrite, or an empty string when there is none.
std::string HyperscanPattern(const std::string &pattern,
                             unsigned long maxCounted = kHyperscanMaxCounted);

}  // namespace qnf
