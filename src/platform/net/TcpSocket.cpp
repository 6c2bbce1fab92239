#include "platform/net/TcpSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/net/LongLineError.h"
#include "platform/net/NetError.h"

namespace qnf {
namespace {

constexpr std::size_t kInitialBuffer = 64 * 1024;
// Room for the longest line, its CR LF and one more read.
constexpr std::size_t kMaxBuffer = TcpSocket::kMaxLineLength + 2 + kInitialBuffer;
// How long a stop waits for a writer that holds the write lock.
constexpr std::chrono::milliseconds kStopWriteWait{200};

int RemainingMs(TcpSocket::Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - TcpSocket::Clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 1000000 ? 1000000 : static_cast<int>(left.count());
}

std::string Where(const std::string &host, std::uint16_t port) {
  return host + " port " + std::to_string(port);
}

std::atomic<std::int64_t> silenceLimitMs{
    std::chrono::duration_cast<std::chrono::milliseconds>(TcpSocket::kSilenceLimit).count()};

}  // namespace

void TcpSocket::SetSilenceLimit(std::chrono::milliseconds limit) {
  silenceLimitMs.store(limit.count() > 0 ? limit.count() : 1);
}

std::chrono::milliseconds TcpSocket::SilenceLimit() {
  return std::chrono::milliseconds(silenceLimitMs.load());
}

std::string TcpSocket::SilenceText(std::chrono::milliseconds limit) {
  const std::int64_t ms = limit.count();
  std::string amount;
  if (ms % 60000 == 0)
    amount = std::to_string(ms / 60000) + (ms == 60000 ? " minute" : " minutes");
  else if (ms % 1000 == 0)
    amount = std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
  else
    amount = std::to_string(ms) + " ms";
  return "The server did not answer for " + amount + ".";
}

TcpSocket::TcpSocket() : buffer_(kInitialBuffer, '\0') {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TcpSocket::~TcpSocket() {
  Close();
  if (wakeFd_ >= 0) close(wakeFd_);
}

bool TcpSocket::IsOpen() const {
  std::lock_guard<std::mutex> lock(fdMutex_);
  return fd_ >= 0 && !stopped_.load();
}

std::string TcpSocket::ClosedText() const {
  return stopped_.load() ? "Connection closed." : "Connection closed by the server.";
}

void TcpSocket::Fail(const std::string &text) {
  Close();
  throw NetError(text);
}

// One round over the resolved addresses: the descriptor of the first that
// accepts, or -1 with the last failure in `lastError`; `refused` tells
// whether every address refused the connection.
int TcpSocket::ConnectAny(addrinfo *found, Clock::time_point deadline, std::chrono::milliseconds limit,
                          std::string &lastError, bool &refused) {
  int connected = -1;
  refused = found != nullptr;
  for (addrinfo *ai = found; ai && connected < 0; ai = ai->ai_next) {
    if (stopped_.load() || Clock::now() >= deadline) break;
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                    ai->ai_protocol);
    if (fd < 0) {
      lastError = std::strerror(errno);
      refused = false;
      continue;
    }
    int err = 0;
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      err = errno;
      if (err == EINPROGRESS) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        int n;
        do {
          n = poll(fds, wakeFd_ >= 0 ? 2 : 1, RemainingMs(deadline));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
          err = errno;
        } else if (n == 0 || !(fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
          err = stopped_.load() ? ECANCELED : ETIMEDOUT;
        } else {
          socklen_t len = sizeof err;
          if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
      }
    }
    if (err == 0) {
      connected = fd;
    } else {
      close(fd);
      if (err != ECONNREFUSED) refused = false;
      lastError = err == ETIMEDOUT ? "no answer within " + std::to_string(limit.count()) + " ms"
                                   : std::strerror(err);
    }
  }
  return connected;
}

void TcpSocket::Connect(const std::string &host, std::uint16_t port,
                        std::chrono::milliseconds limit, bool retryRefused) {
  if (stopped_.load()) throw NetError("Connection closed.");
  Close();
  if (host.empty()) throw NetError("No server name was given.");
  const Clock::time_point deadline = Clock::now() + limit;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo *found = nullptr;
  const std::string service = std::to_string(port);
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    throw NetError("Cannot find " + host + ": " +
                   (rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc)));
  }

  std::string lastError = "no address";
  int connected = -1;
  constexpr std::chrono::milliseconds kRetryPause{50};
  for (;;) {
    bool refused = false;
    connected = ConnectAny(found, deadline, limit, lastError, refused);
    if (connected >= 0 || !retryRefused || !refused || stopped_.load()) break;
    if (Clock::now() + kRetryPause >= deadline) break;
    // The pause ends early when Stop wakes the socket.
    pollfd wake{wakeFd_, POLLIN, 0};
    if (wakeFd_ < 0) {
      std::this_thread::sleep_for(kRetryPause);
      continue;
    }
    while (poll(&wake, 1, static_cast<int>(kRetryPause.count())) < 0 && errno == EINTR) {
    }
  }
  freeaddrinfo(found);

  if (connected < 0) {
    if (stopped_.load()) throw NetError("Connection closed.");
    if (Clock::now() >= deadline && lastError == "no address")
      lastError = "no answer within " + std::to_string(limit.count()) + " ms";
    throw NetError("Cannot connect to " + Where(host, port) + ": " + lastError);
  }
  // Blocking from now on: reads wait as long as the connection lasts.
  int flags = fcntl(connected, F_GETFL);
  if (flags >= 0) fcntl(connected, F_SETFL, flags & ~O_NONBLOCK);
  int one = 1;
  setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  std::lock_guard<std::mutex> lock(fdMutex_);
  if (stopped_.load()) {
    close(connected);
    throw NetError("Connection closed.");
  }
  fd_ = connected;
  ResetReading();
  buffer_.assign(kInitialBuffer, '\0');
}

