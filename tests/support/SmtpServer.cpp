/*
 * Runs a Python SMTP server as a child process and reads back what it recorded. The two sides talk
 * through files in a temporary folder: Start writes the credentials there, launches the script
 * with the folder as argument, and polls for the port file and then for a greeting. Deliveries and
 * Logins parse the record files afresh on each call, decoding hexadecimal fields, so they also
 * work after Stop. The folder lives until the object is destroyed.
 */
#include "support/SmtpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace qnf::test {
namespace {

using Clock = std::chrono::steady_clock;

const char kPython[] = "/usr/bin/python3";

std::string ScriptPath() { return std::string(QNF_TEST_FIXTURES) + "/../support/smtp_server.py"; }

// Starts `argv` with stdin on /dev/null and stdout and stderr appended to
// `output`; -1 when fork fails.
pid_t Spawn(const std::vector<std::string> &args, const std::string &output) {
  // Built before the fork because allocating memory in the child would not be async-signal-safe.
  // The pointers refer into args, which outlives their use.
  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    int in = open("/dev/null", O_RDONLY);
    int log = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || log < 0) _exit(126);
    dup2(in, 0);
    dup2(log, 1);
    dup2(log, 2);
    // Closes descriptors from 3 upwards, so the server does not inherit the test's sockets and
    // keep connections open that the test has closed.
    syscall(SYS_close_range, 3U, ~0U, 0U);
    execv(argv[0], argv.data());
    // Reached only when execv fails; the parent then sees "exit 127", while 126 means that
    // /dev/null or the output file did not open.
    _exit(127);
  }
  return pid;
}

std::string ExitText(int status) {
  return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                           : "signal " + std::to_string(WTERMSIG(status));
}

// Whether something on the port sends a line beginning with "220".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns pairs of digits into octets: "616c" gives 6*16+1 = 97 and 6*16+12 = 108, which is "al".
std::string FromHex(const std::string &hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) throw std::runtime_error("bad hexadecimal text in a record: " + hex);
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// Defined here rather than in the header, where TempDir is only declared: unique_ptr needs the
// complete type to delete it.
SmtpServer::SmtpServer() = default;

// Members are destroyed after this body, so the server has ended before its folder goes.
SmtpServer::~SmtpServer() { Stop(); }

// Tries the import in a real interpreter and judges by the exit status; the captured output
// becomes part of the reason.
std::string SmtpServer::Unavailable() {
  if (access(kPython, X_OK) != 0) return std::string(kPython) + " is not installed";
  TempDir scratch("qnf-smtp-probe");
  const std::string output = scratch.File("probe.out");
  pid_t pid = Spawn({kPython, "-c", "import aiosmtpd.smtp"}, output);
  if (pid < 0) return std::string("cannot start ") + kPython + ": " + std::strerror(errno);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  std::string text;
  try {
    text = ReadWholeFile(output);
  } catch (const std::exception &) {
  }
  return std::string(kPython) + " cannot import aiosmtpd (" + ExitText(status) + "): " + text;
}

