#include "engine/ListVerdict.h"

#include "platform/text/AsciiText.h"

namespace qnf {

namespace {

bool Holds(const std::vector<std::string> &list, const std::string &text) {
  for (const auto &entry : list)
    if (ascii::IEquals(entry, text)) return true;
  return false;
}

}  // namespace

Verdict ListVerdict(const MailMessage &message, const std::vector<std::string> &friends,
                    const std::vector<std::string> &rejecting) {
  const std::string &address = message.From.Address;
  const auto at = address.find('@');
  if (at == std::string::npos || at + 1 == address.size()) return vdSpam;
  const std::string sender = ascii::Lower(address);
  const std::string domain = sender.substr(at + 1);
  if (Holds(friends, sender) || Holds(friends, domain)) return vdKeep;
  if (Holds(rejecting, sender) || Holds(rejecting, domain)) return vdSpam;
  return vdUndecided;
}

}  // namespace qnf
