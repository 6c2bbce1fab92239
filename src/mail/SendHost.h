#pragma once
// What a resend shows on the user-interface thread: the resend progress
// dialog's status label. Every call comes on the user-interface thread
// (through Dispatcher::Synchronize, while the sending thread waits); the
// interface implements it with the dialog, tests with a recorder.

#include <string>

namespace qnf {

class SendHost {
 public:
  virtual ~SendHost() = default;
  // lblStatus: the status text the send has reached.
  virtual void ShowSendStatus(const std::string &text) = 0;
};

}  // namespace qnf