bool SmtpServer::Start(const SmtpServerOptions &options, std::string *error) {
  // folder_ stays set after Stop and after a failed start, so an object cannot be started again
  // and mix old records with new ones.
  if (pid_ > 0 || folder_) {
    *error = "the SMTP server was started before";
    return false;
  }
  folder_ = std::make_unique<TempDir>("qnf-smtp");
  const std::string folder = folder_->Path();
  std::filesystem::create_directory(folder + "/mail");
  if (!options.User.empty()) {
    // The first LF in the credentials file separates user from password, so one inside the user
    // would move the split. The password comes last and may hold any.
    if (options.User.find('\n') != std::string::npos) {
      *error = "an SMTP test user holds a line feed";
      return false;
    }
    WriteWholeFile(folder + "/credentials", options.User + "\n" + options.Password);
  }
  std::vector<std::string> args = {kPython, ScriptPath(), folder};
  if (options.RequireAuth) args.push_back("--require-auth");
  pid_ = Spawn(args, folder + "/server.out");
  if (pid_ < 0) {
    *error = std::string("cannot start ") + kPython + ": " + std::strerror(errno);
    return false;
  }

  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    int status = 0;
    // Checked first in each round, so an early exit is reported at once and not after 20 s.
    // waitpid has reaped the child here, so pid_ is cleared to keep Stop from signalling it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *error = "the SMTP server ended during start-up (" + ExitText(status) + "): " + OutputTail();
      return false;
    }
    if (port_ == 0) {
      // The file may not be complete yet; an exception, such as stoi's on empty text, just means
      // another try in the next round.
      try {
        const std::string text = ReadWholeFile(folder + "/port");
        port_ = static_cast<std::uint16_t>(std::stoi(text));
      } catch (const std::exception &) {
        port_ = 0;
      }
    }
    if (port_ != 0 && LoopbackPortGreets(port_, "220", "QUIT\r\n")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  *error = "the SMTP server did not greet within 20 s: " + OutputTail();
  return false;
}

void SmtpServer::Stop() { StopServerProcess(pid_); }

std::vector<SmtpDelivery> SmtpServer::Deliveries() const {
  std::vector<SmtpDelivery> deliveries;
  if (!folder_) return deliveries;
  std::vector<std::string> envelopes;
  for (const auto &entry : std::filesystem::directory_iterator(folder_->Path() + "/mail")) {
    const std::string path = entry.path().string();
    if (entry.path().extension() == ".envelope") envelopes.push_back(path);
  }
  // Directory iteration has no defined order, so the order of deliveries comes from the file
  // names.
  std::sort(envelopes.begin(), envelopes.end());
  for (const std::string &path : envelopes) {
    SmtpDelivery delivery;
    for (const std::string &line : Lines(ReadWholeFile(path))) {
      // Four letters of key, one separator, then the value: "MAIL 6162" gives the sender "ab".
      // RCPT lines accumulate; for the other keys the last line counts.
      const std::string key = line.substr(0, 4);
      const std::string value = line.size() > 5 ? line.substr(5) : "";
      if (key == "HELO") delivery.HeloName = FromHex(value);
      if (key == "MAIL") delivery.Sender = FromHex(value);
      if (key == "RCPT") delivery.Recipients.push_back(FromHex(value));
      if (key == "AUTH") delivery.AuthUser = value == "-" ? "" : FromHex(value);
    }
    // Nine is the length of ".envelope", so "1.envelope" leads to "1.data".
    delivery.Data = ReadWholeFile(path.substr(0, path.size() - 9) + ".data");
    deliveries.push_back(delivery);
  }
  return deliveries;
}

std::vector<SmtpLogin> SmtpServer::Logins() const {
  std::vector<SmtpLogin> logins;
  if (!folder_) return logins;
  std::string text;
  try {
    text = ReadWholeFile(folder_->Path() + "/auth.log");
  } catch (const std::exception &) {
    return logins;  // nobody tried
  }
  for (const std::string &line : Lines(text)) {
    std::size_t blank = line.find(' ');
    // "616c ok" becomes user "al", accepted. Without a blank the whole line is the user and the
    // attempt counts as refused.
    logins.push_back({FromHex(line.substr(0, blank)),
                      blank != std::string::npos && line.substr(blank + 1) == "ok"});
  }
  return logins;
}

std::string SmtpServer::OutputTail() const {
  std::string text;
  try {
    text = ReadWholeFile(folder_->Path() + "/server.out");
  } catch (const std::exception &) {
  }
  // Keeps the end, where the reason for a failure usually stands; line feeds become blanks so that
  // the error text stays on one line.
  if (text.size() > 2000) text = "..." + text.substr(text.size() - 2000);
  for (char &c : text)
    if (c == '\n') c = ' ';
  return text.empty() ? "(no output)" : text;
}

}  // namespace qnf::test
