#pragma once
// The prefilter of a header rule table: its rows grouped by the header they
// read, each group with a PatternPrefilter over its rows' patterns, so that
// one pass over a header's value tells which of the group's rows can match
// it. Built once per table; read-only afterwards, so any thread may use it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/rules/RuleTypes.h"
#include "platform/regex/PatternPrefilter.h"

namespace qnf {

class HeaderTablePrefilter {
 public:
  HeaderTablePrefilter(const HeaderRule *table, PatternPrefilter::Engines engines);

  std::size_t GroupCount() const { return Groups_.size(); }
  // The group of table row `row`, and the row's index within it.
  std::size_t GroupOf(std::size_t row) const { return GroupOf_[row]; }
  std::size_t IndexInGroup(std::size_t row) const { return IndexInGroup_[row]; }
  // The header a group's rows read (as the table names it).
  const std::string &Header(std::size_t group) const { return Groups_[group].Header; }
  const PatternPrefilter &Prefilter(std::size_t group) const { return *Groups_[group].Prefilter; }

 private:
  struct Group {
    std::string Header;
    std::unique_ptr<PatternPrefilter> Prefilter;
  };
  std::vector<Group> Groups_;
  std::vector<std::size_t> GroupOf_, IndexInGroup_;
};

}  // namespace qnf
