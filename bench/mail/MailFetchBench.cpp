// Fetching a 1,000-message mailbox from a private Dovecot: headers, sizes and
// whole messages of every message, once through POPConnection and
// IMAPConnection (with the message object filled as the checker fills it),
// once through a minimal raw loop that sends the same commands and only
// finds where each reply ends. Prints each median and the ratio; the aim is
// a ratio of at most 1.3.
//
// Also measures how long a call blocked on a stalled server takes to fail
// after a stop from another thread (the aim: well under 100 ms).
//
// Usage: qnf_mail_bench [rounds]   (default 5)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mail/IMAPConnection.h"
#include "mail/POPConnection.h"
#include "platform/message/MailMessage.h"
#include "platform/net/Pop3Client.h"
#include "support/DovecotServer.h"
#include "support/ScriptedServer.h"
#include "xml/TalqXML.h"

namespace {

using Clock = std::chrono::steady_clock;
using qnf::test::DovecotServer;

constexpr int kMessages = 1000;
const std::string kUser = "bench";
const std::string kPassword = "bench pw";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A mix of sizes as a mailbox holds them: short notes, longer letters, and
// one in ten with a base64 attachment.
std::string MakeMessage(int i) {
  std::string text = "From: Sender " + std::to_string(i % 37) + " <sender" +
                     std::to_string(i % 37) + "@example.org>\r\n"
                     "To: bench@example.com\r\n"
                     "Subject: Message number " + std::to_string(i) + "\r\n"
                     "Date: Mon, 2 Jan 2023 10:00:00 +0000\r\n"
                     "Message-Id: <bench." + std::to_string(i) + "@example.org>\r\n";
  const int lines = 20 + (i * 7919) % 180;
  std::string body;
  for (int l = 0; l < lines; ++l)
    body += "Line " + std::to_string(l) + " of a message body, with some ordinary text in it.\r\n";
  if (i % 10 == 0) {
    text += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
            "--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body +
            "--b\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n";
    for (int l = 0; l < 200; ++l)
      text += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\r\n";
    text += "--b--\r\n";
  } else {
    text += "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body;
  }
  return text;
}

class Account {
 public:
  Account(const std::string &host, std::uint16_t port) : document_(TalqNewRoot()) {
    element_ = TalqAppendElement(document_.get(), "EMAIL_ACCOUNT", 0, nGrowBy);
    auto add = [&](const char *name, const std::string &value) {
      TalqAppendAttribute(element_, name, ("\"" + value + "\"").c_str(), nGrowBy);
    };
    add("INCOMING_SERVER", host);
    add("SERVER_PORT", std::to_string(port));
    add("ACCOUNT_NAME", kUser);
    add("PASSWORD", kPassword);
  }
  TalqElement *Element() const { return element_; }

