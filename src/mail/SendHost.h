#pragma once
// What a resend shows on the user-interface thread: how far the sending of
// the message has come. Every call comes on the user-interface thread
// (through Dispatcher::Synchronize, while the sending thread waits); the
// interface implements it, tests with a recorder.

#include <string>

namespace qnf {

class SendHost {
 public:
  virtual ~SendHost() = default;
  // The step the resend has reached, one line of text ("Connecting to SMTP
  // server", "Sending message", "Disconnecting connection").
  virtual void ShowSendStatus(const std::string &text) = 0;
};

}  // namespace qnf
