#include "RawFetchLoop.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

#include "config/EmailAccount.h"
#include "engine/Classify.h"
#include "engine/ListFile.h"
#include "mail/IMAPConnection.h"
#include "mail/POPConnection.h"
#include "platform/message/MailMessage.h"

namespace qnf::bench {

namespace {

std::unique_ptr<MailConnection> ConnectionFor(TalqElement *account, const EmailAccount &values) {
  if (values.Type() == MailServerType::Imap)
    return std::make_unique<IMAPConnection>(account);
  return std::make_unique<POPConnection>(account);
}

}  // namespace

RawOutcome RawFetchLoop(TalqElement *account, TalqElement *configRoot,
                        const std::string &dataFolder, RawMode mode) {
  using Clock = std::chrono::steady_clock;
  RawOutcome outcome;
  try {
    const auto friends = ReadListFile(dataFolder + "/" + kFriendsListFile);
    const auto rejecting = ReadListFile(dataFolder + "/" + kRejectingListFile);
    const auto filters = ReadListFile(dataFolder + "/" + kFiltersListFile);
    const LanguageRules rules = LanguageRules::FromConfiguration(configRoot);
    const EmailAccount values = ReadEmailAccount(account);
    const std::atomic<bool> never{false};
    const auto start = Clock::now();
    const std::unique_ptr<MailConnection> owned = ConnectionFor(account, values);
    MailConnection &connection = *owned;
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
      if (mode == RawMode::FetchAndDelete) {
        if (!connection.Delete()) {
          outcome.Failure = "deleting message " + number + " failed: " + connection.LastError;
          return outcome;
        }
        continue;
      }
      // As in the check: the rules read the raw header lines.
      if (message.Subject.empty()) message.SetHeader("Subject", "no subject");
      const Verdict verdict = Classify(message, friends, rejecting, filters, rules, values.Address, never);
      outcome.Spam += verdict == vdSpam;
      if (verdict == vdSpam && !connection.Delete()) {
        outcome.Failure = "deleting message " + number + " failed: " + connection.LastError;
        return outcome;
      }
    }
    if (!connection.CommitDeletions()) {
      outcome.Failure = "the deletions were not committed: " + connection.LastError;
      return outcome;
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
