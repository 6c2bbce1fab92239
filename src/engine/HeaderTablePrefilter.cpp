#include "engine/HeaderTablePrefilter.h"

namespace qnf {

HeaderTablePrefilter::HeaderTablePrefilter(const HeaderRule *table,
                                           PatternPrefilter::Engines engines) {
  std::vector<std::vector<std::string>> patterns;
  for (std::size_t row = 0; table[row].Pattern; ++row) {
    std::size_t group = 0;
    // Grouped by the name as written: rows that spell one header two ways
    // only end up in two groups, each read by its own lookup.
    while (group < Groups_.size() && Groups_[group].Header != table[row].Header) ++group;
    if (group == Groups_.size()) {
      Groups_.push_back({table[row].Header, nullptr});
      patterns.emplace_back();
    }
    GroupOf_.push_back(group);
    IndexInGroup_.push_back(patterns[group].size());
    patterns[group].emplace_back(table[row].Pattern);
  }
  for (std::size_t group = 0; group < Groups_.size(); ++group)
    Groups_[group].Prefilter = std::make_unique<PatternPrefilter>(patterns[group], engines);
}

}  // namespace qnf
