#pragma once
// A POP3 client: plain TCP, USER/PASS login, the commands a mailbox check
// needs, multi-line replies with dot-unstuffing.
//
// Every server line is untrusted: replies are read with the socket's line
// limit, numbers are read strictly, and a multi-line reply larger than
// kMaxMessageOctets is read to its end and dropped, failing the command but
// keeping the dialogue in step.
//
// Errors are NetError: the server's reply line for a negative reply, the
// system's text for a transport failure. The password and the PASS line
// never appear in an error.
//
// Threads: the owner thread runs everything but Stop, which any thread may
// call while the owner is blocked (see TcpSocket).

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/net/TcpSocket.h"

namespace qnf {

class Pop3Client {
 public:
  // Largest header block or message accepted.
  static constexpr std::size_t kMaxMessageOctets = 128u * 1024 * 1024;

  // Settings, read at Connect.
  std::string Host;
  std::uint16_t Port = 110;
  std::string Username;
  std::string Password;
  std::chrono::milliseconds ConnectTimeout{5000};
  // Try a refused connection again until ConnectTimeout: for a local
  // server that is started just before the connection (the gateway).
  bool RetryRefused = false;
  std::size_t MaxMessageOctets = kMaxMessageOctets;

  // Connects within ConnectTimeout, requires a +OK greeting, logs in with
  // USER and PASS. On failure the connection is closed and NetError thrown.
  // A user name or password holding CR, LF or NUL is refused before any
  // connection is made.
  void Connect();
  bool Connected() const { return socket_.IsOpen(); }

  // STAT: the message count (first number of the +OK reply). Throws on a
  // negative reply and when the count cannot be read.
  std::int64_t MessageCount();
  // LIST n: the size in octets (second number of "+OK n size"); -1 when the
  // reply holds no readable size. Throws on a negative reply.
  std::int64_t MessageSize(std::int64_t number);
  // TOP n 0: the header block, unstuffed, each line ending in CR LF.
  // Throws on a negative reply.
  std::string RetrieveHeader(std::int64_t number);
  // RETR n: the whole message, unstuffed, each line ending in CR LF, into
  // `message` (replaced). False on a negative reply; throws otherwise.
  bool Retrieve(std::int64_t number, std::string &message);
  // DELE n. Throws on a negative reply and when a Stop came while the reply
  // was awaited (the stop then sent no QUIT, so the server commits
  // nothing).
  void Delete(std::int64_t number);

  // Owner: when connected, writes QUIT without reading its reply and
  // closes. Never throws.
  void Quit();
  // Any thread: writes QUIT (not while a DELE is unanswered) without
  // reading, then shuts the connection down. Final for this object.
  void Stop();
  // Owner: closes without a word.
  void Close() { socket_.Close(); }

 private:
  std::string_view Command(const std::string &line, bool withholdGoodbye = false);
  std::string_view ExpectOk(std::string_view reply);
  bool ReadMultiLine(std::string &out);
  [[noreturn]] void Failed(std::string_view reply);

  TcpSocket socket_;
};

}  // namespace qnf
