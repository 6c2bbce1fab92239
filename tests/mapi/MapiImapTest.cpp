// The same Maildir seen through the MAPI provider and through a real IMAP
// server: the read marks a MAPI check sets are the IMAP \Seen flags.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "mail/MAPIConnection.h"
#include "platform/message/MailMessage.h"
#include "support/DovecotServer.h"
#include "xml/TalqXML.h"

namespace qnf {
namespace {

// A minimal IMAP4 client for looking at flags: tagged commands, replies
// read line by line with a receive limit so a silent server fails the test.
class ImapLooker {
 public:
  bool Connect(std::uint16_t port) {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{10, 0};
    setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(Fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return false;
    return ReadLine().rfind("* OK", 0) == 0;
  }
  ~ImapLooker() {
    if (Fd >= 0) close(Fd);
  }
  // The untagged lines of the reply; `ok` tells whether it ended in OK.
  std::vector<std::string> Command(const std::string &command, bool &ok) {
    const std::string tag = "a" + std::to_string(++Tag);
    const std::string text = tag + " " + command + "\r\n";
    send(Fd, text.data(), text.size(), MSG_NOSIGNAL);
    std::vector<std::string> untagged;
    for (;;) {
      const std::string line = ReadLine();
      if (line.empty()) {
        ok = false;
        return untagged;
      }
      if (line.rfind(tag + " ", 0) == 0) {
        ok = line.rfind(tag + " OK", 0) == 0;
        return untagged;
      }
      untagged.push_back(line);
    }
  }
  // "seen" or "unseen" for each message, in sequence order.
  std::vector<std::string> SeenFlags() {
    bool ok = false;
    std::vector<std::string> flags;
    Command("SELECT INBOX", ok);
    if (!ok) return {"select failed"};
    for (const std::string &line : Command("FETCH 1:* (FLAGS)", ok))
      if (line.find("FETCH") != std::string::npos)
        flags.push_back(line.find("\\Seen") != std::string::npos ? "seen" : "unseen");
    Command("CLOSE", ok);
    return flags;
  }

 private:
  std::string ReadLine() {
    std::string line;
    char c;
    while (line.size() < 65536 && recv(Fd, &c, 1, 0) == 1) {
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
    return line;
  }

  int Fd = -1;
  int Tag = 0;
};

TEST(MapiAndImap, ReadMarksOfTheCheckAreImapSeenFlags) {
  test::DovecotServer server;
  std::string error;
  if (test::DovecotServer::DovecotProgram().empty()) GTEST_SKIP() << "dovecot is not installed";
  ASSERT_TRUE(server.Start({{"alice", "secret"}}, &error)) << error;
  const auto message = [](const std::string &subject) {
    return "From: Sender <sender@example.org>\r\nSubject: " + subject + "\r\n\r\nbody of " +
           subject + "\r\n";
  };
  server.AddMessage("alice", message("one"));
  server.AddMessage("alice", message("two"), "S", true);
  server.AddMessage("alice", message("three"));
  server.AddMessage("alice", message("four"), "F", true);

  ImapLooker before;
  ASSERT_TRUE(before.Connect(server.Imap4Port()));
  bool ok = false;
  before.Command("LOGIN alice secret", ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(before.SeenFlags(), (std::vector<std::string>{"unseen", "seen", "unseen", "unseen"}));

  test::TempDir settings{"qnf-mapi"};
  setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
  WriteFile(settings.Path() + "/quenfold/mapi-profiles", "Alice=" + server.MaildirOf("alice") + "\n");
  TalqDocument root(TalqNewRoot());
  TalqElement *account = TalqAppendElement(root.get(), "EMAIL_ACCOUNT", 0, 4);
  TalqAppendAttribute(account, "MAPI_PROFILE", "\"Alice\"", 4);
  TalqAppendAttribute(account, "PASSWORD", "\"pw\"", 4);
  {
    MAPIConnection connection(account, QNF_BIN_DIR);
    ASSERT_TRUE(connection.Connect()) << connection.LastError;
    const std::int32_t count = connection.MessageCount();
    ASSERT_EQ(count, 3);
    std::vector<std::string> subjects;
    for (std::int32_t k = 0; k < count; ++k) {
      connection.Next();
      MailMessage read;
      ASSERT_TRUE(connection.Retrieve(read)) << connection.LastError;
      subjects.push_back(read.Subject);
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"one", "three", "four"}));
    connection.Disconnect();
  }
  for (const test::MaildirFile &file : server.ListMessages("alice"))
    EXPECT_TRUE(file.HasFlag('S')) << file.Name;

  ImapLooker after;
  ASSERT_TRUE(after.Connect(server.Imap4Port()));
  after.Command("LOGIN alice secret", ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(after.SeenFlags(), (std::vector<std::string>{"seen", "seen", "seen", "seen"}));
  EXPECT_TRUE(before.SeenFlags() == after.SeenFlags()) << "an open IMAP session sees them too";
}

}  // namespace
}  // namespace qnf
