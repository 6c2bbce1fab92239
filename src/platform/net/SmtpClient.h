#pragma once
// An SMTP client for sending one message: plain TCP, EHLO with a fall-back
// to HELO, AUTH LOGIN, and the envelope and DATA exchange.
//
// Every server line is untrusted: replies must carry a three-digit code,
// and only a bounded part of a long multi-line reply is kept. A reply with
// a line longer than the socket's line limit is read to its end and fails
// its step; the connection stays usable for QUIT. Addresses that would change what a command
// line says (control bytes, angle brackets) are refused before anything is
// sent.
//
// Errors are NetError: the server's reply (its lines joined by blanks) for
// a refusal, the system's text for a transport failure. Every error that
// leaves the client has the password masked, as typed and in its Base64
// form, also when a server echoes it.
//
// Threads: the owner thread runs everything but Stop, which any thread may
// call while the owner is blocked (see TcpSocket).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/ServerText.h"
#include "platform/net/TcpSocket.h"

namespace qnf {

class SmtpClient {
 public:
  // Most octets of one reply kept for its error text and its EHLO keywords;
  // further lines are read and dropped.
  static constexpr std::size_t kMaxReplyOctets = 64 * 1024;

  // Settings, read at Connect (Username and Password at Send).
  std::string Host;
  std::uint16_t Port = 25;
  // Empty: no authentication. Otherwise AUTH LOGIN when the server offers
  // LOGIN; a server that does not is used without authentication.
  std::string Username;
  std::string Password;
  // The name EHLO and HELO carry; empty means LocalHostName().
  std::string HeloName;
  std::chrono::milliseconds ConnectTimeout{5000};

  // Connects within ConnectTimeout and requires a 220 greeting; then EHLO,
  // and when its reply is not 250, HELO, whose reply must be 250. On
  // failure the connection is closed and NetError thrown.
  void Connect();
  // As Connect, over `fd`, a connected stream socket the client takes over
  // and closes (see TcpSocket::Adopt): for tests and fuzz targets that play
  // the server without a listener.
  void ConnectOver(int fd);
  bool Connected() const { return socket_.IsOpen(); }
  // Whether the 250 reply to EHLO named LOGIN on an "AUTH " or "AUTH="
  // line (false after HELO).
  bool OffersLogin() const { return offersLogin_; }
  bool Authenticated() const { return authenticated_; }

  // Sends one message on the open connection: RSET (any reply); AUTH LOGIN
  // (334, 334, 235) when a user is set, LOGIN is offered and this
  // connection has not authenticated yet; MAIL FROM:<sender> (250); RCPT
  // TO:<address> for each recipient in order (250 or 251); DATA (354);
  // `text` with CR LF line ends (a lone CR or LF becomes CR LF, a missing
  // last line end is added) and every line that begins with "." given one
  // more; the end line "." (250). Throws NetError at the first refusal; a
  // refused address of `sender` or `recipients` throws before anything is
  // written.
  void Send(const std::string &sender, const std::vector<std::string> &recipients,
            std::string_view text);

  // Owner: when connected, writes QUIT without reading its reply (not in
  // the middle of the message text) and closes. Never throws.
  void Quit();
  // Any thread: writes QUIT when no command exchange of the login or the
  // message text is under way, reads nothing, and shuts the connection
  // down so that a blocked call fails at once. Final for this object.
  void Stop();
  // Owner: closes without a word.
  void Close() { socket_.Close(); }

  // The system's host name when it is a plain domain name, else
  // "localhost".
  static std::string LocalHostName();

 private:
  struct Reply {
    int Code = 0;
    std::vector<std::string> Lines;  // whole lines, code included
  };
  std::vector<std::string> SecretForms() const;
  template <typename Step>
  decltype(auto) Masked(Step &&step) const {
    return MaskingSecrets(SecretForms(), step);
  }
  // Runs `open` to make the connection, then the greeting and EHLO/HELO.
  void Open(const std::function<void()> &open);
  void SendOnce(const std::string &sender, const std::vector<std::string> &recipients,
                std::string_view text);
  Reply ReadReply();
  Reply Command(const std::string &line, bool withholdGoodbye = false);
  void Expect(const Reply &reply, int code, int otherCode = 0);
  [[noreturn]] void Refused(const Reply &reply);
  void NoteExtensions(const Reply &ehlo);
  void Login();
  void WriteMessageText(std::string_view text);

  TcpSocket socket_;
  bool offersLogin_ = false;
  bool authenticated_ = false;
  bool inMessageText_ = false;  // from DATA's 354 to the reply to "."
};

}  // namespace qnf
