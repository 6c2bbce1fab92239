// The Dovecot test fixture itself: it must come up on its own ports, keep
// the Maildir as tests expect it, and go away when stopped.

#include <gtest/gtest.h>

#include "support/DovecotServer.h"
#include "support/TempDir.h"

namespace qnf::test {
namespace {

// Starts real DovecotServer instances and looks at them through their ports, folders and Maildir
// listings. A server is started with a list of users and passwords, then takes messages per user
// and lists them as files, until Stop ends it. Start reports failure by its result and an error
// text, which the tests print.
TEST(DovecotFixture, StartsListsAndStops) {
  DovecotServer server;
  std::string error;
  ASSERT_TRUE(server.Start({{"alice", "pw"}, {"bob", "pw2"}}, &error)) << error;
  EXPECT_TRUE(server.Running());
  EXPECT_NE(server.Pop3Port(), 0);
  EXPECT_NE(server.Imap4Port(), 0);
  EXPECT_NE(server.Pop3Port(), server.Imap4Port());

  const std::string first = server.AddMessage("alice", "Subject: one\r\n\r\nx\r\n");
  // Without flags the message is listed under "new"; the one added with "S" below is listed under
  // "cur".
  const std::string second = server.AddMessage("alice", "Subject: two\r\n\r\ny\r\n", "S");
  std::vector<MaildirFile> files = server.ListMessages("alice");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Base, first);
  EXPECT_EQ(files[0].Folder, "new");
  EXPECT_EQ(files[0].Flags, "");
  EXPECT_EQ(files[1].Base, second);
  EXPECT_EQ(files[1].Folder, "cur");
  EXPECT_TRUE(files[1].HasFlag('S'));
  EXPECT_EQ(ReadWholeFile(files[1].Path), "Subject: two\r\n\r\ny\r\n");
  EXPECT_TRUE(server.ListMessages("bob").empty());
  EXPECT_TRUE(server.FindMessage("alice", "no-such").Path.empty());

  server.Stop();
  EXPECT_FALSE(server.Running());
  // A second Stop on a stopped server must do no harm.
  server.Stop();
}

TEST(DovecotFixture, TwoServersRunSideBySide) {
  DovecotServer a, b;
  std::string error;
  ASSERT_TRUE(a.Start({{"u", "p"}}, &error)) << error;
  ASSERT_TRUE(b.Start({{"u", "p"}}, &error)) << error;
  // Equal user lists must still give separate ports and folders.
  EXPECT_NE(a.Pop3Port(), b.Pop3Port());
  EXPECT_NE(a.Folder(), b.Folder());
}

TEST(DovecotFixture, RejectsUnusableUsers) {
  DovecotServer server;
  std::string error;
  EXPECT_FALSE(server.Start({{"a:b", "p"}}, &error));
  EXPECT_NE(error.find("name"), std::string::npos) << error;
}

}  // namespace
}  // namespace qnf::test
