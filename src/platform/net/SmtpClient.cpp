#include "platform/net/SmtpClient.h"

#include <sodium.h>
#include <unistd.h>

#include "platform/net/LongLineError.h"
#include "platform/net/NetError.h"
#include "platform/text/AsciiText.h"

namespace qnf {
namespace {

// Message text is written in pieces of whole lines of about this size, so a
// large message does not go out one small segment per line.
constexpr std::size_t kTextPiece = 64 * 1024;

std::string Base64(std::string_view octets) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string encoded(sodium_base64_ENCODED_LEN(octets.size(), variant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(),
                    reinterpret_cast<const unsigned char *>(octets.data()), octets.size(),
                    variant);
  encoded.resize(encoded.size() - 1);  // the terminating NUL
  return encoded;
}


// An address goes between angle brackets on a command line of its own; a
// line end, another control byte or a bracket would make the line say
// something else.
void RequireUsableAddress(const std::string &address) {
  for (char c : address) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '<' || c == '>')
      throw NetError("The address \"" + address + "\" cannot be used in an SMTP command.");
  }
}

}  // namespace

std::string SmtpClient::LocalHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  for (const char *p = name; *p; ++p) {
    char c = *p;
    bool plain = ascii::IsAlpha(c) || ascii::IsDigit(c) || c == '-' || c == '.';
    if (!plain) return "localhost";
  }
  return name;
}

std::vector<std::string> SmtpClient::SecretForms() const {
  // AUTH LOGIN sends the password in Base64.
  return {Password, Password.empty() ? std::string() : Base64(Password)};
}

SmtpClient::Reply SmtpClient::ReadReply() {
  Reply reply;
  std::size_t kept = 0;
  bool tooLong = false;
  for (;;) {
    std::string_view line;
    std::string head;
    try {
      line = socket_.ReadLine();
    } catch (const LongLineError &dropped) {
      // Its start still tells whether more lines of the reply follow; they
      // are read to the last one, so the dialogue stays in step.
      head = dropped.Head();
      line = head;
      tooLong = true;
    }
    bool wellFormed = line.size() >= 3 && ascii::IsDigit(line[0]) && ascii::IsDigit(line[1]) &&
                      ascii::IsDigit(line[2]) && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    if (!wellFormed) {
      socket_.Close();
      throw NetError("The server sent an unreadable reply: " + std::string(line) +
                     (head.empty() ? "" : "..."));
    }
    // The first line is always kept (cut if need be): a refusal must never
    // come out without its text.
    if (kept < kMaxReplyOctets && head.empty()) {
      std::string_view part = line.substr(0, kMaxReplyOctets - kept);
      kept += part.size();
      reply.Lines.emplace_back(part);
    }
    if (line.size() == 3 || line[3] == ' ') {
      reply.Code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
      if (tooLong)
        throw NetError("The server's " + std::to_string(reply.Code) + " reply has " +
                       LongLineError::LineOverLimit() + ".");
      return reply;
    }
  }
}

SmtpClient::Reply SmtpClient::Command(const std::string &line, bool withholdGoodbye) {
  socket_.WriteLine(line, withholdGoodbye);
  return ReadReply();
}

void SmtpClient::Refused(const Reply &reply) {
  std::string text;
  for (const std::string &line : reply.Lines) {
    if (!text.empty()) text += ' ';
    text += line;
  }
  throw NetError(text);
}

void SmtpClient::Expect(const Reply &reply, int code, int otherCode) {
  if (reply.Code != code && (otherCode == 0 || reply.Code != otherCode)) Refused(reply);
}

void SmtpClient::NoteExtensions(const Reply &ehlo) {
  for (const std::string &line : ehlo.Lines) {
    std::string_view keywords = std::string_view(line).substr(line.size() > 4 ? 4 : line.size());
    if (!ascii::IStartsWith(keywords, "AUTH ") && !ascii::IStartsWith(keywords, "AUTH=")) continue;
    keywords.remove_prefix(5);
    while (!keywords.empty()) {
      std::size_t end = keywords.find(' ');
      std::string_view word = keywords.substr(0, end);
      if (ascii::IEquals(word, "LOGIN")) offersLogin_ = true;
      if (end == std::string_view::npos) break;
      keywords.remove_prefix(end + 1);
    }
  }
}

