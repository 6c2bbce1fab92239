/*
 * Builds both engines over the same pattern indexes and merges their verdicts into one candidate
 * list. The Hyperscan verdict is taken where a scan succeeded and covers the pattern; the literal
 * test decides the rest. The constructor sets up Hyperscan first, because LiteralsLeft_ depends on
 * what it covers.
 */
#include "platform/regex/PatternPrefilter.h"

#include "platform/regex/RequiredLiterals.h"

namespace qnf {

PatternPrefilter::PatternPrefilter(const std::vector<std::string> &patterns, Engines engines,
                                   Starts starts) {
  if (engines == Engines::Best && HyperscanScanner::Supported()) {
    Hyperscan_ = std::make_unique<HyperscanScanner>(patterns, starts == Starts::Bounded);
    if (!Hyperscan_->Available()) Hyperscan_.reset();
  }
  // The literals of every pattern, covered ones included: they stand in
  // when a scan fails.
  Literals_.reserve(patterns.size());
  for (const auto &pattern : patterns) {
    std::vector<std::vector<std::size_t>> groups;
    for (const auto &group : RequiredLiterals(pattern)) {
      std::vector<std::size_t> ids;
      for (const auto &literal : group) ids.push_back(Scanner_.Add(literal));
      groups.push_back(std::move(ids));
    }
    // Literals_.size() is still this pattern's own index here, as its groups are pushed only
    // afterwards.
    if (!groups.empty() && !MultiPattern(Literals_.size())) LiteralsLeft_ = true;
    Literals_.push_back(std::move(groups));
  }
  Scanner_.Build();
}

bool PatternPrefilter::AlwaysRuns(std::size_t i) const {
  return !MultiPattern(i) && Literals_[i].empty();
}

bool PatternPrefilter::LiteralsAllow(std::size_t i, const std::vector<bool> &found) const {
  // Every group must be met, by any one of its members. With groups {"bar", "foo"} and {"baz"}, a
  // text holding only "foo" fails on the second.
  for (const auto &group : Literals_[i]) {
    bool any = false;
    for (std::size_t id : group)
      if (found[id]) {
        any = true;
        break;
      }
    if (!any) return false;
  }
  return true;
}

std::vector<bool> PatternPrefilter::Candidates(const std::string &text) const {
  std::vector<bool> candidate(Literals_.size(), true);
  std::vector<bool> may;
  const bool scanned = Hyperscan_ && Hyperscan_->Scan(text, may);
  if (scanned)
    for (std::size_t i = 0; i < candidate.size(); ++i)
      if (Hyperscan_->Covers(i)) candidate[i] = may[i];
  // The uncovered patterns then have no groups, and keep the initial true.
  if (scanned && !LiteralsLeft_) return candidate;
  const std::vector<bool> found = Scanner_.Scan(FoldAsciiCase(text));
  for (std::size_t i = 0; i < candidate.size(); ++i)
    if (!(scanned && Hyperscan_->Covers(i))) candidate[i] = LiteralsAllow(i, found);
  return candidate;
}

}  // namespace qnf
