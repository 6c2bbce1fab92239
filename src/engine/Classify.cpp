#include "engine/Classify.h"

#include "engine/ListVerdict.h"
#include "engine/ScoreVerdict.h"

namespace qnf {

Verdict Classify(const MailMessage &message, const std::vector<std::string> &friends,
                 const std::vector<std::string> &rejecting, const std::vector<std::string> &filters,
                 const LanguageRules &rules, const std::string &address,
                 const std::atomic<bool> &stop) {
  Verdict verdict = ListVerdict(message, friends, rejecting);
  if (verdict != vdUndecided) return verdict;
  verdict = LanguageVerdict(message, rules);
  if (verdict == vdSpam || stop.load()) return verdict;
  return ScoreVerdict(message, filters, address, stop);
}

}  // namespace qnf
