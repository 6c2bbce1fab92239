#pragma once
// A scripted mail server for the faults a real server will not produce: it
// listens on 127.0.0.1 on a port of its own (bound to port 0), or plays over
// a socketpair, takes one connection and plays a table of lines:
//
//   "S: text"   sends text and CR LF
//   "R: octets" sends the octets exactly as given, nothing added
//   "C: text"   reads one line from the client (its CR LF or LF removed)
//               and requires it to be text; "C: *" takes any line. A line
//               that differs is recorded (Mismatch) and the connection is
//               closed at once.
//   "STALL"     sends nothing more and keeps reading what the client sends
//               until the client closes
//   "DROP"      closes the connection at once
//
// After the last line the server behaves as at STALL. Everything the client
// sends is recorded, octet for octet, also after STALL.
//
// The script runs on a thread of its own; the accessors may be called from
// any thread. The destructor ends the conversation and joins the thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qnf::test {

class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> script);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer &) = delete;
  ScriptedServer &operator=(const ScriptedServer &) = delete;

  // Binds, listens and starts the script thread. False with the reason in
  // *error. Call once.
  bool Start(std::string *error);
  // Instead of Start: plays the script over a socketpair, with no listener;
  // *clientFd is the other end, for the client to take over (see
  // TcpSocket::Adopt). Port() is then 0.
  bool StartPaired(int *clientFd, std::string *error);
  std::string Host() const { return "127.0.0.1"; }
  std::uint16_t Port() const { return port_; }

  // Waits until the conversation is over (the client closed, DROP, or a
  // mismatch); false when `limit` passed first.
  bool WaitFinished(std::chrono::milliseconds limit);
  // Waits until the script has reached STALL or its end; false when
  // `limit` passed first.
  bool WaitStalled(std::chrono::milliseconds limit);
  // Waits until the client has sent at least `count` lines.
  bool WaitReceivedLines(std::size_t count, std::chrono::milliseconds limit);

  // The octets received so far.
  std::string Received() const;
  // The received octets cut at LF, each line without its CR LF (a last
  // line without LF is included).
  std::vector<std::string> ReceivedLines() const;
  // "" while every "C:" line matched; otherwise "expected <x>, got <y>".
  std::string Mismatch() const;
  // Whether a client connected at all.
  bool Connected() const;

  // A port on 127.0.0.1 where nothing listens (bound once and released).
  static std::uint16_t RefusedPort();

 private:
  void Run();
  bool Play(int fd);
  bool ReadLine(int fd, std::string *line);
  bool Fill(int fd);
  bool SendAll(int fd, const std::string &octets);
  void Drain(int fd);
  void MarkStalled();

  std::vector<std::string> script_;
  int listenFd_ = -1;
  int pairedFd_ = -1;  // the script's end of a socketpair (StartPaired)
  int wakeFds_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::string pending_;  // received, not yet consumed by a "C:" line

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int connFd_ = -1;
  bool connected_ = false;
  bool stalled_ = false;
  bool finished_ = false;
  bool closing_ = false;
  std::string received_;
  std::string mismatch_;
};

}  // namespace qnf::test
