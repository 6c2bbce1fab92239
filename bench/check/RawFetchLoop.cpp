#include "RawFetchLoop.h"

#include <atomic>
#include <chrono>
#include <exception>

#include "engine/LanguageVerdict.h"
#include "engine/ListFile.h"
#include "engine/ListVerdict.h"
#include "engine/ScoreVerdict.h"
#include "mail/POPConnection.h"
#include "platform/message/MailMessage.h"

namespace qnf::bench {

RawOutcome RawFetchLoop(TalqElement *account, TalqElement *configRoot,
                        const std::string &dataFolder) {
  using Clock = std::chrono::steady_clock;
  RawOutcome outcome;
  try {
    const auto friends = ReadListFile(dataFolder + "/" + kFriendsListFile);
    const auto rejecting = ReadListFile(dataFolder + "/" + kRejectingListFile);
    const auto filters = ReadListFile(dataFolder + "/" + kFiltersListFile);
    const LanguageRules rules = LanguageRules::FromConfiguration(configRoot);
    const std::string address = GetAttributeText(account, "ADDRESS");
    const std::atomic<bool> never{false};
    const auto start = Clock::now();
    POPConnection connection(nullptr, account);
    if (!connection.Connect()) {
      outcome.Failure = "cannot log in: " + connection.LastError;
      return outcome;
    }
    const std::int32_t total = connection.MessageCount();
    if (total < 0) {
      outcome.Failure = "cannot count the messages: " + connection.LastError;
      return outcome;
    }
    MailMessage message;
    for (std::int32_t k = 1; k <= total; ++k) {
      const std::string number = std::to_string(k);
      message.Clear();
      connection.Next();
      if (!connection.RetrieveHeader(message)) {
        outcome.Failure = "the header of message " + number + " failed: " + connection.LastError;
        return outcome;
      }
      message.Clear();
      if (connection.MessageSize() < 0 || !connection.Retrieve(message)) {
        outcome.Failure = "message " + number + " failed: " + connection.LastError;
        return outcome;
      }
      // As in the check: the rules read the raw header lines.
      if (message.Subject.empty()) message.SetHeader("Subject", "no subject");
      Verdict verdict = ListVerdict(message, friends, rejecting);
      if (verdict == vdUndecided) verdict = LanguageVerdict(message, rules);
      if (verdict == vdUndecided) verdict = ScoreVerdict(message, filters, address, never);
      outcome.Spam += verdict == vdSpam;
    }
    connection.Disconnect();
    outcome.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.Messages = total;
    outcome.Ok = true;
  } catch (const std::exception &e) {
    outcome.Failure = e.what();
  }
  return outcome;
}

}  // namespace qnf::bench
