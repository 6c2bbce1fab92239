#include "mail/ThreadSendMail.h"

#include <chrono>
#include <stdexcept>
#include <vector>

#include "config/OptionsValues.h"
#include "config/SealedPassword.h"
#include "platform/message/MailMessage.h"
#include "platform/text/DecimalText.h"
#include "platform/net/NetError.h"
#include "platform/net/ServerText.h"
#include "platform/net/SmtpClient.h"

namespace qnf {

namespace {

constexpr std::chrono::milliseconds kConnectLimit{5000};

// What the interface shows when a send was stopped before it began.
constexpr char kStoppedText[] = "Connection closed.";

}  // namespace

ThreadSendMail::ThreadSendMail(Dispatcher &dispatcher, SendHost &host)
    : WorkerThread(dispatcher), SmtpClient(new qnf::SmtpClient), Host(host) {}

ThreadSendMail::~ThreadSendMail() { WaitFor(); }

void ThreadSendMail::ReadSettings(const TalqElement *smtpServer) {
  const OptionsValues options = ReadSmtpServer(smtpServer);
  SmtpUser = options.SmtpAccount;
  SmtpUserPassword = options.SmtpPassword;
  SmtpHost = options.SmtpServer;
  const std::string &port = options.SmtpServerPort;
  std::int64_t value = 0;
  if (ParseDecimal(port, DecimalRule{false, 1, 65535}, value)) {
    SmtpPort = static_cast<std::int32_t>(value);
    BadPortText.clear();
  } else {
    SmtpPort = -1;
    BadPortText = port;
  }
}

void ThreadSendMail::SetSendStatus(const std::string &text) {
  SendStatus = text;
  Synchronize([this] { ShowSendStatus(); });
}

void ThreadSendMail::ShowSendStatus() { Host.ShowSendStatus(SendStatus); }

void ThreadSendMail::Send(qnf::SmtpClient &client) {
  SetSendStatus("Connecting to SMTP server");
  if (SmtpPort < 1 || SmtpPort > 65535) {
    const std::string port = SmtpPort == -1 ? BadPortText : std::to_string(SmtpPort);
    throw NetError("The SMTP server port \"" + port + "\" is not a port number.");
  }
  if (!MessageToSend) throw NetError("There is no message to send.");
  client.Host = SmtpHost;
  client.Port = static_cast<std::uint16_t>(SmtpPort);
  if (!SmtpUser.empty() && AuthKind == AuthMechanism::Login) {
    // Never an empty or a still protected password in its place.
    if (PasswordMustBeEnteredAgain(SmtpUserPassword)) throw NetError(kSmtpPasswordLost);
    client.Username = SmtpUser;
    client.Password = SmtpUserPassword;
  }
  client.ConnectTimeout = kConnectLimit;
  client.Connect();

  SetSendStatus("Sending message");
  const MailMessage &message = *MessageToSend;
  std::string sender;
  for (const MailAddress &to : message.Recipients) {
    if (!to.Address.empty()) {
      sender = to.Address;
      break;
    }
  }
  if (sender.empty()) sender = message.From.Address;
  std::vector<std::string> recipients;
  for (const auto *list : {&message.Recipients, &message.CcList, &message.BccList})
    for (const MailAddress &address : *list)
      if (!address.Address.empty()) recipients.push_back(address.Address);
  client.Send(sender, recipients, message.SaveToString());

  SetSendStatus("Disconnecting connection");
  client.Quit();
}

void ThreadSendMail::Execute() {
  std::string failure;
  qnf::SmtpClient *client = nullptr;
  {
    std::lock_guard<std::mutex> lock(ClientLock);
    client = SmtpClient.get();
  }
  try {
    if (!client) throw NetError("The SMTP client has been released.");
    Send(*client);
  } catch (const std::exception &e) {
    failure = e.what();
    if (failure.empty()) failure = "Sending failed.";
  } catch (...) {
    failure = "Sending failed.";
  }
  if (!failure.empty() && client) client->Quit();
  // A failure text from elsewhere than the client has not been cleaned yet.
  failure = NetError::OneLine(WithoutSecret(failure, SmtpUserPassword));
  std::lock_guard<std::mutex> lock(ResultLock);
  SendError = failure;
  ResultWritten = true;
}

void ThreadSendMail::StopSending() {
  Terminate();
  {
    // A stop before the body has begun skips it (see WorkerThread); the
    // send must not then look like a success.
    std::lock_guard<std::mutex> lock(ResultLock);
    if (!ResultWritten) SendError = kStoppedText;
  }
  std::lock_guard<std::mutex> lock(ClientLock);
  if (SmtpClient) SmtpClient->Stop();
}

void ThreadSendMail::FreeSmtpClient() {
  if (!BodyEnded()) throw std::logic_error("FreeSmtpClient runs after the send has ended");
  std::lock_guard<std::mutex> lock(ClientLock);
  SmtpClient.reset();
}

}  // namespace qnf
