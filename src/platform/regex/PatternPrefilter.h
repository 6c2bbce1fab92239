#pragma once
// Skips, for one text, the patterns of a fixed list that cannot match it:
// a pattern with a group of required literals (RequiredLiterals) that all
// miss the text is not a candidate. Every pattern that can match is a candidate, so running
// Boost on the candidates alone gives the same results as running every
// pattern.
//
// Build once per list; Candidates may be called from any thread.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/regex/LiteralScanner.h"

namespace qnf {

class PatternPrefilter {
 public:
  explicit PatternPrefilter(const std::vector<std::string> &patterns);

  // candidate[i] is false only when pattern i cannot match `text` as the
  // matcher sees it (the whole text, NUL bytes included).
  std::vector<bool> Candidates(const std::string &text) const;

  // Pattern i is always a candidate (nothing is known of its literals).
  bool AlwaysRuns(std::size_t i) const { return Literals_[i].empty(); }
  std::size_t Size() const { return Literals_.size(); }

 private:
  LiteralScanner Scanner_;
  // Per pattern, its groups of literal ids.
  std::vector<std::vector<std::vector<std::size_t>>> Literals_;
};

}  // namespace qnf