 private:
  TalqDocument document_;
  TalqElement *element_ = nullptr;
};

// The checker's walk: count, then header, size and whole message of each.
std::int64_t Walk(qnf::MailConnection &connection) {
  if (!connection.Connect()) throw std::runtime_error("connect: " + connection.LastError);
  const std::int32_t count = connection.MessageCount();
  if (count != kMessages) throw std::runtime_error("count: " + connection.LastError);
  qnf::MailMessage message;
  std::int64_t octets = 0;
  for (int k = 1; k <= count; ++k) {
    connection.Next();
    message.Clear();
    if (!connection.RetrieveHeader(message)) throw std::runtime_error(connection.LastError);
    message.Clear();
    const std::int64_t size = connection.MessageSize();
    if (size < 0) throw std::runtime_error(connection.LastError);
    if (!connection.Retrieve(message)) throw std::runtime_error(connection.LastError);
    octets += size;
  }
  connection.Disconnect();
  return octets;
}

// The raw loop: one blocking socket, the same commands, and no more work
// than finding where each reply ends.
class RawSession {
 public:
  RawSession(const std::string &host, std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
      throw std::runtime_error("raw connect failed");
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~RawSession() { close(fd_); }
  void Send(const std::string &line) {
    std::string text = line + "\r\n";
    if (send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
      throw std::runtime_error("raw send failed");
  }
  // Reads until `end` appears (searching from `from` on); returns the reply
  // and keeps what follows.
  std::string ReadUntil(const std::string &end, std::size_t from = 0) {
    std::size_t at;
    std::size_t searched = from;
    while ((at = buffer_.find(end, searched)) == std::string::npos) {
      searched = buffer_.size() >= end.size() ? buffer_.size() - end.size() + 1 : 0;
      if (searched < from) searched = from;
      char chunk[65536];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) throw std::runtime_error("raw recv failed");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    std::string reply = buffer_.substr(0, at + end.size());
    buffer_.erase(0, at + end.size());
    return reply;
  }
  void Skip(std::size_t count) {
    while (buffer_.size() < count) {
      char chunk[65536];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) throw std::runtime_error("raw recv failed");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    buffer_.erase(0, count);
  }

 private:
  int fd_ = -1;
  std::string buffer_;
};

std::int64_t RawPop3(const std::string &host, std::uint16_t port) {
  RawSession s(host, port);
  s.ReadUntil("\r\n");
  s.Send("USER " + kUser);
  s.ReadUntil("\r\n");
  s.Send("PASS " + kPassword);
  s.ReadUntil("\r\n");
  s.Send("STAT");
  s.ReadUntil("\r\n");
  std::int64_t octets = 0;
  for (int k = 1; k <= kMessages; ++k) {
    s.Send("TOP " + std::to_string(k) + " 0");
    s.ReadUntil("\r\n.\r\n", 0);
    s.Send("LIST " + std::to_string(k));
    std::string list = s.ReadUntil("\r\n");
    octets += std::atoll(list.c_str() + list.rfind(' ') + 1);
    s.Send("RETR " + std::to_string(k));
    s.ReadUntil("\r\n.\r\n", 0);
  }
  s.Send("QUIT");
  return octets;
}

std::int64_t RawImap4(const std::string &host, std::uint16_t port) {
  RawSession s(host, port);
  int tag = 0;
  // Lines up to the tagged one; a literal is skipped by its count.
  auto command = [&](const std::string &text) {
    const std::string t = "T" + std::to_string(++tag) + " ";
    s.Send(t + text);
    std::string all;
    for (;;) {
      std::string line = s.ReadUntil("\r\n");
      all += line;
      if (line.compare(0, t.size(), t) == 0) return all;
      if (line.size() > 3 && line[line.size() - 3] == '}')
        s.Skip(std::strtoull(line.c_str() + line.rfind('{') + 1, nullptr, 10));
    }
  };
  s.ReadUntil("\r\n");
  command("LOGIN " + kUser + " \"" + kPassword + "\"");
  command("SELECT \"INBOX\"");
  std::int64_t octets = 0;
  for (int k = 1; k <= kMessages; ++k) {
    command("FETCH " + std::to_string(k) + " (RFC822.HEADER)");
    std::string size = command("FETCH " + std::to_string(k) + " (RFC822.SIZE)");
    octets += std::atoll(size.c_str() + size.find("RFC822.SIZE ") + 12);
    command("FETCH " + std::to_string(k) + " (RFC822)");
  }
  s.Send("T0 LOGOUT");
  return octets;
}

double Time(const std::function<std::int64_t()> &run, std::int64_t expected) {
  const auto start = Clock::now();
  const std::int64_t octets = run();
  const double ms = Ms(Clock::now() - start);
  if (octets != expected) throw std::runtime_error("octet count differs");
  return ms;
}

// How long a read blocked on a stalled server takes to fail after a stop
// from another thread.
double StopLatencyMs() {
  std::vector<double> samples;
  for (int i = 0; i < 21; ++i) {
    qnf::test::ScriptedServer server({"S: +OK", "C: USER u", "S: +OK", "C: PASS p", "S: +OK",
                                      "C: RETR 1", "R: +OK", "STALL"});
    std::string error;
    if (!server.Start(&error)) throw std::runtime_error(error);
    qnf::Pop3Client client;
    client.Host = server.Host();
    client.Port = server.Port();
    client.Username = "u";
    client.Password = "p";
    client.Connect();
    Clock::time_point failed;
    auto blocked = std::async(std::launch::async, [&] {
      std::string message;
      try {
        client.Retrieve(1, message);
      } catch (const std::exception &) {
      }
      failed = Clock::now();
    });
    server.WaitStalled(std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Clock::time_point stopped = Clock::now();
    client.Stop();
    blocked.get();
    samples.push_back(Ms(failed - stopped));
  }
  return Median(samples);
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  try {
    DovecotServer server;
    std::string error;
    if (!server.Start({{kUser, kPassword}}, &error)) {
      std::fprintf(stderr, "cannot start Dovecot: %s\n", error.c_str());
      return 1;
    }
    std::int64_t total = 0;
    for (int i = 0; i < kMessages; ++i) {
      std::string message = MakeMessage(i);
      total += static_cast<std::int64_t>(message.size());
      server.AddMessage(kUser, message);
    }
    std::printf("mailbox: %d messages, %lld octets\n", kMessages, static_cast<long long>(total));

    Account pop(server.Host(), server.Pop3Port());
    Account imap(server.Host(), server.Imap4Port());
    struct Pair {
      const char *name;
      std::function<std::int64_t()> connection, raw;
    };
    const std::vector<Pair> pairs = {
        {"POP3",
         [&] {
           qnf::POPConnection c(pop.Element());
           return Walk(c);
         },
         [&] { return RawPop3(server.Host(), server.Pop3Port()); }},
        {"IMAP4",
         [&] {
           qnf::IMAPConnection c(imap.Element());
           return Walk(c);
         },
         [&] { return RawImap4(server.Host(), server.Imap4Port()); }},
    };
    // IMAP first: its first session builds Dovecot's index and marks every
    // message seen; the warm-up rounds keep that out of the figures.
    for (const Pair &p : {pairs[1], pairs[0]}) {
      p.raw();
      p.connection();
    }
    for (const Pair &p : pairs) {
      std::vector<double> viaConnection, viaRaw;
      for (int r = 0; r < rounds; ++r) {
        viaRaw.push_back(Time(p.raw, total));
        viaConnection.push_back(Time(p.connection, total));
      }
      const double c = Median(viaConnection), raw = Median(viaRaw);
      std::printf("%-5s connection %8.1f ms   raw loop %8.1f ms   ratio %.2f (aim <= 1.30)\n",
                  p.name, c, raw, c / raw);
    }
    std::printf("stop: a blocked call fails %.2f ms after the stop (median of 21; aim < 100)\n",
                StopLatencyMs());
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
