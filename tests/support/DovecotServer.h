#pragma once
// A private Dovecot for tests: POP3 and IMAP4 on 127.0.0.1 on free ports,
// plain-text logins from a passwd-file, one Maildir per user, everything
// (configuration, state, log, mail) in a temporary folder of its own. The
// server is started as a child of the test process and stopped by its own
// pid, never by name.
//
// Works as root (the mail is then owned by the system's "dovecot" user) and
// as an ordinary user (Dovecot then runs every service as that user).
//
// Typical use:
//   DovecotServer server;
//   std::string error;
//   if (!server.Start({{"alice", "secret"}}, &error)) FAIL() << error;
//   server.AddMessage("alice", "Subject: hi\r\n\r\nbody\r\n");
//   ... connect to server.Host(), server.Pop3Port() / server.Imap4Port() ...
//   for (const MaildirFile &f : server.ListMessages("alice")) ...
//
// Not thread-safe: one test thread drives one server.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qnf::test {

struct DovecotUser {
  std::string Name;      // no ':' and no line break
  std::string Password;  // any octets but NUL, CR and LF
};

// One message file of a user's Maildir.
struct MaildirFile {
  std::string Folder;  // "new" or "cur"
  std::string Name;    // file name as stored (with ":2,FLAGS" in cur)
  std::string Base;    // the name without ":2,..." (stable across new -> cur)
  std::string Flags;   // letters after ":2," (e.g. "ST"); "" in new
  std::string Path;    // full path
  bool HasFlag(char flag) const { return Flags.find(flag) != std::string::npos; }
};

class DovecotServer {
 public:
  DovecotServer();
  // Stops the server (when running) and removes its folder.
  ~DovecotServer();
  DovecotServer(const DovecotServer &) = delete;
  DovecotServer &operator=(const DovecotServer &) = delete;

  // Writes the configuration, makes an empty Maildir per user, starts
  // Dovecot and waits (up to 20 s) until both ports accept connections.
  // False with a one-paragraph reason in *error (e.g. dovecot not installed,
  // the tail of its log when it did not come up). Call once.
  bool Start(const std::vector<DovecotUser> &users, std::string *error);
  // Stops the server by its pid (SIGTERM, then SIGKILL after 10 s) and reaps
  // it. The Maildirs stay until destruction. Safe to call twice.
  void Stop();
  bool Running() const { return pid_ > 0; }
  // Kills (SIGKILL) every process of this server that serves a logged-in
  // POP3 or IMAP4 session, as a crash of the server's mail process would;
  // the server itself goes on and takes new connections. Returns how many
  // it killed.
  int KillSessions();

  std::string Host() const { return "127.0.0.1"; }
  std::uint16_t Pop3Port() const { return pop3Port_; }
  std::uint16_t Imap4Port() const { return imap4Port_; }
  // The server's own folder (configuration, log, mail); the log is
  // Folder() + "/dovecot.log".
  const std::string &Folder() const { return folder_; }
  std::string MaildirOf(const std::string &user) const;

  // Delivers a message into the user's Maildir, as a mail delivery agent
  // does (written in tmp/, renamed into place): into new/ when `flags` is
  // empty and `intoCur` false, otherwise into cur/ with ":2,<flags>". The
  // content is stored exactly as given (use CR LF line ends so that the
  // octets the server sends equal the file). Returns the file's base name;
  // throws std::runtime_error on failure. Safe while the server runs.
  std::string AddMessage(const std::string &user, const std::string &content,
                         const std::string &flags = "", bool intoCur = false);
  // The message files of the user's new/ and cur/, sorted by base name
  // (AddMessage names sort in the order they were added).
  std::vector<MaildirFile> ListMessages(const std::string &user) const;
  // The file with that base name, or one with an empty Path when gone.
  MaildirFile FindMessage(const std::string &user, const std::string &base) const;

  // The path of the dovecot program, or "" when it is not installed.
  static std::string DovecotProgram();

 private:
  bool WriteConfiguration(const std::vector<DovecotUser> &users, std::string *error);
  bool Launch(std::string *error);
  std::string LogTail() const;

  std::string folder_;
  pid_t pid_ = -1;
  std::uint16_t pop3Port_ = 0;
  std::uint16_t imap4Port_ = 0;
  uid_t mailUid_ = 0;
  gid_t mailGid_ = 0;
  unsigned sequence_ = 0;
};

}  // namespace qnf::test
