// A stand-in for the gateway program. It writes what it was started with
// (its arguments, its open descriptors, its current folder) into the file
// that QNF_FAKE_ORVEL_RECORD names, and "quit" when asked to end with
// SIGTERM. With QNF_FAKE_ORVEL_POP3 set it also serves a scripted POP3
// dialogue on 127.0.0.1:52150, listening before the record appears; with
// QNF_FAKE_ORVEL_IGNORE_TERM set it ignores SIGTERM.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Target(const std::string &link) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  return n < 0 ? "?" : std::string(buffer, static_cast<std::size_t>(n));
}

// Descriptors open at start, without the one used to list them.
std::vector<std::string> OpenDescriptors() {
  std::vector<std::string> lines;
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) return {"fd-listing-failed"};
  const int own = dirfd(dir);
  while (const dirent *item = readdir(dir)) {
    if (item->d_name[0] == '.' || std::atoi(item->d_name) == own) continue;
    lines.push_back("fd " + std::string(item->d_name) + " " +
                    Target(std::string("/proc/self/fd/") + item->d_name));
  }
  closedir(dir);
  return lines;
}

bool WriteAll(int fd, const std::string &text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void Append(const std::string &path, const std::string &line) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  WriteAll(fd, line + "\n");
  close(fd);
}

int Listen() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(52150);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 4) != 0)
    return -1;
  return fd;
}

// One POP3 command line and its reply.
std::string Reply(const std::string &line) {
  std::string verb = line.substr(0, line.find(' '));
  for (char &c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (verb == "USER" || verb == "PASS") return "+OK\r\n";
  if (verb == "STAT") return "+OK 0 0\r\n";
  if (verb == "QUIT") return "+OK bye\r\n";
  return "-ERR not served here\r\n";
}

void Serve(int client) {
  WriteAll(client, "+OK fake gateway ready\r\n");
  std::string pending;
  char buffer[1024];
  for (;;) {
    const ssize_t n = read(client, buffer, sizeof buffer);
    if (n <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      WriteAll(client, Reply(line));
      if (Reply(line) == "+OK bye\r\n") return;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  const char *record = std::getenv("QNF_FAKE_ORVEL_RECORD");
  if (record == nullptr) return 2;
  const std::string recordPath = record;
  const std::vector<std::string> descriptors = OpenDescriptors();

  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  const bool ignoreTerm = std::getenv("QNF_FAKE_ORVEL_IGNORE_TERM") != nullptr;
  if (ignoreTerm) signal(SIGTERM, SIG_IGN);
  const int listener = std::getenv("QNF_FAKE_ORVEL_POP3") != nullptr ? Listen() : -1;

  std::string text;
  for (int i = 0; i < argc; ++i) text += "arg " + std::to_string(i) + " " + argv[i] + "\n";
  for (const std::string &line : descriptors) text += line + "\n";
  text += "cwd " + Target("/proc/self/cwd") + "\n";
  if (std::getenv("QNF_FAKE_ORVEL_POP3") != nullptr)
    text += listener >= 0 ? "listening\n" : "listen-failed\n";
  text += "ready\n";
  // Written aside and renamed, so a reader sees the whole record or none.
  const std::string partial = recordPath + ".partial";
  const int out = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0 || !WriteAll(out, text)) return 3;
  close(out);
  if (rename(partial.c_str(), recordPath.c_str()) != 0) return 3;

  if (ignoreTerm) {
    for (;;) pause();
  }
  const int signals = signalfd(-1, &term, SFD_CLOEXEC);
  for (;;) {
    pollfd items[2] = {{signals, POLLIN, 0}, {listener, POLLIN, 0}};
    if (poll(items, listener >= 0 ? 2 : 1, -1) < 0) continue;
    if (items[0].revents != 0) break;
    if (listener >= 0 && items[1].revents != 0) {
      const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        Serve(client);
        close(client);
      }
    }
  }
  Append(recordPath, "quit");
  return 0;
}
