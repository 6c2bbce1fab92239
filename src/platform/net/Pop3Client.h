#pragma once
// A POP3 client: plain TCP, USER/PASS login, the commands a mailbox check
// needs, multi-line replies with dot-unstuffing.
//
// Every server line is untrusted: numbers are read strictly, and a
// multi-line reply larger than kMaxMessageOctets, or holding a line longer
// than the socket's line limit, is read to its end and dropped, failing the
// command but keeping the dialogue in step. An over-long status line fails
// its command the same way (the lines of a positive multi-line reply that
// follow it are read to their end); the connection stays usable.
//
// Errors are NetError: the server's reply line for a negative reply, the
// system's text for a transport failure. Every error that leaves the client
// has the password masked, whatever the server echoed.
//
// Threads: the owner thread runs everything but Stop, which any thread may
// call while the owner is blocked (see TcpSocket).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/net/ServerText.h"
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
  // As Connect, over `fd`, a connected stream socket the client takes over
  // and closes (see TcpSocket::Adopt): for tests and fuzz targets that play
  // the server without a listener.
  void ConnectOver(int fd);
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
  // nothing). From the first DELE of a session on, the QUIT of Quit and
  // of Stop is held back (see AllowCommit): the server commits the
  // session's deletions at a QUIT, which must wait until the caller has
  // put the copies of the deleted messages on the disk.
  void Delete(std::int64_t number);
  // Any thread: the deletions made so far may be committed, so Quit and
  // Stop write their QUIT again (until the next DELE).
  void AllowCommit() { commitHeld_.store(false); }

  // Owner: when connected, writes QUIT without reading its reply (none
  // while deletions are held back: the session then ends without
  // committing them) and closes. Never throws.
  void Quit();
  // Owner: when connected, writes QUIT and awaits its reply (as long as the
  // connection lasts; a Stop breaks the wait at once): the caller's commit
  // of the session's deletions, held back or not. True only for a +OK
  // reply, the server's word that the session's deletions are committed;
  // false when not connected, stopped, closed without a reply or answered
  // otherwise, with why in *why when given. Closes the connection in every
  // case. Never throws.
  bool QuitAndConfirm(std::string *why = nullptr);
  // Any thread: writes QUIT (not while deletions are held back; while a
  // DELE is unanswered only when AllowCommit came after it, which says its
  // copy is on the disk too) without reading, then shuts the connection
  // down. Final for this object.
  void Stop();
  // Any thread: a QUIT went out in this session (from Quit, QuitAndConfirm
  // or Stop), so the server commits the deletions sent before it, whether
  // or not its reply was read.
  bool QuitSent() const { return quitSent_.load() || socket_.GoodbyeSent(); }
  // Any thread: the last Delete wrote its DELE (whatever became of its
  // reply): a QUIT after it commits that deletion too.
  bool LastDeletionSent() const { return deletionSent_.load(); }
  // Owner: closes without a word.
  void Close() { socket_.Close(); }

 private:
  enum class Reply { SingleLine, MultiLine };
  enum class Body { Whole, TooLarge, LongLine };

  template <typename Step>
  decltype(auto) Masked(Step &&step) const {
    return MaskingSecrets({Password}, step);
  }
  // Checks the login texts, runs `open` to make the connection, then the
  // greeting, USER and PASS.
  void LogIn(const std::function<void()> &open);
  // Writes `line` and reads its status line (see Status).
  std::string_view Command(const std::string &line, Reply reply, bool withholdGoodbye = false);
  // The next status line; `what` names it in the error for a line over the
  // limit ("reply to STAT").
  std::string_view Status(const std::string &what, Reply reply);
  static std::string_view ExpectOk(std::string_view reply);
  // The lines of a multi-line reply up to its end line, unstuffed, into
  // *out (null: dropped); what became of them.
  Body ReadMultiLine(std::string *out);
  // Throws the failure of a body that was not Whole; `what` names it.
  void RequireWhole(Body body, const std::string &what) const;

  TcpSocket socket_;
  // A DELE was sent since the session began or since the last AllowCommit.
  std::atomic<bool> commitHeld_{false};
  std::atomic<bool> quitSent_{false};      // by Quit or QuitAndConfirm
  std::atomic<bool> deletionSent_{false};  // the last Delete's DELE was written
};

}  // namespace qnf
