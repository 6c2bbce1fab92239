#include "platform/net/Pop3Client.h"

#include <functional>
#include <vector>

#include "platform/text/DecimalText.h"
#include "platform/net/LongLineError.h"
#include "platform/net/NetError.h"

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

std::string_view Pop3Client::Command(const std::string &line, Reply reply, bool withholdGoodbye) {
  socket_.WriteLine(line, withholdGoodbye);
  // The PASS line is never shown, not even masked.
  return Status("reply to " + (line.compare(0, 5, "PASS ") == 0 ? std::string("PASS") : line),
                reply);
}

std::string_view Pop3Client::Status(const std::string &what, Reply reply) {
  try {
    return socket_.ReadLine();
  } catch (const LongLineError &e) {
    // The line itself is gone; what it began with tells whether lines of a
    // multi-line reply follow, which are read to their end to stay in step.
    if (reply == Reply::MultiLine && IsOk(e.Head())) ReadMultiLine(nullptr);
    throw NetError("The server's " + what + " has " + LongLineError::LineOverLimit() + ".");
  }
}

std::string_view Pop3Client::ExpectOk(std::string_view reply) {
  if (!IsOk(reply)) throw NetError(reply);
  return reply;
}

void Pop3Client::Connect() {
  LogIn([&] { socket_.Connect(Host, Port, ConnectTimeout, RetryRefused); });
}

void Pop3Client::ConnectOver(int fd) {
  socket_.Adopt(fd);
  LogIn([] {});
}

void Pop3Client::LogIn(const std::function<void()> &open) {
  // A new session: nothing of it sent yet.
  quitSent_.store(false);
  deletionSent_.store(false);
  // USER and PASS carry their argument to the end of the line: a line break
  // in either would make the rest a command of its own. (Nothing of the
  // password is in this text, and masking the pieces of such a password
  // would blot out the text itself.)
  for (const std::string *text : {&Username, &Password}) {
    if (text->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
      socket_.Close();
      throw NetError(std::string("The ") + (text == &Username ? "user name" : "password") +
                     " holds a line break or NUL, which POP3 cannot send.");
    }
  }
  commitHeld_.store(false);
  Masked([&] {
    try {
      open();
      ExpectOk(Status("greeting", Reply::SingleLine));
      ExpectOk(Command("USER " + Username, Reply::SingleLine));
      ExpectOk(Command("PASS " + Password, Reply::SingleLine));
    } catch (...) {
      socket_.Close();
      throw;
    }
  });
}

std::int64_t Pop3Client::MessageCount() {
  return Masked([&] {
    std::string_view reply = ExpectOk(Command("STAT", Reply::SingleLine));
    std::vector<std::string_view> words = Words(reply);
    std::int64_t count = 0;
    if (words.empty() || !ParseDecimal(words[0], count))
      throw NetError("The reply to STAT holds no message count: " + std::string(reply));
    return count;
  });
}

std::int64_t Pop3Client::MessageSize(std::int64_t number) {
  return Masked([&] {
    std::string_view reply = ExpectOk(Command("LIST " + std::to_string(number), Reply::SingleLine));
    std::vector<std::string_view> words = Words(reply);
    std::int64_t size = -1;
    if (words.size() < 2 || !ParseDecimal(words[1], size)) return std::int64_t{-1};
    return size;
  });
}

void Pop3Client::RequireWhole(Body body, const std::string &what) const {
  switch (body) {
    case Body::Whole:
      return;
    case Body::TooLarge:
      throw NetError(what + " is larger than " + std::to_string(MaxMessageOctets) +
                     " octets; it was not fetched.");
    case Body::LongLine:
      throw NetError(what + " has " + LongLineError::LineOverLimit() + "; it was not fetched.");
  }
}

std::string Pop3Client::RetrieveHeader(std::int64_t number) {
  return Masked([&] {
    ExpectOk(Command("TOP " + std::to_string(number) + " 0", Reply::MultiLine));
    std::string header;
    RequireWhole(ReadMultiLine(&header), "The header of message " + std::to_string(number));
    return header;
  });
}

bool Pop3Client::Retrieve(std::int64_t number, std::string &message) {
  return Masked([&] {
    if (!IsOk(Command("RETR " + std::to_string(number), Reply::MultiLine))) return false;
    RequireWhole(ReadMultiLine(&message), "Message " + std::to_string(number));
    return true;
  });
}

Pop3Client::Body Pop3Client::ReadMultiLine(std::string *out) {
  if (out) out->clear();
  Body body = Body::Whole;
  // A body that cannot be kept is still read to its end, so the dialogue
  // stays in step.
  auto giveUp = [&](Body why) {
    if (body != Body::LongLine) body = why;
    if (out) std::string().swap(*out);
  };
  for (;;) {
    std::string_view line;
    try {
      line = socket_.ReadLine();
    } catch (const LongLineError &) {
      // Never the end line: that is one octet long.
      giveUp(Body::LongLine);
      continue;
    }
    if (!line.empty() && line[0] == '.') {
      if (line.size() == 1) break;
      line.remove_prefix(1);
    }
    if (body == Body::Whole && out && out->size() + line.size() + 2 > MaxMessageOctets)
      giveUp(Body::TooLarge);
    if (body == Body::Whole && out) {
      out->append(line.data(), line.size());
      *out += "\r\n";
    }
  }
  return body;
}

void Pop3Client::Delete(std::int64_t number) {
  Masked([&] {
    const std::string line = "DELE " + std::to_string(number);
    std::string reply;
    // Before the line goes: a stop from now on commits nothing, until the
    // caller allows it again.
    commitHeld_.store(true);
    deletionSent_.store(false);
    try {
      // A DELE that could not be written leaves nothing unanswered.
      socket_.WriteLine(line, true);
      deletionSent_.store(true);
      reply = std::string(Status("reply to " + line, Reply::SingleLine));
    } catch (...) {
      socket_.ReleaseGoodbye();
      throw;
    }
    // A stop that came while the reply was awaited sent no QUIT; the server
    // will not commit this deletion, so it must not count as done.
    if (!socket_.ReleaseGoodbye()) throw NetError("Connection closed.");
    ExpectOk(reply);
  });
}

void Pop3Client::Quit() {
  if (socket_.IsOpen() && !commitHeld_.load()) {
    try {
      socket_.WriteLine("QUIT");
      quitSent_.store(true);
    } catch (const NetError &) {
    }
  }
  socket_.Close();
}

bool Pop3Client::QuitAndConfirm(std::string *why) {
  bool confirmed = false;
  std::string failure = "Not connected.";
  if (socket_.IsOpen()) {
    try {
      // Withheld: a stop then writes no second QUIT, and tells that the
      // reply read since must not be trusted.
      socket_.WriteLine("QUIT", true);
      quitSent_.store(true);
      const std::string_view reply = socket_.ReadLine();
      confirmed = IsOk(reply);
      if (!confirmed) failure = NetError(reply).what();
    } catch (const std::exception &e) {
      failure = e.what();
    }
    if (!socket_.ReleaseGoodbye()) {
      confirmed = false;
      failure = "Connection closed.";
    }
  }
  socket_.Close();
  if (!confirmed && why) *why = WithoutSecret(failure, Password);
  return confirmed;
}

void Pop3Client::Stop() {
  // A QUIT of QuitAndConfirm's is under way: no second one.
  if (quitSent_.load()) {
    socket_.Stop("");
    return;
  }
  // Allowed, the QUIT may follow an unanswered DELE: its copy is secured.
  const bool allowed = !commitHeld_.load();
  socket_.Stop(allowed ? "QUIT" : "", allowed);
}

}  // namespace qnf
