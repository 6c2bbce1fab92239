#pragma once
// The first classification step: the sender against the friends list and
// the rejecting list.

#include <string>
#include <vector>

#include "engine/Verdict.h"
#include "platform/message/MailMessage.h"

namespace qnf {

// vdSpam for a sender address without "@" or whose first "@" is its last
// character (an empty sender too), before any list is consulted. Otherwise
// vdKeep when a friends entry equals the whole address or the text after
// its first "@", then vdSpam when a rejecting entry does, else vdUndecided.
// Entries are compared whole, letter case aside, exactly as read.
Verdict ListVerdict(const MailMessage &message, const std::vector<std::string> &friends,
                    const std::vector<std::string> &rejecting);

}  // namespace qnf
