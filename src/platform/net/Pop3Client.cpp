#include "platform/net/Pop3Client.h"

#include <vector>

#include "platform/net/DecimalText.h"
#include "platform/net/NetError.h"
#include "platform/net/ServerText.h"

namespace qnf {
namespace {

bool IsOk(std::string_view reply) {
  return reply.compare(0, 3, "+OK") == 0 && (reply.size() == 3 || reply[3] == ' ');
}

// The blank-separated words of a reply after its status word.
std::vector<std::string_view> Words(std::string_view reply) {
  std::vector<std::string_view> words;
  std::size_t at = reply.find(' ');
  while (at != std::string_view::npos && words.size() < 4) {
    while (at < reply.size() && reply[at] == ' ') ++at;
    if (at >= reply.size()) break;
    std::size_t end = reply.find(' ', at);
    words.push_back(reply.substr(at, end == std::string_view::npos ? end : end - at));
    at = end;
  }
  return words;
}

}  // namespace

void Pop3Client::Failed(std::string_view reply) {
  throw NetError(WithoutSecret(reply, Password));
}

std::string_view Pop3Client::Command(const std::string &line, bool withholdGoodbye) {
  socket_.WriteLine(line, withholdGoodbye);
  return socket_.ReadLine();
}

std::string_view Pop3Client::ExpectOk(std::string_view reply) {
  if (!IsOk(reply)) Failed(reply);
  return reply;
}

void Pop3Client::Connect() {
  // USER and PASS carry their argument to the end of the line: a line break
  // in either would make the rest a command of its own.
  for (const std::string *text : {&Username, &Password}) {
    if (text->find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
      throw NetError(std::string("The ") + (text == &Username ? "user name" : "password") +
                     " holds a line break or NUL, which POP3 cannot send.");
  }
  try {
    socket_.Connect(Host, Port, ConnectTimeout, RetryRefused);
    ExpectOk(socket_.ReadLine());
    ExpectOk(Command("USER " + Username));
    ExpectOk(Command("PASS " + Password));
  } catch (...) {
    socket_.Close();
    throw;
  }
}

std::int64_t Pop3Client::MessageCount() {
  std::string_view reply = ExpectOk(Command("STAT"));
  std::vector<std::string_view> words = Words(reply);
  std::int64_t count = 0;
  if (words.empty() || !ParseDecimal(words[0], count))
    throw NetError("The reply to STAT holds no message count: " + WithoutSecret(reply, Password));
  return count;
}

std::int64_t Pop3Client::MessageSize(std::int64_t number) {
  std::string_view reply = ExpectOk(Command("LIST " + std::to_string(number)));
  std::vector<std::string_view> words = Words(reply);
  std::int64_t size = -1;
  if (words.size() < 2 || !ParseDecimal(words[1], size)) return -1;
  return size;
}

std::string Pop3Client::RetrieveHeader(std::int64_t number) {
  ExpectOk(Command("TOP " + std::to_string(number) + " 0"));
  std::string header;
  if (!ReadMultiLine(header))
    throw NetError("The header of message " + std::to_string(number) + " is larger than " +
                   std::to_string(MaxMessageOctets) + " octets; it was not fetched.");
  return header;
}

bool Pop3Client::Retrieve(std::int64_t number, std::string &message) {
  if (!IsOk(Command("RETR " + std::to_string(number)))) return false;
  if (!ReadMultiLine(message))
    throw NetError("Message " + std::to_string(number) + " is larger than " +
                   std::to_string(MaxMessageOctets) + " octets; it was not fetched.");
  return true;
}

bool Pop3Client::ReadMultiLine(std::string &out) {
  out.clear();
  bool fits = true;
  for (;;) {
    std::string_view line = socket_.ReadLine();
    if (!line.empty() && line[0] == '.') {
      if (line.size() == 1) break;
      line.remove_prefix(1);
    }
    // Too large: read on to the end so the dialogue stays in step.
    if (fits && out.size() + line.size() + 2 > MaxMessageOctets) {
      fits = false;
      std::string().swap(out);
    }
    if (fits) {
      out.append(line.data(), line.size());
      out += "\r\n";
    }
  }
  return fits;
}

void Pop3Client::Delete(std::int64_t number) {
  socket_.WriteLine("DELE " + std::to_string(number), true);
  std::string reply;
  try {
    reply = std::string(socket_.ReadLine());
  } catch (...) {
    socket_.ReleaseGoodbye();
    throw;
  }
  // A stop that came while the reply was awaited sent no QUIT; the server
  // will not commit this deletion, so it must not count as done.
  if (!socket_.ReleaseGoodbye()) throw NetError("Connection closed.");
  ExpectOk(reply);
}

void Pop3Client::Quit() {
  if (socket_.IsOpen()) {
    try {
      socket_.WriteLine("QUIT");
    } catch (const NetError &) {
    }
  }
  socket_.Close();
}

void Pop3Client::Stop() { socket_.Stop("QUIT"); }

}  // namespace qnf
