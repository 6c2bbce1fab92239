#include "support/DovecotServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace qnf::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string Base64(const std::string &in) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                 (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Errno(const std::string &what) { return what + ": " + std::strerror(errno); }

// Two distinct ports that were free a moment ago. Dovecot binds them a
// little later; Start retries with new ports when another process won the
// race.
bool PickPorts(std::uint16_t *a, std::uint16_t *b, std::string *error) {
  int fds[2] = {-1, -1};
  std::uint16_t ports[2] = {0, 0};
  bool ok = true;
  for (int i = 0; i < 2 && ok; ++i) {
    fds[i] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ok = fds[i] >= 0 && bind(fds[i], reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
         getsockname(fds[i], reinterpret_cast<sockaddr *>(&addr), &len) == 0;
    if (ok) ports[i] = ntohs(addr.sin_port);
    else *error = Errno("cannot find a free port on 127.0.0.1");
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
  *a = ports[0];
  *b = ports[1];
  return ok;
}

// Whether the port answers with a greeting that begins with `expected`.
// Waiting for the greeting, not just the accept, means the login process is
// fully up, which keeps a quick Stop from waiting on its start-up.
void MakeFolder(const std::string &path, mode_t mode, uid_t uid, gid_t gid, bool chownIt) {
  if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
    throw std::runtime_error(Errno("cannot make " + path));
  if (chmod(path.c_str(), mode) != 0) throw std::runtime_error(Errno("cannot chmod " + path));
  if (chownIt && chown(path.c_str(), uid, gid) != 0)
    throw std::runtime_error(Errno("cannot chown " + path));
}

bool ValidUser(const DovecotUser &user) {
  if (user.Name.empty()) return false;
  for (char c : user.Name)
    if (c == ':' || c == '\r' || c == '\n' || c == '\0' || c == '/' || c == ' ') return false;
  for (char c : user.Password)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

}  // namespace

DovecotServer::DovecotServer() = default;

DovecotServer::~DovecotServer() {
  Stop();
  RemoveTree(folder_);
}

std::string DovecotServer::DovecotProgram() {
  for (const char *candidate : {"/usr/sbin/dovecot", "/usr/local/sbin/dovecot"})
    if (access(candidate, X_OK) == 0) return candidate;
  const char *path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string dir = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate = dir + "/dovecot";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string DovecotServer::MaildirOf(const std::string &user) const {
  return folder_ + "/mail/" + user;
}

bool DovecotServer::Start(const std::vector<DovecotUser> &users, std::string *error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (!folder_.empty()) {
    *error = "DovecotServer::Start called twice";
    return false;
  }
  if (DovecotProgram().empty()) {
    *error =
        "dovecot is not installed (no /usr/sbin/dovecot and none on PATH); install the "
        "dovecot-imapd and dovecot-pop3d packages (scripts/install-deps)";
    return false;
  }
  for (const DovecotUser &user : users) {
    if (!ValidUser(user)) {
      *error = "a Dovecot test user needs a name without ':', '/', blanks or line breaks "
               "and a password without CR, LF or NUL";
      return false;
    }
  }
  // Unix sockets live under the folder, so its path must stay short.
  char pattern[] = "/tmp/qnfdc.XXXXXX";
  if (!mkdtemp(pattern)) {
    *error = Errno("cannot make a temporary folder for Dovecot");
    return false;
  }
  folder_ = pattern;
  try {
    if (geteuid() == 0) {
      const passwd *pw = getpwnam("dovecot");
      if (!pw || !getpwnam("dovenull")) {
        *error = "the system users dovecot and dovenull are missing; reinstall dovecot-core";
        return false;
      }
      mailUid_ = pw->pw_uid;
      mailGid_ = pw->pw_gid;
    } else {
      mailUid_ = getuid();
      mailGid_ = getgid();
    }
    // mkdtemp makes 0700; Dovecot's unprivileged processes must reach the
    // configuration, the passwd-file and the Maildirs.
    MakeFolder(folder_, 0755, 0, 0, false);
    MakeFolder(folder_ + "/run", 0755, 0, 0, false);
    MakeFolder(folder_ + "/state", 0755, 0, 0, false);
    MakeFolder(folder_ + "/mail", 0755, mailUid_, mailGid_, true);
    for (const DovecotUser &user : users) {
      std::string home = MaildirOf(user.Name);
      MakeFolder(home, 0700, mailUid_, mailGid_, true);
      for (const char *sub : {"/cur", "/new", "/tmp"})
        MakeFolder(home + sub, 0700, mailUid_, mailGid_, true);
    }
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }

  std::string lastError;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!PickPorts(&pop3Port_, &imap4Port_, error)) return false;
    if (!WriteConfiguration(users, error)) return false;
    if (Launch(&lastError)) return true;
    // Only a port taken by someone else between PickPorts and Dovecot's
    // bind is worth another try.
    if (LogTail().find("Address already in use") == std::string::npos) break;
    truncate((folder_ + "/dovecot.log").c_str(), 0);
  }
  *error = lastError;
  return false;
}

bool DovecotServer::WriteConfiguration(const std::vector<DovecotUser> &users,
                                       std::string *error) {
  std::string internalUser = "dovecot", loginUser = "dovenull", internalGroup;
  if (geteuid() != 0) {
    const passwd *pw = getpwuid(geteuid());
    if (!pw) {
      *error = "the current user has no name in the passwd database";
      return false;
    }
    internalUser = loginUser = pw->pw_name;
    const group *gr = getgrgid(getegid());
    if (!gr) {
      *error = "the current group has no name in the group database";
      return false;
    }
    internalGroup = gr->gr_name;
  }
  const std::string f = folder_;
  std::string passwd;
  for (const DovecotUser &user : users)
    passwd += user.Name + ":{PLAIN.b64}" + Base64(user.Password) + "::::::\n";

  std::string conf;
  conf += "protocols = imap pop3\n";
  conf += "listen = 127.0.0.1\n";
  conf += "base_dir = " + f + "/run\n";
  conf += "state_dir = " + f + "/state\n";
  conf += "instance_name = " + f.substr(f.rfind('/') + 1) + "\n";
  conf += "log_path = " + f + "/dovecot.log\n";
  conf += "ssl = no\n";
  conf += "disable_plaintext_auth = no\n";
  conf += "auth_mechanisms = plain login\n";
  conf += "default_internal_user = " + internalUser + "\n";
  conf += "default_login_user = " + loginUser + "\n";
  if (!internalGroup.empty()) conf += "default_internal_group = " + internalGroup + "\n";
  conf += "first_valid_uid = 1\n";
  conf += "mail_location = maildir:" + f + "/mail/%u\n";
  conf += "mail_fsync = never\n";
  conf += "mail_max_userip_connections = 200\n";
  conf += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " + f +
          "/passwd\n}\n";
  conf += "userdb {\n  driver = static\n  args = uid=" + std::to_string(mailUid_) +
          " gid=" + std::to_string(mailGid_) + " home=" + f + "/mail/%u\n}\n";
  conf += "service imap-login {\n  chroot =\n  inet_listener imap {\n    port = " +
          std::to_string(imap4Port_) + "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n";
  conf += "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    port = " +
          std::to_string(pop3Port_) + "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n";
  conf += "service anvil {\n  chroot =\n}\n";
  if (geteuid() != 0) {
    // Every service runs as the one user; nothing may ask for root.
    for (const char *service : {"auth", "auth-worker", "imap", "pop3", "stats", "log", "config",
                                "dict", "indexer-worker"})
      conf += std::string("service ") + service + " {\n  user = " + internalUser + "\n}\n";
  }
  try {
    WriteWholeFile(f + "/passwd", passwd);
    WriteWholeFile(f + "/dovecot.conf", conf);
    chmod((f + "/passwd").c_str(), 0644);
    chmod((f + "/dovecot.conf").c_str(), 0644);
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
  return true;
}

bool DovecotServer::Launch(std::string *error) {
  const std::string program = DovecotProgram();
  const std::string conf = folder_ + "/dovecot.conf";
  const std::string out = folder_ + "/dovecot.out";
  char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("-F"),
                  const_cast<char *>("-c"), const_cast<char *>(conf.c_str()), nullptr};
  pid_t pid = fork();
  if (pid < 0) {
    *error = Errno("cannot start dovecot");
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    int in = open("/dev/null", O_RDONLY);
    int log = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || log < 0) _exit(126);
    dup2(in, 0);
    dup2(log, 1);
    dup2(log, 2);
    syscall(SYS_close_range, 3U, ~0U, 0U);
    execv(program.c_str(), argv);
    _exit(127);
  }
  pid_ = pid;

  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *error = "dovecot ended during start-up (" +
               std::string(WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                             : "signal " + std::to_string(WTERMSIG(status))) +
               "): " + LogTail();
      return false;
    }
    if (LoopbackPortGreets(pop3Port_, "+OK") && LoopbackPortGreets(imap4Port_, "* OK")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  *error = "dovecot did not listen on ports " + std::to_string(pop3Port_) + " and " +
           std::to_string(imap4Port_) + " within 20 s: " + LogTail();
  return false;
}

