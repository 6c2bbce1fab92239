/*
 * Plays a scripted conversation with one client on a background thread while the test thread waits
 * on and inspects the outcome. Start or StartPaired opens the wake pipe and the endpoint, then
 * launches Run, which obtains the connection, passes it to Play and, unless Play ended early, to
 * Drain. Received octets go into pending_, which the script thread alone uses and so needs no
 * lock, and into received_, which mutex_ guards together with the flags and the mismatch text.
 * Changes the Wait methods look for are announced through changed_.
 */
#include "support/ScriptedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qnf::test {
namespace {

bool StartsWith(const std::string &text, const char *prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<std::string> script) : script_(std::move(script)) {}

ScriptedServer::~ScriptedServer() {
  {
    // Under the lock, either Run has already published connFd_ and the shutdown here unblocks its
    // recv or send, or Run will see closing_ when it publishes the descriptor.
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    if (connFd_ >= 0) shutdown(connFd_, SHUT_RDWR);
  }
  if (wakeFds_[1] >= 0) {
    // The shutdown reaches an accepted connection only; this octet ends the poll in Run when no
    // client has come.
    char c = 'x';
    (void)!write(wakeFds_[1], &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  // Closed after the join because the thread polls these descriptors. pairedFd_ is not in the
  // list, since Run closes it as its connection.
  for (int fd : {listenFd_, wakeFds_[0], wakeFds_[1]})
    if (fd >= 0) close(fd);
}

bool ScriptedServer::Start(std::string *error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address asks for port 0, so the system picks a free one; getsockname then reads the
  // choice back into addr.
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 4) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
    *error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
    return false;
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread(&ScriptedServer::Run, this);
  return true;
}

bool ScriptedServer::StartPaired(int *clientFd, std::string *error) {
  std::string ignored;
  if (!error) error = &ignored;
  int ends[2];
  if (pipe2(wakeFds_, O_CLOEXEC) != 0 ||
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    *error = std::string("socketpair: ") + std::strerror(errno);
    return false;
  }
  pairedFd_ = ends[0];
  *clientFd = ends[1];
  thread_ = std::thread(&ScriptedServer::Run, this);
  return true;
}

void ScriptedServer::Run() {
  // After StartPaired listenFd_ is -1, but the loop below is skipped because fd is already set.
  pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
  int fd = pairedFd_;
  while (fd < 0) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    // Looked at before the listener, so destruction wins over a client that arrives at the same
    // moment. A failed accept leaves fd negative and the loop polls again.
    if (fds[1].revents) break;
    if (fds[0].revents) fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  if (fd >= 0) {
    // Scripts send many small pieces; Nagle would hold each behind the
    // client's delayed acknowledgement.
    int one = 1;
    // A socketpair is AF_UNIX and has no TCP options.
    if (fd != pairedFd_) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connFd_ = fd;
      connected_ = true;
      // The destructor may have taken the lock before connFd_ was set and so found nothing to shut
      // down; doing it here makes the next recv or send end the script.
      if (closing_) shutdown(fd, SHUT_RDWR);
    }
    changed_.notify_all();
    if (Play(fd)) Drain(fd);
    // Closing and resetting connFd_ in one locked step keeps the destructor from shutting down a
    // descriptor number that is already closed and perhaps reused.
    std::lock_guard<std::mutex> lock(mutex_);
    close(fd);
    connFd_ = -1;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    // Set here too so that WaitStalled returns after a DROP, a mismatch or a wake-up without a
    // client, where Drain never ran.
    stalled_ = true;
  }
  changed_.notify_all();
}

// Plays the script; false when the conversation ended early (DROP, a
// mismatch, the client gone).
bool ScriptedServer::Play(int fd) {
  for (const std::string &step : script_) {
    if (StartsWith(step, "S: ")) {
      // The three characters cut off are the prefix: "S: +OK" sends the five octets of "+OK" and
      // CR LF.
      if (!SendAll(fd, step.substr(3) + "\r\n")) return false;
    } else if (StartsWith(step, "R: ")) {
      if (!SendAll(fd, step.substr(3))) return false;
    } else if (StartsWith(step, "C: ")) {
      std::string expected = step.substr(3), line;
      if (!ReadLine(fd, &line)) {
        std::lock_guard<std::mutex> lock(mutex_);
        mismatch_ = "expected " + expected + ", the client closed";
        return false;
      }
      if (expected != "*" && line != expected) {
        std::lock_guard<std::mutex> lock(mutex_);
        mismatch_ = "expected " + expected + ", got " + line;
        return false;
      }
    } else if (step == "STALL") {
      // True makes Run go on to Drain, so steps after a STALL are not played.
      return true;
    } else if (step == "DROP") {
      return false;
    } else {
      std::lock_guard<std::mutex> lock(mutex_);
      mismatch_ = "bad script line: " + step;
      return false;
    }
  }
  return true;
}

// Takes lines from pending_ and calls Fill only when no LF is there. If one recv brings "USER
// a\r\nPASS b\r\n", the first call returns "USER a" and leaves "PASS b\r\n" for the next. An
// unfinished line at the client's close is not returned, but stays in received_.
bool ScriptedServer::ReadLine(int fd, std::string *line) {
  for (;;) {
    std::size_t lf = pending_.find('\n');
    if (lf != std::string::npos) {
      *line = pending_.substr(0, lf);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      pending_.erase(0, lf + 1);
      return true;
    }
    if (!Fill(fd)) return false;
  }
}

bool ScriptedServer::Fill(int fd) {
  char buffer[65536];
  ssize_t n;
  do {
    n = recv(fd, buffer, sizeof buffer, 0);
  } while (n < 0 && errno == EINTR);
  // Zero is the client's orderly close and a negative value an error; callers treat both as the
  // end of the conversation.
  if (n <= 0) return false;
  pending_.append(buffer, static_cast<std::size_t>(n));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.append(buffer, static_cast<std::size_t>(n));
  }
  changed_.notify_all();
  return true;
}

