#pragma once
// What an account check shows and hands over on the user-interface thread:
// the account's status and current step, the progress through its
// messages, the lines of the check log, and the new row of an intercepted
// message. Every call comes on the user-interface thread (through the
// dispatcher's one queue, in the order the check made them); the interface
// implements it with widgets, tests and headless tools with recorders.

#include <cstdint>
#include <string>

namespace qnf {

// What a line of the check log is; the interface gives each kind its look.
enum class LogKind : std::uint8_t {
  Plain,    // a step or a note: the empty line before an account, a stop
  Heading,  // an account's first and last line ("Check account ...", "Completed")
  Count,    // a line of numbers: the mailbox's count, the summary, copies recovered
  Failure,  // something went wrong
};

// One intercepted message as its store record holds it.
struct StoredMessage {
  std::string Id;        // strID, 36 characters, also the file name stem
  std::string From;      // strFrom, decoded sender
  std::string Subject;   // strSubject, decoded subject
  double Date = 0;       // strDateTime: local time, days since 1899-12-30
  std::string Size;      // strSize, "###,###,###"
  std::string To;        // strTo, the account's address
};

class CheckHost {
 public:
  virtual ~CheckHost() = default;
  virtual void ShowStatus(const std::string &text) = 0;  // what the account is at
  virtual void ShowStep(const std::string &text) = 0;    // the step under way
  virtual void SetProgressMax(std::int32_t max) = 0;     // where the progress ends
  virtual void StepProgress() = 0;                       // one step further
  // Appends one line to the check log: "" is an empty line; otherwise the
  // line already carries its "[time] " prefix.
  virtual void AppendLog(const std::string &line, LogKind kind) = 0;
  // A message was stored: a new top row of the list, spam counter + 1.
  virtual void MessageStored(const StoredMessage &message) = 0;
};

}  // namespace qnf