void DovecotServer::Stop() { StopServerProcess(pid_); }

int DovecotServer::KillSessions() {
  if (pid_ <= 0) return 0;
  int killed = 0;
  DIR *proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent *entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    std::string stat;
    try {
      stat = ReadWholeFile("/proc/" + std::string(entry->d_name) + "/stat");
    } catch (const std::exception &) {
      continue;  // gone meanwhile
    }
    // "pid (comm) state ppid ...": the name may hold blanks, so read from
    // the last ')'.
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    const std::string name = stat.substr(open + 1, close - open - 1);
    long parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %*c %ld", &parent) != 1) continue;
    if (parent != pid_ || (name != "pop3" && name != "imap")) continue;
    if (kill(pid, SIGKILL) == 0) ++killed;
  }
  closedir(proc);
  return killed;
}

std::string DovecotServer::LogTail() const {
  std::string text;
  for (const char *name : {"/dovecot.log", "/dovecot.out"}) {
    try {
      text += ReadWholeFile(folder_ + name);
    } catch (const std::exception &) {
    }
  }
  if (text.size() > 2000) text = "..." + text.substr(text.size() - 2000);
  for (char &c : text)
    if (c == '\n') c = ' ';
  return text.empty() ? "(no log)" : text;
}

std::string DovecotServer::AddMessage(const std::string &user, const std::string &content,
                                      const std::string &flags, bool intoCur) {
  if (folder_.empty()) throw std::runtime_error("DovecotServer::AddMessage before Start");
  ++sequence_;
  // Dovecot numbers new mail by the time stamp of its name, so a time that
  // grows with every message keeps the order of delivery.
  char base[96];
  std::snprintf(base, sizeof base, "%u.M%06uP%d.qnftest", 1600000000u + sequence_, sequence_,
                static_cast<int>(getpid()));
  const std::string home = MaildirOf(user);
  const std::string tmp = home + "/tmp/" + base;
  WriteWholeFile(tmp, content);
  if (geteuid() == 0 && chown(tmp.c_str(), mailUid_, mailGid_) != 0)
    throw std::runtime_error(Errno("cannot chown " + tmp));
  chmod(tmp.c_str(), 0600);
  const bool cur = intoCur || !flags.empty();
  std::string target = home + (cur ? "/cur/" : "/new/") + base;
  if (cur) target += ":2," + flags;
  if (rename(tmp.c_str(), target.c_str()) != 0)
    throw std::runtime_error(Errno("cannot move " + tmp + " into place"));
  return base;
}

std::vector<MaildirFile> DovecotServer::ListMessages(const std::string &user) const {
  std::vector<MaildirFile> files;
  for (const char *folder : {"new", "cur"}) {
    const std::string dir = MaildirOf(user) + "/" + folder;
    DIR *d = opendir(dir.c_str());
    if (!d) continue;
    while (const dirent *entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name.empty() || name[0] == '.') continue;
      MaildirFile file;
      file.Folder = folder;
      file.Name = name;
      file.Path = dir + "/" + name;
      std::size_t info = name.find(":2,");
      file.Base = name.substr(0, name.find(':'));
      if (info != std::string::npos) file.Flags = name.substr(info + 3);
      files.push_back(file);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end(),
            [](const MaildirFile &a, const MaildirFile &b) { return a.Base < b.Base; });
  return files;
}

MaildirFile DovecotServer::FindMessage(const std::string &user, const std::string &base) const {
  for (const MaildirFile &file : ListMessages(user))
    if (file.Base == base) return file;
  return MaildirFile{};
}

}  // namespace qnf::test
