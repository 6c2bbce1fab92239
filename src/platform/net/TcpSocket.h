#pragma once
// A TCP connection for the line-based mail protocols.
//
// Threads. One thread owns the socket: it connects, reads, writes and
// closes. One other thread may call Stop at any time (a stop pressed in the
// interface while the owner is blocked in a read that has no time limit).
// Stop writes a goodbye line, reads nothing and shuts the socket down, so a
// blocked read or write of the owner fails at once; the descriptor itself
// is closed only by the owner (Close or the destructor), so it is never
// reused under a blocked call. Lines are written whole under a write lock,
// so a goodbye never lands inside a command.
//
// A read never waits for ever: a peer that sends nothing for the silence
// limit (10 minutes) fails the read with a text that says so, and the
// socket is closed, as the protocol can no longer be followed.
//
// Every failure throws NetError with one line of text. A transport failure
// and the peer's close leave the socket closed (the protocol can no longer
// be followed); the owner may Connect again unless a Stop came, which is
// final for the object. A line over the limit is read to its end and
// dropped as it arrives (memory stays bounded whatever its length) and
// reported as LongLineError; the socket stays open and in step, and the
// protocol decides what the rest of the reply is worth.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

struct addrinfo;

namespace qnf {

class TcpSocket {
 public:
  using Clock = std::chrono::steady_clock;

  // Longest line accepted from the peer, without its line end.
  static constexpr std::size_t kMaxLineLength = 1022976;
  // How long a read waits for the peer's next octet.
  static constexpr std::chrono::milliseconds kSilenceLimit = std::chrono::minutes(10);

  // The silence limit of every socket of the process: kSilenceLimit unless
  // set. For tests only, which shorten it to see a silent server end a
  // check; set it before any socket reads.
  static void SetSilenceLimit(std::chrono::milliseconds limit);
  static std::chrono::milliseconds SilenceLimit();
  // "The server did not answer for <limit>.", the limit in minutes,
  // seconds or milliseconds, whichever is whole.
  static std::string SilenceText(std::chrono::milliseconds limit);

  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket &) = delete;
  TcpSocket &operator=(const TcpSocket &) = delete;

  // Resolves `host` and tries every address in turn until one accepts; the
  // whole attempt, all addresses together, is limited to `limit` (the
  // resolution itself is the system's). Reads and writes afterwards have no
  // time limit. Throws NetError (the system's text, the host and port)
  // when no address accepted, and at once after a Stop. With
  // `retryRefused`, a refused connection is tried again every 50 ms until
  // the limit: for a local server that is still starting up.
  void Connect(const std::string &host, std::uint16_t port, std::chrono::milliseconds limit,
               bool retryRefused = false);

  // Takes over `fd`, a connected blocking stream socket (one end of a
  // socketpair, say), as though Connect had made it: a test or a fuzz target
  // can then play the peer without a listener. The object closes `fd`; after
  // a Stop it does so at once and throws NetError.
  void Adopt(int fd);

  // Connected, and neither stopped nor closed after a failure.
  bool IsOpen() const;

  // Writes `line` and CR LF as one piece under the write lock. With
  // `withholdGoodbye`, a Stop from now until ReleaseGoodbye sends no
  // goodbye line (see Pop3Client: a QUIT must not commit a deletion whose
  // reply was never read).
  void WriteLine(std::string_view line, bool withholdGoodbye = false);
  // Ends a WriteLine(..., true). False when a Stop came in between: the
  // reply read since then must not be trusted.
  bool ReleaseGoodbye();

  // The next line without its CR LF (or lone LF). The view stays valid
  // until the next read. Throws NetError at the peer's close, on a
  // transport error and after the silence limit; LongLineError, once its
  // line end has been read, for a line longer than kMaxLineLength.
  std::string_view ReadLine();
  // As ReadLine, but gives up at `deadline`: false when no whole line
  // arrived by then (nothing consumed; of a line over the limit, what came
  // is dropped and the next read goes on dropping).
  bool ReadLineBefore(Clock::time_point deadline, std::string_view &line);
  // Appends exactly `count` octets to `out` (`out` grows as they arrive,
  // never by `count` at once). With `out` null the octets are read and
  // dropped.
  void ReadExact(std::uint64_t count, std::string *out);

  // Callable from any thread. Writes `goodbyeLine` (when not empty, when
  // connected and when no withheld command is pending, unless
  // `despiteWithheld`) and CR LF without reading any reply, then shuts the
  // socket down. Waits for the write lock at most a short while; a writer
  // stuck on a full send buffer does not hold the stop up. Later calls do
  // nothing.
  void Stop(std::string_view goodbyeLine, bool despiteWithheld = false);
  bool Stopped() const { return stopped_.load(); }
  // The stop wrote its goodbye line whole (after every line written before
  // it).
  bool GoodbyeSent() const { return goodbyeSent_.load(); }

  // Owner only: closes the descriptor. The object can connect again unless
  // it was stopped.
  void Close();

  // The read buffer's size in octets. Exposed for tests: it stays bounded
  // whatever the length of the lines that came.
  std::size_t BufferCapacity() const { return buffer_.size(); }

 private:
  // Reads what the peer sent into the buffer. False when nothing came by
  // `deadline`; throws at the close, on a failure and, waiting without a
  // deadline of the caller's, after the silence limit.
  bool Fill(int fd, Clock::time_point deadline, bool timed);
  int ConnectAny(addrinfo *found, Clock::time_point deadline, std::chrono::milliseconds limit,
                 std::string &lastError, bool &refused);
  [[noreturn]] void Fail(const std::string &text);
  std::string ClosedText() const;
  bool FindLine(std::string_view &line);
  // Drops buffer_[begin_, to) as part of a line over the limit.
  void DropPending(std::size_t to);
  // The dropped line has ended: throws its LongLineError.
  [[noreturn]] void EndDrop();
  void ResetReading();

  // fd_ changes only on the owner thread, always under fdMutex_; Stop reads
  // it under fdMutex_, so it never touches a closed descriptor.
  mutable std::mutex fdMutex_;
  int fd_ = -1;
  int wakeFd_ = -1;  // eventfd that interrupts a connect in progress
  std::atomic<bool> stopped_{false};
  std::atomic<bool> goodbyeSent_{false};  // a stop wrote its goodbye line

  std::timed_mutex writeMutex_;
  bool goodbyeWithheld_ = false;  // under writeMutex_

  // Read buffer (its size is its capacity): buffer_[begin_, end_) is
  // unread; scanned_ is how far a line end was already looked for.
  std::string buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t scanned_ = 0;
  // A line over the limit being dropped: its first octets, its last
  // octets (one more, for a CR that may precede the LF) and its length.
  bool dropping_ = false;
  std::string dropHead_;
  std::string dropTail_;
  std::uint64_t dropLength_ = 0;
};

}  // namespace qnf
