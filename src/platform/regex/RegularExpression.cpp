#include "platform/regex/RegularExpression.h"

#include <locale>
#include <stdexcept>

#include "platform/regex/PatternCache.h"

namespace qnf {

boost::regex::flag_type RegularExpression::SyntaxOptions() {
  // Perl syntax already takes escapes inside sets, character classes,
  // intervals and back-references, and never collates by locale.
  return boost::regex::perl | boost::regex::icase;
}

std::shared_ptr<const boost::regex> RegularExpression::Compile(const std::string &pattern) {
  if (pattern.empty()) return nullptr;
  try {
    auto compiled = std::make_shared<boost::regex>();
    compiled->imbue(std::locale::classic());
    compiled->assign(pattern, SyntaxOptions());
    return compiled;
  } catch (const std::runtime_error &) {
    // boost::regex_error: the pattern does not compile and never matches.
    return nullptr;
  }
}

void RegularExpression::SetPattern(const std::string &pattern) {
  if (pattern == Pattern_ && !BuiltIn_) return;
  Pattern_ = pattern;
  BuiltIn_ = false;
  Stale_ = true;
}

void RegularExpression::SetBuiltInPattern(const std::string &pattern) {
  if (pattern == Pattern_ && BuiltIn_) return;
  Pattern_ = pattern;
  BuiltIn_ = true;
  Stale_ = true;
}

void RegularExpression::SetText(const std::string &text) { Text_ = text; }

void RegularExpression::SetText(std::string &&text) { Text_ = std::move(text); }

const boost::regex *RegularExpression::Compiled() {
  if (Stale_) {
    Compiled_ = BuiltIn_ ? PatternCache::Get(Pattern_) : Compile(Pattern_);
    Stale_ = false;
  }
  return Compiled_.get();
}

bool RegularExpression::IsValid() { return Compiled() != nullptr; }

bool RegularExpression::Search() { return SearchFrom(0); }

bool RegularExpression::SearchFrom(std::size_t from) {
  MatchPosition_ = 0;
  MatchLength_ = 0;
  const boost::regex *compiled = Compiled();
  if (!compiled) return false;
  if (from > Text_.size()) from = Text_.size();
  boost::smatch match;
  bool found = false;
  bool searched = false;
  if (from > 0) {
    try {
      // As a regex_iterator resumes: the whole text as the base, so that
      // look-behind, "\b", "^" and "\A" read it as they would from its start.
      found = boost::regex_search(Text_.cbegin() + static_cast<std::ptrdiff_t>(from), Text_.cend(),
                                  match, *compiled,
                                  boost::match_default | boost::match_prev_avail, Text_.cbegin());
      searched = true;
    } catch (const std::runtime_error &) {
      // Searched again whole below, so that the outcome is Search()'s.
    }
  }
  if (!searched) {
    try {
      found = boost::regex_search(Text_.cbegin(), Text_.cend(), match, *compiled,
                                  boost::match_default);
    } catch (const std::runtime_error &) {
      // Too complex or out of stack: no match for this pattern and text.
      return false;
    }
  }
  if (!found) return false;
  MatchPosition_ = static_cast<std::size_t>(match[0].first - Text_.cbegin()) + 1;
  MatchLength_ = static_cast<std::size_t>(match[0].second - match[0].first);
  return true;
}

std::size_t RegularExpression::Count() {
  const boost::regex *compiled = Compiled();
  if (!compiled || Text_.empty()) return 0;
  std::size_t count = 0;
  try {
    boost::sregex_iterator it(Text_.begin(), Text_.end(), *compiled, boost::match_default);
    for (const boost::sregex_iterator end; it != end; ++it) ++count;
  } catch (const std::runtime_error &) {
    // Keep what was counted before Boost gave up.
  }
  return count;
}

}  // namespace qnf
