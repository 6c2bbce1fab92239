#pragma once
// Finds, in one pass over a text, which of a fixed list of patterns may
// match it, with Hyperscan in prefilter mode: a pattern that matches the
// text as the matcher sees it (RegularExpression) is always reported; one
// reported may still not match. Each pattern goes through HyperscanPattern;
// one without a rewrite, or that Hyperscan cannot compile even as a
// prefilter, is left out and Covers() says so.
//
// With start bounds asked for, FirstStart also tells, for one pattern and
// one text, the leftmost offset at which any match of the pattern can
// start: from a database of that pattern alone, matched exactly (its
// rewrite's matches are a superset of the pattern's) with leftmost start
// reporting. Such databases are slower to compile and to scan with, so they
// suit short lists whose matcher runs are costly.
//
// Build once per list (block mode; a long list is compiled in parts side by
// side); Scan and FirstStart may be called from any number of threads, each
// using a scratch space of its own. Where the
// program is built without Hyperscan, or the processor lacks what it needs,
// Available() is false and nothing is covered.

#include <cstddef>
#include <string>
#include <vector>

namespace qnf {

class HyperscanScanner {
 public:
  HyperscanScanner(const std::vector<std::string> &patterns, bool startBounds);
  ~HyperscanScanner();
  HyperscanScanner(const HyperscanScanner &) = delete;
  HyperscanScanner &operator=(const HyperscanScanner &) = delete;

  // Whether Hyperscan was built in and runs on this processor.
  static bool Supported();

  bool Available() const { return Database_ != nullptr; }
  // Pattern i is in the database, so Scan reports on it.
  bool Covers(std::size_t i) const { return i < Covered_.size() && Covered_[i]; }
  std::size_t CoveredCount() const;

  // On success sets may[i] (sized to the pattern count) for every covered
  // pattern that may match `text`, leaves the others false and gives true;
  // gives false when the scan could not be made (no database, no scratch
  // space, a text too long for one block), and then `may` says nothing.
  bool Scan(const std::string &text, std::vector<bool> &may) const;

  // An offset of `text` before which no match of pattern i starts; 0 when
  // nothing is known (no start bounds, no database for the pattern, a
  // failed scan). Only worth its cost when pattern i is a candidate.
  std::size_t FirstStart(std::size_t i, const std::string &text) const;

 private:
  struct Database;
  struct StartDatabases;
  Database *Database_ = nullptr;
  StartDatabases *Starts_ = nullptr;  // null without start bounds
  std::vector<bool> Covered_;
};

}  // namespace qnf
