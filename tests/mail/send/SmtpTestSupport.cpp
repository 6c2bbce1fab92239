/*
 * Runs one send thread to its end while the calling thread turns the loop. The terminate handler
 * copies the error before it frees the client, and sets Notified last, because the loop waits for
 * that flag. RunSend returns only after WaitFor, so its locals outlive the handler's use of them.
 */
#include "SmtpTestSupport.h"

#include <chrono>

namespace qnf::test {

const std::vector<std::string> kAllStatuses = {
    "Connecting to SMTP server", "Sending message", "Disconnecting connection"};

void RecordingSendHost::ShowSendStatus(const std::string &text) {
  if (!loop_.OnUiThread()) Faults.push_back("status off the interface thread: " + text);
  Statuses.push_back(text);
}

SendOutcome RunSend(LoopDispatcher &loop, ThreadSendMail &thread,
                    const std::function<bool()> &whileRunning,
                    const std::function<void()> &beforeStart) {
  using namespace std::chrono_literals;
  SendOutcome outcome;
  thread.SetOnTerminate([&](WorkerThread &) {
    outcome.Error = thread.SendError;
    outcome.Fatal = thread.FatalException() != nullptr;
    thread.FreeSmtpClient();
    outcome.Notified = true;
  });
  if (beforeStart) beforeStart();
  thread.Start();
  // Notified ends this wait too, so a send that finishes early does not hold it for 30 s.
  if (whileRunning) loop.RunUntil([&] { return outcome.Notified || whileRunning(); }, 30s);
  loop.RunUntil([&] { return outcome.Notified; }, 30s);
  if (!outcome.Notified) {
    // Never leave a worker behind: break its connection, fail its
    // synchronized calls, and let the test fail on Notified.
    thread.StopSending();
    loop.Close();
  }
  thread.WaitFor();
  return outcome;
}

}  // namespace qnf::test
