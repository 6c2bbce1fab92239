#pragma once
// The classification of one message by the three steps in their fixed
// order: the sender lists (whose keep ends it at once), the language rules,
// then the weighted score with the user's filters; a spam verdict of a step
// ends it too. The message's raw header lines are what the rules read.

#include <atomic>
#include <string>
#include <vector>

#include "engine/LanguageVerdict.h"
#include "engine/Verdict.h"

namespace qnf {

class MailMessage;

// `address` is the account's ADDRESS. When `stop` is set the score is not
// asked (or stops early); the result is then undecided and not to be acted
// on. Any thread.
Verdict Classify(const MailMessage &message, const std::vector<std::string> &friends,
                 const std::vector<std::string> &rejecting, const std::vector<std::string> &filters,
                 const LanguageRules &rules, const std::string &address,
                 const std::atomic<bool> &stop);

}  // namespace qnf
