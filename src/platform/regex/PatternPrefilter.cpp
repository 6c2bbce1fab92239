#include "platform/regex/PatternPrefilter.h"

#include "platform/regex/RequiredLiterals.h"

namespace qnf {

PatternPrefilter::PatternPrefilter(const std::vector<std::string> &patterns) {
  Literals_.reserve(patterns.size());
  for (const auto &pattern : patterns) {
    std::vector<std::size_t> ids;
    for (const auto &literal : RequiredLiterals(pattern)) ids.push_back(Scanner_.Add(literal));
    Literals_.push_back(std::move(ids));
  }
  Scanner_.Build();
}

std::vector<bool> PatternPrefilter::Candidates(const std::string &text) const {
  const auto nul = text.find('\0');
  const std::vector<bool> found =
      Scanner_.Scan(FoldAsciiCase(nul == std::string::npos ? text : text.substr(0, nul)));
  std::vector<bool> candidate(Literals_.size(), false);
  for (std::size_t i = 0; i < Literals_.size(); ++i) {
    if (Literals_[i].empty()) {
      candidate[i] = true;
      continue;
    }
    for (std::size_t id : Literals_[i])
      if (found[id]) {
        candidate[i] = true;
        break;
      }
  }
  return candidate;
}

}  // namespace qnf
