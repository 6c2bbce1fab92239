#pragma once
// Skips, for one text, the patterns of a fixed list that cannot match it.
// Every pattern that can match is a candidate, so running Boost on the
// candidates alone gives the same results as running every pattern.
//
// Two engines rule patterns out:
// - Hyperscan (HyperscanScanner), one pass over the text for every pattern
//   it covers;
// - required literals (RequiredLiterals), one Aho-Corasick pass: a pattern
//   with a group of required literals that all miss the text is not a
//   candidate. It serves the patterns Hyperscan does not cover, and all of
//   them where Hyperscan is not built in, the processor lacks it, a scan
//   fails, or the caller asks for literals alone.
// A pattern neither engine knows anything of is always a candidate.
//
// With start bounds (a short list whose matcher runs are costly), Hyperscan
// also tells where the first possible match of a pattern starts, so that
// the matcher need not try every earlier position (RegularExpression's
// Search from an offset).
//
// Build once per list; Candidates may be called from any thread.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/regex/HyperscanScanner.h"
#include "platform/regex/LiteralScanner.h"

namespace qnf {

class PatternPrefilter {
 public:
  enum class Engines { Best, LiteralsOnly };
  enum class Starts { No, Bounded };

  explicit PatternPrefilter(const std::vector<std::string> &patterns,
                            Engines engines = Engines::Best, Starts starts = Starts::No);

  // candidate[i] is false only when pattern i cannot match `text` as the
  // matcher sees it (the whole text, NUL bytes included).
  std::vector<bool> Candidates(const std::string &text) const;
  // An offset of `text` before which no match of pattern i starts (0 when
  // nothing is known, always without start bounds). For candidates only:
  // it costs a scan of its own.
  std::size_t FirstStart(std::size_t i, const std::string &text) const {
    return Hyperscan_ ? Hyperscan_->FirstStart(i, text) : 0;
  }

  // Pattern i is always a candidate (neither engine knows anything of it).
  bool AlwaysRuns(std::size_t i) const;
  // Pattern i is ruled in or out by Hyperscan.
  bool MultiPattern(std::size_t i) const { return Hyperscan_ && Hyperscan_->Covers(i); }
  std::size_t Size() const { return Literals_.size(); }

 private:
  // The literal test for pattern i, given the literals found in the text.
  bool LiteralsAllow(std::size_t i, const std::vector<bool> &found) const;

  LiteralScanner Scanner_;
  // Per pattern, its groups of literal ids.
  std::vector<std::vector<std::vector<std::size_t>>> Literals_;
  std::unique_ptr<HyperscanScanner> Hyperscan_;  // null with literals only
  // Some pattern outside Hyperscan's database has literals to test.
  bool LiteralsLeft_ = false;
};

}  // namespace qnf
