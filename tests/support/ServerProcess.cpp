/*
 * Probes a loopback server by its greeting line and ends a child server process, escalating from
 * SIGTERM to SIGKILL.
 */
#include "support/ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace qnf::test {

bool LoopbackPortGreets(std::uint16_t port, const std::string &expected, const std::string &goodbye) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  // Without a receive timeout, a server that accepts but stays silent would block recv for good.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  std::string greeting;
  // The greeting may arrive in pieces, so reading goes on to the first LF; the size check ends it
  // for a peer that never sends one.
  while (ok && greeting.find('\n') == std::string::npos && greeting.size() < 4096) {
    char buffer[512];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) ok = false;
    else greeting.append(buffer, static_cast<std::size_t>(n));
  }
  if (ok && !goodbye.empty()) (void)!send(fd, goodbye.data(), goodbye.size(), MSG_NOSIGNAL);
  close(fd);
  return ok && greeting.compare(0, expected.size(), expected) == 0;
}

void StopServerProcess(pid_t &pid) {
  if (pid <= 0) return;
  using Clock = std::chrono::steady_clock;
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  int status = 0;
  // Zero means the child still runs; a reaped child or an error ends the loop.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Makes a second call a no-op, so a pid the system has since reused is not signalled.
  pid = -1;
}

}  // namespace qnf::test