bool ScriptedServer::SendAll(int fd, const std::string &octets) {
  std::size_t done = 0;
  while (done < octets.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the whole test process. send may take only part of the octets, hence the running offset.
    ssize_t n = send(fd, octets.data() + done, octets.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Announces the stall before reading, so a waiting test can act while the client is still
// connected. The loop then lasts until the client closes, or the destructor shuts the connection
// down.
void ScriptedServer::Drain(int fd) {
  MarkStalled();
  while (Fill(fd)) {
  }
}

void ScriptedServer::MarkStalled() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stalled_ = true;
  }
  changed_.notify_all();
}

bool ScriptedServer::WaitFinished(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked under the lock before sleeping, so a conversation that finished
  // before the call is not missed.
  return changed_.wait_for(lock, limit, [this] { return finished_; });
}

bool ScriptedServer::WaitStalled(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return stalled_; });
}

bool ScriptedServer::WaitReceivedLines(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    std::size_t lines = 0;
    for (char c : received_) lines += c == '\n';
    // The end of the conversation also satisfies the wait, as no more lines can come; a true
    // result may therefore go with fewer than `count` lines.
    return lines >= count || finished_;
  });
}

std::string ScriptedServer::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

// Cuts a copy, so the lock is not held meanwhile. "a\r\nb" gives "a" and "b"; a final LF adds no
// empty line.
std::vector<std::string> ScriptedServer::ReceivedLines() const {
  std::string all = Received();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t lf = all.find('\n', start);
    std::string line = all.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string ScriptedServer::Mismatch() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mismatch_;
}

bool ScriptedServer::Connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connected_;
}

// The socket is bound but never listens, and closing it frees the number again. Returns 0 when no
// port could be obtained.
std::uint16_t ScriptedServer::RefusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  std::uint16_t port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

}  // namespace qnf::test
