#pragma once
// An IMAP4 client: plain TCP, LOGIN (or a PREAUTH greeting), and the
// commands a mailbox check needs. Untagged responses may come at any point
// before a command's tagged reply (EXISTS, EXPUNGE, FLAGS of other
// messages, ...); the client takes what it asked for and passes over the
// rest.
//
// Every server line is untrusted (see ImapResponseReader): a literal larger
// than kMaxLiteralOctets is read and dropped, and a response with a line
// longer than the socket's line limit is skipped, failing the command while
// the dialogue stays in step; a response that cannot be read closes the
// connection.
//
// Errors are NetError: the server's reply (status word and text, without
// the tag), or the system's text. Every error that leaves the client has
// the password masked, as typed and as a quoted string carries it, whatever
// the server echoed.
//
// Threads: the owner thread runs everything but Stop, which any thread may
// call while the owner is blocked (see TcpSocket).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/ImapResponse.h"
#include "platform/net/ImapResponseReader.h"
#include "platform/net/ServerText.h"
#include "platform/net/TcpSocket.h"

namespace qnf {

class Imap4Client {
 public:
  // Largest literal (header block or message) accepted.
  static constexpr std::uint64_t kMaxLiteralOctets = 128u * 1024 * 1024;

  // Settings, read at Connect.
  std::string Host;
  std::uint16_t Port = 143;
  std::string Username;
  std::string Password;
  std::chrono::milliseconds ConnectTimeout{5000};
  std::uint64_t MaxLiteralOctets = kMaxLiteralOctets;

  Imap4Client() : reader_(socket_) {}

  // Connects within ConnectTimeout; an OK greeting is followed by LOGIN, a
  // PREAUTH greeting needs none. On failure the connection is closed and
  // NetError thrown.
  void Connect();
  // As Connect, over `fd`, a connected stream socket the client takes over
  // and closes (see TcpSocket::Adopt): for tests and fuzz targets that play
  // the server without a listener.
  void ConnectOver(int fd);
  bool Connected() const { return socket_.IsOpen(); }

  // SELECT: the message count the server reports (EXISTS). Throws on a
  // negative reply and when no count came.
  std::int64_t Select(const std::string &mailbox);
  // FETCH n (RFC822.HEADER): the header block as sent. With `deleted`, the
  // message's flags come in the same command, FETCH n (FLAGS RFC822.HEADER),
  // and *deleted tells whether they hold \Deleted (false when the server
  // sent no flags). With `uid` as well, its UID comes too, FETCH n (UID
  // FLAGS RFC822.HEADER), into *uid (-1 when the server sent none).
  std::string FetchHeader(std::int64_t number, bool *deleted = nullptr,
                          std::int64_t *uid = nullptr);
  // FETCH n (RFC822): the whole message as sent (the server marks it seen).
  std::string FetchMessage(std::int64_t number);
  // FETCH n (RFC822.SIZE): the size; -1 when the reply holds no readable
  // size. Throws on a negative reply.
  std::int64_t FetchSize(std::int64_t number);
  // STORE n +FLAGS.SILENT (\Deleted), for message n alone.
  void StoreDeleted(std::int64_t number);
  // UID STORE <set> +FLAGS (\Deleted) for the messages of these UIDs, in
  // one command (with `byUid` false, STORE <set> +FLAGS (\Deleted) for the
  // messages of these numbers). For each one, in the order given, whether
  // the server's reply confirmed it: a FETCH of that UID (or number) whose
  // flags hold \Deleted. Nothing is sent for none. Throws on a negative
  // reply. A UID command may bring news of messages expunged meanwhile by
  // another client: see OnExpunge.
  std::vector<bool> StoreDeletedSet(const std::vector<std::int64_t> &ids, bool byUid);
  // Whether the command of the last exchange went out whole, also when the
  // exchange failed after (a failure before it leaves the server as it was).
  bool CommandWritten() const { return commandWritten_; }
  // The numbers as an IMAP4 sequence set, ascending, runs written as
  // ranges: {7, 3, 4, 5} gives "3:5,7". Exposed for tests.
  static std::string SequenceSet(std::vector<std::int64_t> ids);

  // Called with the message number of each EXPUNGE response the server
  // sends, in order, as it comes: every later message's number is one less
  // from then on. Set it before the commands it is to follow.
  std::function<void(std::int64_t number)> OnExpunge;

  // Owner: when connected, LOGOUT and its tagged reply awaited at most
  // `replyLimit`, then the connection is closed. Never throws.
  void Logout(std::chrono::milliseconds replyLimit);
  // Any thread: writes LOGOUT without reading, then shuts the connection
  // down. Final for this object.
  void Stop();
  // Owner: closes without a word.
  void Close() { socket_.Close(); }

  // How a LOGIN argument is sent: as an atom, a quoted string (quotes and
  // backslashes escaped) or, for octets a quoted string cannot carry
  // (CR, LF, NUL, 8-bit), a literal. Exposed for tests.
  enum class StringForm { Atom, Quoted, Literal };
  static StringForm FormOf(const std::string &text);
  static std::string Quoted(const std::string &text);

 private:
  using UntaggedHandler = std::function<void(ImapResponse &)>;
  std::vector<std::string> SecretForms() const;
  template <typename Step>
  decltype(auto) Masked(Step &&step) const {
    return MaskingSecrets(SecretForms(), step);
  }
  std::string NextTag();
  // Runs `open` to make the connection, then reads the greeting and logs in.
  void Open(const std::function<void()> &open);
  void Login();
  ImapResponse Run(const std::string &command, const UntaggedHandler &onUntagged);
  // Reads up to the tagged reply to `tag`, handing untagged responses to
  // `onUntagged`; `what` names the command in errors (never with its
  // arguments for LOGIN).
  ImapResponse Finish(const std::string &tag, const std::string &what,
                      const UntaggedHandler &onUntagged);
  ImapResponse ReadResponse();
  void NoteUntagged(const ImapResponse &response);
  // FETCH n (items): for each item, whether the server sent it for
  // message `number` (found[i]) and its value (values[i]).
  void FetchItems(std::int64_t number, const std::vector<const char *> &items,
                  std::vector<ImapValue> &values, std::vector<bool> &found);
  // Whether the server sent `item` of message `number`; it lands in value.
  bool FetchItem(std::int64_t number, const char *item, ImapValue &value);
  std::string FetchText(std::int64_t number, const char *item);
  // The text of `item`, which the server sent (`found`) or not.
  std::string ItemText(ImapValue &value, bool found, std::int64_t number, const char *item) const;
  // Throws the failure of the command `what` whose tagged reply was
  // negative or too long.
  [[noreturn]] static void Failed(const ImapResponse &response, const std::string &what);
  // Throws the failure of the command `what` that met a line over the limit.
  [[noreturn]] static void TooLong(const std::string &what);

  TcpSocket socket_;
  ImapResponseReader reader_;
  std::atomic<unsigned> tagCounter_{0};
  std::string byeText_;
  bool commandWritten_ = false;  // the last Run's command went out
};

}  // namespace qnf