void TcpSocket::Adopt(int fd) {
  Close();
  std::lock_guard<std::mutex> lock(fdMutex_);
  if (stopped_.load()) {
    close(fd);
    throw NetError("Connection closed.");
  }
  fd_ = fd;
  ResetReading();
  buffer_.assign(kInitialBuffer, '\0');
}

void TcpSocket::WriteLine(std::string_view line, bool withholdGoodbye) {
  std::string text;
  text.reserve(line.size() + 2);
  text.append(line);
  text += "\r\n";
  std::string failure;
  {
    std::lock_guard<std::timed_mutex> lock(writeMutex_);
    if (fd_ < 0 || stopped_.load()) {
      failure = fd_ < 0 && !stopped_.load() ? "Not connected." : "Connection closed.";
    } else {
      if (withholdGoodbye) goodbyeWithheld_ = true;
      std::size_t done = 0;
      while (done < text.size()) {
        ssize_t n = send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          failure = stopped_.load() ? "Connection closed." : std::strerror(errno);
          break;
        }
        done += static_cast<std::size_t>(n);
      }
    }
  }
  if (!failure.empty()) {
    if (failure == "Not connected.") throw NetError(failure);
    Fail(failure);
  }
}

bool TcpSocket::ReleaseGoodbye() {
  std::lock_guard<std::timed_mutex> lock(writeMutex_);
  goodbyeWithheld_ = false;
  return !stopped_.load();
}

bool TcpSocket::Fill(int fd, Clock::time_point deadline, bool timed) {
  if (begin_ > 0 && (end_ == buffer_.size() || begin_ >= buffer_.size() / 2)) {
    std::memmove(&buffer_[0], &buffer_[begin_], end_ - begin_);
    scanned_ = scanned_ > begin_ ? scanned_ - begin_ : 0;
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) {
    std::size_t grown = buffer_.size() * 2 > kMaxBuffer ? kMaxBuffer : buffer_.size() * 2;
    buffer_.resize(grown);
  }
  // Without a deadline of the caller's, the silence limit is the deadline
  // (a stop's shutdown wakes the wait at once).
  const std::chrono::milliseconds silence = SilenceLimit();
  if (!timed) deadline = Clock::now() + silence;
  pollfd pfd{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&pfd, 1, RemainingMs(deadline));
  } while ((ready < 0 && errno == EINTR) || (ready == 0 && Clock::now() < deadline));
  if (ready < 0) Fail(std::strerror(errno));
  if (ready == 0) {
    if (timed) return false;
    Fail(SilenceText(silence));
  }
  ssize_t n;
  do {
    n = recv(fd, &buffer_[end_], buffer_.size() - end_, 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) Fail(ClosedText());
  if (n < 0) Fail(stopped_.load() ? ClosedText() : std::string(std::strerror(errno)));
  end_ += static_cast<std::size_t>(n);
  return true;
}