void SmtpClient::Connect() {
  Open([&] { socket_.Connect(Host, Port, ConnectTimeout); });
}

void SmtpClient::ConnectOver(int fd) {
  socket_.Adopt(fd);
  Open([] {});
}

void SmtpClient::Open(const std::function<void()> &open) {
  Masked([&] {
    offersLogin_ = false;
    authenticated_ = false;
    inMessageText_ = false;
    try {
      open();
      Expect(ReadReply(), 220);
      const std::string name = HeloName.empty() ? LocalHostName() : HeloName;
      Reply ehlo = Command("EHLO " + name);
      if (ehlo.Code == 250) {
        NoteExtensions(ehlo);
      } else {
        Expect(Command("HELO " + name), 250);
      }
    } catch (...) {
      socket_.Close();
      throw;
    }
  });
}

void SmtpClient::Login() {
  // A stop during this exchange must not write QUIT: the server would take
  // it for a credential.
  socket_.WriteLine("AUTH LOGIN", true);
  struct Release {
    TcpSocket &socket;
    ~Release() { socket.ReleaseGoodbye(); }
  } release{socket_};
  Expect(ReadReply(), 334);
  Expect(Command(Base64(Username)), 334);
  Expect(Command(Base64(Password)), 235);
  authenticated_ = true;
}

void SmtpClient::Send(const std::string &sender, const std::vector<std::string> &recipients,
                      std::string_view text) {
  Masked([&] { SendOnce(sender, recipients, text); });
}

void SmtpClient::SendOnce(const std::string &sender, const std::vector<std::string> &recipients,
                          std::string_view text) {
  RequireUsableAddress(sender);
  for (const std::string &address : recipients) RequireUsableAddress(address);

  Command("RSET");
  if (!Username.empty() && offersLogin_ && !authenticated_) Login();
  Expect(Command("MAIL FROM:<" + sender + ">"), 250);
  for (const std::string &address : recipients)
    Expect(Command("RCPT TO:<" + address + ">"), 250, 251);

  // From DATA to the reply to ".", a QUIT of a stop would become part of
  // the message text. A failure inside the text keeps the QUIT withheld
  // until the connection is closed.
  socket_.WriteLine("DATA", true);
  struct Release {
    SmtpClient &client;
    ~Release() {
      if (!client.inMessageText_) client.socket_.ReleaseGoodbye();
    }
  } release{*this};
  Expect(ReadReply(), 354);
  inMessageText_ = true;
  WriteMessageText(text);
  Reply accepted = ReadReply();
  inMessageText_ = false;
  Expect(accepted, 250);
}

void SmtpClient::WriteMessageText(std::string_view text) {
  // Each piece is whole lines; WriteLine adds the last line's CR LF.
  std::string piece;
  piece.reserve(kTextPiece + 1024);
  bool lineStart = true;
  std::size_t i = 0;
  while (i < text.size()) {
    if (lineStart && text[i] == '.') piece += '.';
    char c = text[i++];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
      if (piece.size() >= kTextPiece) {
        socket_.WriteLine(piece);
        piece.clear();
      } else {
        piece += "\r\n";
      }
      lineStart = true;
    } else {
      piece += c;
      lineStart = false;
    }
  }
  if (!lineStart) piece += "\r\n";
  piece += '.';
  socket_.WriteLine(piece);
}

void SmtpClient::Quit() {
  if (socket_.IsOpen() && !inMessageText_) {
    try {
      socket_.WriteLine("QUIT");
    } catch (const NetError &) {
    }
  }
  socket_.Close();
  if (inMessageText_) {
    inMessageText_ = false;
    socket_.ReleaseGoodbye();  // closed: a stop has nothing left to write into
  }
}

void SmtpClient::Stop() { socket_.Stop("QUIT"); }

}  // namespace qnf
