#pragma once
// What the SMTP tests share: a recorder of the status texts a send shows,
// and a runner that drives a send as the resend dialog does.

#include <functional>
#include <string>
#include <vector>

#include "mail/SendHost.h"
#include "mail/ThreadSendMail.h"
#include "platform/thread/LoopDispatcher.h"

namespace qnf::test {

// The three status texts of a successful send, in order.
extern const std::vector<std::string> kAllStatuses;

// Records the status texts; notes a call that does not come on the
// interface thread.
class RecordingSendHost : public SendHost {
 public:
  explicit RecordingSendHost(const LoopDispatcher &loop) : loop_(loop) {}
  void ShowSendStatus(const std::string &text) override;

  std::vector<std::string> Statuses;
  std::vector<std::string> Faults;

 private:
  const LoopDispatcher &loop_;
};

struct SendOutcome {
  bool Notified = false;  // the terminate notification ran
  std::string Error;      // SendError as the notification read it
  bool Fatal = false;     // an exception left the body
};

// Runs one send as the resend dialog does: terminate handler that reads
// SendError and frees the SMTP client, start, the loop turned until the
// notification has run (30 s at most), then the end waited for.
// `whileRunning` (may be empty) is called on the interface thread while the
// send runs, with the loop turned until it returns true; `beforeStart`
// (may be empty) runs just before the start.
SendOutcome RunSend(LoopDispatcher &loop, ThreadSendMail &thread,
                    const std::function<bool()> &whileRunning = {},
                    const std::function<void()> &beforeStart = {});

}  // namespace qnf::test
