#include "support/ReplayedServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Uninstrumented: how the feed goes (a write cut short, a wait) depends on
// timing, and would only blur the coverage the fuzzer steers by.
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)

ReplayedServer::ReplayedServer(std::string_view octets) : octets_(octets) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    std::fprintf(stderr, "socketpair: %s\n", std::strerror(errno));
    std::abort();
  }
  serverEnd_ = ends[0];
  clientEnd_ = ends[1];
  feeder_ = std::thread([this] {
    Feed();
    // However the feed ended, the client's next read sees the close.
    shutdown(serverEnd_, SHUT_RDWR);
  });
}

ReplayedServer::~ReplayedServer() {
  // Wakes the feeder if the client still holds its end open: its poll sees
  // the shut end and it stops.
  shutdown(serverEnd_, SHUT_RDWR);
  feeder_.join();
  close(serverEnd_);
  if (clientEnd_ >= 0) close(clientEnd_);
}

int ReplayedServer::TakeClientEnd() {
  const int fd = clientEnd_;
  clientEnd_ = -1;
  return fd;
}

void ReplayedServer::Feed() {
  std::size_t written = 0;
  bool shut = false;
  char dropped[4096];
  for (;;) {
    if (!shut && written == octets_.size()) {
      shutdown(serverEnd_, SHUT_WR);
      shut = true;
    }
    pollfd pfd{serverEnd_, static_cast<short>(POLLIN | (shut ? 0 : POLLOUT)), 0};
    if (poll(&pfd, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (pfd.revents & POLLIN) {
      // The client's commands, or its close (or the destructor's shutdown).
      const ssize_t n = recv(serverEnd_, dropped, sizeof dropped, MSG_DONTWAIT);
      if (n == 0) return;
      if (n < 0 && errno != EINTR && errno != EAGAIN) return;
    }
    if (!shut && (pfd.revents & POLLOUT)) {
      const ssize_t n = send(serverEnd_, octets_.data() + written, octets_.size() - written,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        return;  // the client has closed its end
      }
    }
    if ((pfd.revents & (POLLERR | POLLNVAL)) ||
        ((pfd.revents & POLLHUP) && !(pfd.revents & POLLIN)))
      return;
  }
}

#pragma clang attribute pop
