// Reading only the header block of a message file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/message/MailMessage.h"
#include "platform/message/MessageFileHeader.h"

namespace qnf {
namespace {

// Checks that LoadHeaderFromFile fills a MailMessage from the header block alone, with CR LF or LF
// line ends, and refuses paths that are not regular files. SetUp makes a fresh folder for each
// test, Write puts an input file there and returns the path the loader is given, and TearDown
// removes the folder with its contents.
class MessageFileHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qnf-header-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string &name, const std::string &text) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::string folder_;
};

TEST_F(MessageFileHeader, ReadsTheHeaderFieldsAndNoBody) {
  struct Row {
    const char *name;
    std::string text;
  };
  const std::string body(100000, 'x');
  const Row rows[] = {
      {"crlf", "Subject: =?koi8-r?B?8NLJ18XU?=\r\nContent-Type: text/plain; charset=\"KOI8-R\"\r\n\r\n" + body},
      {"lf", "Subject: =?koi8-r?B?8NLJ18XU?=\nContent-Type: text/plain; charset=KOI8-R\n\n" + body},
      {"no body", "Content-Type: text/plain; charset=KOI8-R\r\nSubject: =?koi8-r?B?8NLJ18XU?=\r\n"},
  };
  for (const Row &row : rows) {
    MailMessage message;
    ASSERT_TRUE(LoadHeaderFromFile(Write(row.name, row.text), message)) << row.name;
    EXPECT_EQ(message.HeaderValue("Subject"), "=?koi8-r?B?8NLJ18XU?=") << row.name;
    EXPECT_EQ(message.CharSet, "KOI8-R") << row.name;
    EXPECT_TRUE(message.Body.empty() && message.RawBody().empty()) << row.name;
  }
}

TEST_F(MessageFileHeader, AHugeHeaderIsReadUpToTheLimit) {
  // No blank line ever ends this header, so only the limit can stop the reader; Subject stands
  // first to lie within it.
  std::string text = "Subject: first\r\n";
  while (text.size() < 2 * kMaxHeaderFileOctets) text += "X-Filler: " + std::string(70, 'f') + "\r\n";
  MailMessage message;
  ASSERT_TRUE(LoadHeaderFromFile(Write("huge", text), message));
  EXPECT_EQ(message.HeaderValue("Subject"), "first");
}

TEST_F(MessageFileHeader, RefusesWhatIsNoRegularFile) {
  const std::string fifo = folder_ + "/pipe.eml";
  // Opening a pipe for reading normally blocks until a writer comes, and none does here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {fifo, folder_, folder_ + "/missing.eml"}) {
    MailMessage message;
    // Set beforehand to show that a refused load clears the object too.
    message.Subject = "left over";
    EXPECT_FALSE(LoadHeaderFromFile(path, message)) << path;  // the pipe is not waited on
    EXPECT_TRUE(message.Subject.empty()) << path;
  }
}

}  // namespace
}  // namespace qnf
