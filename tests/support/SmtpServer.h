#pragma once
// A private SMTP server for tests: aiosmtpd on 127.0.0.1 on a port the
// system chooses, run by tests/support/smtp_server.py with /usr/bin/python3
// as a child of the test process and stopped by its own pid. It records
// every accepted message (envelope and text) and every log-in attempt in a
// temporary folder of its own.
//
// Typical use:
//   SmtpServer server;
//   std::string error;
//   if (!server.Start({"alice", "pa ss\"word"}, &error)) FAIL() << error;
//   ... send to server.Host(), server.Port() ...
//   for (const SmtpDelivery &mail : server.Deliveries()) ...
//
// Not thread-safe: one test thread drives one server.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qnf::test {

class TempDir;

struct SmtpServerOptions {
  // With a user, AUTH LOGIN and PLAIN are offered and only this user and
  // password log in; without one, no AUTH is offered.
  std::string User;      // no LF
  std::string Password;  // any octets
  // Refuse MAIL FROM (530) until the session has logged in.
  bool RequireAuth = false;
};

// One accepted message.
struct SmtpDelivery {
  std::string HeloName;                 // the name the client's EHLO or HELO gave
  std::string Sender;                   // MAIL FROM, without the brackets
  std::vector<std::string> Recipients;  // RCPT TO, in order
  std::string AuthUser;                 // the logged-in user; "" without AUTH
  std::string Data;                     // the text as received, dot-unstuffed
};

// One log-in attempt.
struct SmtpLogin {
  std::string User;
  bool Accepted = false;
};

class SmtpServer {
 public:
  SmtpServer();
  // Stops the server (when running) and removes its folder.
  ~SmtpServer();
  SmtpServer(const SmtpServer &) = delete;
  SmtpServer &operator=(const SmtpServer &) = delete;

  // Starts the server and waits (up to 20 s) until it greets on its port.
  // False with a reason in *error (aiosmtpd missing, the tail of the
  // server's output when it did not come up). Call once.
  bool Start(const SmtpServerOptions &options, std::string *error);
  // SIGTERM to its pid, SIGKILL after 10 s; reaped. Safe to call twice.
  void Stop();

  std::string Host() const { return "127.0.0.1"; }
  std::uint16_t Port() const { return port_; }

  // The messages accepted so far, in order.
  std::vector<SmtpDelivery> Deliveries() const;
  // The log-in attempts so far, in order.
  std::vector<SmtpLogin> Logins() const;

  // "" when /usr/bin/python3 can import aiosmtpd, else the reason.
  static std::string Unavailable();

 private:
  std::string OutputTail() const;

  std::unique_ptr<TempDir> folder_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace qnf::test
