#pragma once
// What an account check shows and hands over on the user-interface thread:
// the check progress dialog's labels and progress bar, the main window's log
// pane, and the new row of an intercepted message. Every call comes on the
// user-interface thread (through the dispatcher's one queue, in the order
// the check made them); the interface implements it with widgets, tests
// and headless tools with recorders.

#include <cstdint>
#include <string>

namespace qnf {

struct LogColour {
  std::uint8_t Red = 0, Green = 0, Blue = 0;
  friend bool operator==(LogColour a, LogColour b) {
    return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
  }
  friend bool operator!=(LogColour a, LogColour b) { return !(a == b); }
};
inline constexpr LogColour kLogBlue{0, 0, 255};
inline constexpr LogColour kLogRed{255, 0, 0};
inline constexpr LogColour kLogMaroon{128, 0, 0};
inline constexpr LogColour kLogBlack{0, 0, 0};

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
  virtual void ShowStatus(const std::string &text) = 0;    // lblStatus
  virtual void ShowStep(const std::string &text) = 0;      // lblMsgStatus
  virtual void SetProgressMax(std::int32_t max) = 0;       // prbMain maximum
  virtual void StepProgress() = 0;                         // prbMain position + 1
  // Appends one line to the log pane: "" is an empty line; otherwise the
  // line already carries its "[time] " prefix.
  virtual void AppendLog(const std::string &line, LogColour colour) = 0;
  // A message was stored: a new top row of the list, spam counter + 1.
  virtual void MessageStored(const StoredMessage &message) = 0;
};

}  // namespace qnf
