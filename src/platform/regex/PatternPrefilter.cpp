#include "platform/regex/PatternPrefilter.h"

#include "platform/regex/RequiredLiterals.h"

namespace qnf {

PatternPrefilter::PatternPrefilter(const std::vector<std::string> &patterns) {
  Literals_.reserve(patterns.size());
  for (const auto &pattern : patterns) {
    std::vector<std::vector<std::size_t>> groups;
    for (const auto &group : RequiredLiterals(pattern)) {
      std::vector<std::size_t> ids;
      for (const auto &literal : group) ids.push_back(Scanner_.Add(literal));
      groups.push_back(std::move(ids));
    }
    Literals_.push_back(std::move(groups));
  }
  Scanner_.Build();
}

std::vector<bool> PatternPrefilter::Candidates(const std::string &text) const {
  const std::vector<bool> found = Scanner_.Scan(FoldAsciiCase(text));
  std::vector<bool> candidate(Literals_.size(), false);
  for (std::size_t i = 0; i < Literals_.size(); ++i) {
    bool every = true;
    for (const auto &group : Literals_[i]) {
      bool any = false;
      for (std::size_t id : group)
        if (found[id]) {
          any = true;
          break;
        }
      if (!any) {
        every = false;
        break;
      }
    }
    candidate[i] = every;
  }
  return candidate;
}

}  // namespace qnf
