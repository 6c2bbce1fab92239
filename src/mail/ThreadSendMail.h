#pragma once
// The resend: one worker thread that sends one stored message over SMTP,
// its envelope sender being the account's own address (the first address
// of the message's To list, or its From address when the To list is empty)
// and its recipients the To, then Cc, then Bcc addresses.
//
// How the resend dialog drives it, all on the user-interface thread:
//   ThreadSendMail thread(dispatcher, host);  // created suspended
//   thread.ReadSettings(FindSmtpServer(config));  // or set the four members
//   thread.MessageToSend = &message;          // kept alive until the end
//   thread.SetOnTerminate([&](WorkerThread &) {
//     report thread.SendError unless stopped; thread.FreeSmtpClient();
//     post the release of the thread; });    // never destroy it in here
//   thread.Start();
//   ... Stop button: thread.StopSending();
//   ... released later: thread.WaitFor(); destroy it.
//
// Status texts reach the dialog through SendHost::ShowSendStatus on the
// interface thread, in this order: "Connecting to SMTP server", "Sending
// message", "Disconnecting connection". Execute never throws: every
// failure, a stop included, ends the thread normally with SendError set.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "mail/SendHost.h"
#include "platform/thread/WorkerThread.h"

struct TalqElement;

namespace qnf {

class MailMessage;
class SmtpClient;

class ThreadSendMail : public WorkerThread {
 public:
  // The authentication mechanisms the client knows.
  enum class AuthMechanism : std::uint8_t { Login };

  // `dispatcher` and `host` must outlive the thread's run. The thread is
  // created suspended: Start runs it.
  ThreadSendMail(Dispatcher &dispatcher, SendHost &host);
  // Waits for the thread's end; frees the SMTP client if FreeSmtpClient
  // was not called. Never frees MessageToSend.
  ~ThreadSendMail() override;

  // Settings, written before Start and not changed while the thread runs.
  std::string SmtpUser;          // empty: no authentication
  std::string SmtpUserPassword;  // never shown, logged or put into SendError
  AuthMechanism AuthKind = AuthMechanism::Login;
  std::string SmtpHost;
  std::int32_t SmtpPort = 25;  // a value outside 1 to 65535 fails the send
  // The message to send; not owned.
  const MailMessage *MessageToSend = nullptr;

  // Empty after a successful send; the failure's text, one line, otherwise
  // (a stop gives one too). Read only after the body has ended (in the
  // terminate notification or after WaitFor).
  std::string SendError;

  // Sets the four settings from an SMTP_SERVER element as ReadSmtpServer
  // reads it (an absent element or attribute reads as ""): SmtpUser from
  // ACCOUNT, SmtpUserPassword from PASSWORD, SmtpHost from SERVER_NAME and
  // SmtpPort from SERVER_PORT, which must be plain decimal digits with a
  // value from 1 to 65535. A port that is not makes the send fail with a
  // text that names it; a password that the configuration could not decrypt
  // (config/SealedPassword.h), with an account set, makes it fail with
  // kSmtpPasswordLost. Either fails before anything is connected.
  void ReadSettings(const TalqElement *smtpServer);

  // Interface thread (or any other), at most once: sets the terminate flag
  // and makes the SMTP client give up its connection at once, so the step
  // under way fails. Nothing is read; QUIT is written only between
  // commands, never inside the log-in exchange or the message text.
  void StopSending();
  // Interface thread, after the body has ended (in the terminate
  // notification): releases the SMTP client. Throws std::logic_error while
  // the body is still running.
  void FreeSmtpClient();

 protected:
  void Execute() override;

 private:
  void SetSendStatus(const std::string &text);
  void ShowSendStatus();
  void Send(qnf::SmtpClient &client);

  std::mutex ClientLock;  // StopSending and FreeSmtpClient against each other
  std::unique_ptr<qnf::SmtpClient> SmtpClient;
  std::string SendStatus;
  SendHost &Host;
  std::string BadPortText;  // SERVER_PORT as read when it is not a port (SmtpPort -1)

  std::mutex ResultLock;  // SendError between Execute and StopSending
  bool ResultWritten = false;
};

}  // namespace qnf
