#include "platform/net/Imap4Client.h"

#include <algorithm>
#include <set>

#include "platform/text/AsciiText.h"
#include "platform/text/DecimalText.h"
#include "platform/net/LongLineError.h"
#include "platform/net/NetError.h"

namespace qnf {
namespace {

bool SameWord(const std::string &a, const char *b) { return ascii::Upper(a) == b; }

}  // namespace

// An octet that needs a literal decides at once, while one that needs quotes is only noted, since
// a later octet may still force the literal. Empty text is quoted because an atom needs at least
// one character.
Imap4Client::StringForm Imap4Client::FormOf(const std::string &text) {
  if (text.empty()) return StringForm::Quoted;
  StringForm form = StringForm::Atom;
  for (unsigned char c : text) {
    if (c == 0 || c == '\r' || c == '\n' || c >= 0x80) return StringForm::Literal;
    if (c < 0x20 || c == 0x7f || c == ' ' || c == '(' || c == ')' || c == '{' || c == '%' ||
        c == '*' || c == '"' || c == '\\' || c == ']')
      form = StringForm::Quoted;
  }
  return form;
}

std::string Imap4Client::Quoted(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// The counter is atomic because Stop takes a tag too, possibly while the owner thread is inside a
// command.
std::string Imap4Client::NextTag() { return "A" + std::to_string(++tagCounter_); }

std::vector<std::string> Imap4Client::SecretForms() const {
  // As a quoted string carries it, without its quotes; as an atom or a
  // literal it goes as it is.
  const std::string quoted = Quoted(Password);
  // Quoted gives at least its two quotes, so the length cannot wrap below zero, even for an empty
  // password.
  return {Password, quoted.substr(1, quoted.size() - 2)};
}

void Imap4Client::TooLong(const std::string &what) {
  throw NetError("The server's response to " + what + " has " + LongLineError::LineOverLimit() +
                 ".");
}

void Imap4Client::Failed(const ImapResponse &response, const std::string &what) {
  // A response with an overlong line has no known status or text, so the error names the command
  // instead.
  if (response.TooLong) TooLong(what);
  std::string text = response.Status;
  if (!response.Text.empty()) text += " " + response.Text;
  throw NetError(text);
}

ImapResponse Imap4Client::ReadResponse() {
  try {
    return reader_.Read(MaxLiteralOctets);
  } catch (const NetError &) {
    // A response that cannot be read leaves the dialogue out of step.
    const bool closedByPeer = !socket_.IsOpen() && !socket_.Stopped();
    // The peer's closing had to be noted before this call, which leaves the socket closed in
    // either case.
    socket_.Close();
    // A goodbye noted earlier says why the server hung up, so it replaces the plain read error.
    if (closedByPeer && !byeText_.empty()) throw NetError(byeText_);
    throw;
  }
}

void Imap4Client::NoteUntagged(const ImapResponse &response) {
  if (response.TooLong) return;
  if (response.Status == "BYE") byeText_ = "BYE " + response.Text;
  if (response.Keyword == "EXPUNGE" && response.Number > 0 && OnExpunge) OnExpunge(response.Number);
}

ImapResponse Imap4Client::Finish(const std::string &tag, const std::string &what,
                                 const UntaggedHandler &onUntagged) {
  // A response with a line over the limit was skipped whole; the command
  // fails once its tagged reply has come, and the dialogue goes on.
  bool skipped = false;
  for (;;) {
    ImapResponse response = ReadResponse();
    switch (response.ResponseType) {
      case ImapResponse::Type::Tagged:
        // A foreign tag means replies and commands no longer pair up, so the connection cannot be
        // used further.
        if (response.Tag != tag) {
          socket_.Close();
          throw NetError("The server answered a command it was not given: " + response.FirstLine);
        }
        // A refused command throws without closing here; its reply has been read in full, so
        // another command can follow.
        if (response.TooLong || response.Status != "OK") Failed(response, what);
        if (skipped) TooLong(what);
        return response;
      case ImapResponse::Type::Untagged:
        NoteUntagged(response);
        // The fields of a skipped response are not known, so the handler never sees it. The flag
        // makes even an OK reply fail afterwards, because the dropped line may have held the data
        // asked for.
        if (response.TooLong)
          skipped = true;
        else if (onUntagged)
          onUntagged(response);
        break;
      case ImapResponse::Type::Continuation:
        socket_.Close();
        throw NetError("The server asked for data it was not offered: " + response.FirstLine);
    }
  }
}

ImapResponse Imap4Client::Run(const std::string &command, const UntaggedHandler &onUntagged) {
  const std::string tag = NextTag();
  commandWritten_ = false;
  socket_.WriteLine(tag + " " + command);
  commandWritten_ = true;
  return Finish(tag, command, onUntagged);
}

void Imap4Client::Connect() {
  Open([&] { socket_.Connect(Host, Port, ConnectTimeout); });
}

void Imap4Client::ConnectOver(int fd) {
  socket_.Adopt(fd);
  Open([] {});
}

void Imap4Client::Open(const std::function<void()> &open) {
  Masked([&] {
    try {
      // Without this, a goodbye from an earlier connection could be reported as the reason this
      // one failed.
      byeText_.clear();
      open();
      ImapResponse greeting = ReadResponse();
      if (greeting.TooLong)
        throw NetError("The server's greeting has " + LongLineError::LineOverLimit() + ".");
      if (greeting.ResponseType == ImapResponse::Type::Untagged) {
        if (greeting.Status == "PREAUTH") return;
        if (greeting.Status == "OK") {
          Login();
          return;
        }
      }
      // Reached by any other greeting, such as BYE or a tagged line; its first line becomes the
      // error.
      throw NetError(greeting.FirstLine);
    } catch (...) {
      // Covers a failed login as well, so no half-opened connection is left behind.
      socket_.Close();
      throw;
    }
  });
}

void Imap4Client::Login() {
  const std::string tag = NextTag();
  std::string line = tag + " LOGIN ";
  // A literal is announced at the end of a line and sent once the server
  // has asked for it; the command then goes on right after its octets.
  auto append = [&](const std::string &argument) {
    switch (FormOf(argument)) {
      case StringForm::Atom:
        line += argument;
        return;
      case StringForm::Quoted:
        line += Quoted(argument);
        return;
      case StringForm::Literal:
        break;
    }
    // The count is in octets and must match what follows. User "joe" with a five-octet literal
    // password sends "A1 LOGIN joe {5}", waits for the continuation, then sends the password as
    // the next line.
    line += "{" + std::to_string(argument.size()) + "}";
    socket_.WriteLine(line);
    for (;;) {
      ImapResponse response = ReadResponse();
      if (response.ResponseType == ImapResponse::Type::Continuation) break;
      if (response.ResponseType == ImapResponse::Type::Tagged) {
        // A refusal of this very command is reported as such and leaves the closing to Open. Any
        // other tagged reply, even an OK, came before the arguments were complete.
        if (response.Tag == tag && (response.TooLong || response.Status != "OK"))
          Failed(response, "LOGIN");
        socket_.Close();
        throw NetError("The server did not ask for the login data: " + response.FirstLine);
      }
      NoteUntagged(response);
    }
    // What came before is already sent, so the line starts afresh with the literal's octets.
    line = argument;
  };
  append(Username);
  line += ' ';
  append(Password);
  socket_.WriteLine(line);
  Finish(tag, "LOGIN", nullptr);
}

std::int64_t Imap4Client::Select(const std::string &mailbox) {
  return Masked([&] {
    // -1 marks that no count came, since 0 is a valid answer for an empty mailbox. If several
    // EXISTS responses arrive, the last one counts.
    std::int64_t count = -1;
    Run("SELECT " + Quoted(mailbox), [&](ImapResponse &response) {
      if (response.Keyword == "EXISTS") count = response.Number;
    });
    if (count < 0)
      throw NetError("The server did not tell how many messages " + mailbox + " holds.");
    return count;
  });
}

void Imap4Client::FetchItems(std::int64_t number, const std::vector<const char *> &items,
                             std::vector<ImapValue> &values, std::vector<bool> &found) {
  values.assign(items.size(), ImapValue());
  found.assign(items.size(), false);
  std::string list;
  for (const char *item : items) list += (list.empty() ? "" : " ") + std::string(item);
  Run("FETCH " + std::to_string(number) + " (" + list + ")", [&](ImapResponse &response) {
    // Other messages' data (flag changes) may come in between: only the
    // asked message's items count, whether in one response or several.
    if (response.Keyword != "FETCH" || response.Number != number || response.Values.empty() ||
        response.Values[0].ValueKind != ImapValue::Kind::List)
      return;
    std::vector<ImapValue> &pairs = response.Values[0].Items;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (pairs[i].ValueKind != ImapValue::Kind::Atom) continue;
      for (std::size_t k = 0; k < items.size(); ++k) {
        if (SameWord(pairs[i].Text, items[k])) {
          values[k] = std::move(pairs[i + 1]);
          found[k] = true;
        }
      }
    }
  });
}

bool Imap4Client::FetchItem(std::int64_t number, const char *item, ImapValue &value) {
  std::vector<ImapValue> values;
  std::vector<bool> found;
  FetchItems(number, {item}, values, found);
  if (found[0]) value = std::move(values[0]);
  return found[0];
}

namespace {

// Moves the text out of `value`, so a large message is not copied. NIL counts as empty text, while
// a list or a dropped literal throws; `limit` serves only the error wording.
std::string TextOf(ImapValue &value, std::int64_t number, const char *what,
                   std::uint64_t limit) {
  switch (value.ValueKind) {
    case ImapValue::Kind::String:
    case ImapValue::Kind::Atom:
      return std::move(value.Text);
    case ImapValue::Kind::Nil:
      return std::string();
    case ImapValue::Kind::List:
      break;
    case ImapValue::Kind::Oversize:
      throw NetError(std::string("The server offered ") + std::to_string(value.Size) +
                     " octets of " + what + " for message " + std::to_string(number) +
                     ", more than the limit of " + std::to_string(limit) +
                     " octets; it was not fetched.");
  }
  throw NetError(std::string("The server sent a list as ") + what + " of message " +
                 std::to_string(number) + ".");
}

}  // namespace

std::string Imap4Client::ItemText(ImapValue &value, bool found, std::int64_t number,
                                  const char *item) const {
  if (!found) {
    throw NetError(std::string("The server sent no ") + item + " for message " +
                   std::to_string(number) + ".");
  }
  return TextOf(value, number, item, MaxLiteralOctets);
}

std::string Imap4Client::FetchText(std::int64_t number, const char *item) {
  ImapValue value;
  const bool found = FetchItem(number, item, value);
  return ItemText(value, found, number, item);
}

namespace {

bool HoldsDeleted(const ImapValue &flags) {
  if (flags.ValueKind != ImapValue::Kind::List) return false;
  for (const ImapValue &flag : flags.Items)
    if (flag.ValueKind == ImapValue::Kind::Atom && SameWord(flag.Text, "\\DELETED")) return true;
  return false;
}

// A UID as the server wrote it: a positive number of at most 32 bits
// (RFC 3501 nz-number); -1 otherwise.
std::int64_t UidOf(const ImapValue &value) {
  std::int64_t uid = -1;
  if (value.ValueKind != ImapValue::Kind::Atom || !ParseDecimal(value.Text, uid) || uid <= 0 ||
      uid > 0xffffffffLL)
    return -1;
  return uid;
}

}  // namespace

std::string Imap4Client::FetchHeader(std::int64_t number, bool *deleted, std::int64_t *uid) {
  return Masked([&] {
    if (!deleted) return FetchText(number, "RFC822.HEADER");
    std::vector<const char *> items = {"FLAGS", "RFC822.HEADER"};
    if (uid) items.insert(items.begin(), "UID");
    const std::size_t flags = uid ? 1 : 0, header = flags + 1;
    std::vector<ImapValue> values;
    std::vector<bool> found;
    FetchItems(number, items, values, found);
    std::string text = ItemText(values[header], found[header], number, "RFC822.HEADER");
    *deleted = found[flags] && HoldsDeleted(values[flags]);
    if (uid) *uid = found[0] ? UidOf(values[0]) : -1;
    return text;
  });
}

std::string Imap4Client::FetchMessage(std::int64_t number) {
  return Masked([&] { return FetchText(number, "RFC822"); });
}

std::int64_t Imap4Client::FetchSize(std::int64_t number) {
  return Masked([&] {
    ImapValue value;
    std::int64_t size = -1;
    // The size arrives as an atom of digits. A missing item, another kind of value or text such as
    // "12x" gives -1 rather than an error.
    if (!FetchItem(number, "RFC822.SIZE", value) || value.ValueKind != ImapValue::Kind::Atom ||
        !ParseDecimal(value.Text, size))
      return std::int64_t{-1};
    return size;
  });
}

void Imap4Client::StoreDeleted(std::int64_t number) {
  Masked([&] { Run("STORE " + std::to_string(number) + " +FLAGS.SILENT (\\Deleted)", nullptr); });
}

std::string Imap4Client::SequenceSet(std::vector<std::int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string set;
  for (std::size_t i = 0; i < ids.size();) {
    std::size_t end = i;
    while (end + 1 < ids.size() && ids[end + 1] == ids[end] + 1) ++end;
    if (!set.empty()) set += ',';
    set += std::to_string(ids[i]);
    if (end > i) set += ':' + std::to_string(ids[end]);
    i = end + 1;
  }
  return set;
}

std::vector<bool> Imap4Client::StoreDeletedSet(const std::vector<std::int64_t> &ids, bool byUid) {
  if (ids.empty()) return {};
  return Masked([&] {
    std::set<std::int64_t> flagged;
    const std::string command = std::string(byUid ? "UID STORE " : "STORE ") + SequenceSet(ids) +
                                " +FLAGS (\\Deleted)";
    Run(command, [&](ImapResponse &response) {
      if (response.Keyword != "FETCH" || response.Values.empty() ||
          response.Values[0].ValueKind != ImapValue::Kind::List)
        return;
      const std::vector<ImapValue> &pairs = response.Values[0].Items;
      std::int64_t id = byUid ? -1 : response.Number;
      bool deleted = false;
      for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i].ValueKind != ImapValue::Kind::Atom) continue;
        if (byUid && SameWord(pairs[i].Text, "UID")) id = UidOf(pairs[i + 1]);
        if (SameWord(pairs[i].Text, "FLAGS")) deleted = HoldsDeleted(pairs[i + 1]);
      }
      if (id > 0 && deleted) flagged.insert(id);
    });
    std::vector<bool> confirmed;
    confirmed.reserve(ids.size());
    for (std::int64_t id : ids) confirmed.push_back(flagged.count(id) > 0);
    return confirmed;
  });
}

void Imap4Client::Logout(std::chrono::milliseconds replyLimit) {
  if (!socket_.IsOpen()) {
    socket_.Close();
    return;
  }
  const std::string tag = NextTag();
  try {
    socket_.WriteLine(tag + " LOGOUT");
    // One deadline covers all the lines together, so a server that keeps sending untagged lines
    // cannot extend the wait.
    const TcpSocket::Clock::time_point deadline = TcpSocket::Clock::now() + replyLimit;
    std::string_view line;
    while (socket_.ReadLineBefore(deadline, line)) {
      // The blank after the tag is checked too, so that "A7" is not taken for the start of "A70".
      if (line.size() > tag.size() && line.compare(0, tag.size(), tag) == 0 &&
          line[tag.size()] == ' ')
        break;
    }
  } catch (const NetError &) {
  }
  // Reached after the reply, the deadline or a NetError alike, so the connection ends closed in
  // each case.
  socket_.Close();
}

void Imap4Client::Stop() { socket_.Stop(NextTag() + " LOGOUT"); }

}  // namespace qnf