void TcpSocket::DropPending(std::size_t to) {
  const std::size_t count = to - begin_;
  const char *octets = buffer_.data() + begin_;
  if (dropHead_.size() < LongLineError::kKeptOctets)
    dropHead_.append(octets, std::min(count, LongLineError::kKeptOctets - dropHead_.size()));
  // One octet more than is kept: a CR before the LF is not part of the line.
  const std::size_t tailRoom = LongLineError::kKeptOctets + 1;
  const std::size_t fresh = std::min(count, tailRoom);
  dropTail_.append(octets + count - fresh, fresh);
  if (dropTail_.size() > tailRoom) dropTail_.erase(0, dropTail_.size() - tailRoom);
  dropLength_ += count;
  dropping_ = true;
  begin_ = scanned_ = to;
}

void TcpSocket::EndDrop() {
  std::string head = std::move(dropHead_), tail = std::move(dropTail_);
  std::uint64_t length = dropLength_;
  dropping_ = false;
  dropHead_.clear();
  dropTail_.clear();
  dropLength_ = 0;
  if (!tail.empty() && tail.back() == '\r') {
    tail.pop_back();
    --length;
  }
  if (tail.size() > LongLineError::kKeptOctets) tail.erase(0, 1);
  throw LongLineError(std::move(head), std::move(tail), length);
}

bool TcpSocket::FindLine(std::string_view &line) {
  std::size_t from = scanned_ > begin_ ? scanned_ : begin_;
  const void *lf = from < end_ ? std::memchr(&buffer_[from], '\n', end_ - from) : nullptr;
  if (!lf) {
    scanned_ = end_;
    // A CR may still be waiting for its LF, hence the one octet of grace.
    // Past the limit the line is dropped as it comes, never kept whole.
    if (dropping_ || end_ - begin_ > kMaxLineLength + 1) DropPending(end_);
    return false;
  }
  std::size_t at = static_cast<const char *>(lf) - buffer_.data();
  std::size_t length = at - begin_;
  if (length > 0 && buffer_[at - 1] == '\r') --length;
  if (dropping_ || length > kMaxLineLength) {
    DropPending(at);
    begin_ = scanned_ = at + 1;
    EndDrop();
  }
  line = std::string_view(buffer_.data() + begin_, length);
  begin_ = scanned_ = at + 1;
  return true;
}

std::string_view TcpSocket::ReadLine() {
  if (fd_ < 0) throw NetError(stopped_.load() ? "Connection closed." : "Not connected.");
  std::string_view line;
  while (!FindLine(line)) Fill(fd_, Clock::time_point(), false);
  return line;
}

bool TcpSocket::ReadLineBefore(Clock::time_point deadline, std::string_view &line) {
  if (fd_ < 0) throw NetError(stopped_.load() ? "Connection closed." : "Not connected.");
  while (!FindLine(line))
    if (!Fill(fd_, deadline, true)) return false;
  return true;
}

void TcpSocket::ReadExact(std::uint64_t count, std::string *out) {
  if (fd_ < 0) throw NetError(stopped_.load() ? "Connection closed." : "Not connected.");
  while (count > 0) {
    if (begin_ == end_) Fill(fd_, Clock::time_point(), false);
    std::size_t take = end_ - begin_;
    if (take > count) take = static_cast<std::size_t>(count);
    if (out) out->append(buffer_.data() + begin_, take);
    begin_ += take;
    if (scanned_ < begin_) scanned_ = begin_;
    count -= take;
  }
}

void TcpSocket::Stop(std::string_view goodbyeLine, bool despiteWithheld) {
  std::lock_guard<std::mutex> lock(fdMutex_);
  if (stopped_.exchange(true)) return;
  if (wakeFd_ >= 0) {
    std::uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
  }
  if (fd_ < 0) return;
  std::unique_lock<std::timed_mutex> writeLock(writeMutex_, std::defer_lock);
  if (writeLock.try_lock_for(kStopWriteWait) && (despiteWithheld || !goodbyeWithheld_) &&
      !goodbyeLine.empty()) {
    std::string text(goodbyeLine);
    text += "\r\n";
    // Never blocks: a full send buffer cuts the goodbye short rather than
    // holding up the thread that stops.
    const ssize_t sent = send(fd_, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(text.size())) goodbyeSent_.store(true);
  }
  shutdown(fd_, SHUT_RDWR);
}

void TcpSocket::Close() {
  std::lock_guard<std::mutex> lock(fdMutex_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  ResetReading();
}

void TcpSocket::ResetReading() {
  begin_ = end_ = scanned_ = 0;
  dropping_ = false;
  dropHead_.clear();
  dropTail_.clear();
  dropLength_ = 0;
}

}  // namespace qnf
