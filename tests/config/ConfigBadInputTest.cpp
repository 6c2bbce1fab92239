// Files that cannot be used as they stand: each gives a usable document and
// a status, and the file is kept under a new name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "ConfigTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"

using namespace qnf;

namespace {

std::string Garbage(size_t size) {
  std::mt19937 random(12345);
  std::string bytes(size, '\0');
  for (char &c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

std::string DeepNesting(int depth) {
  std::string text = "<QNF_CONFIGURATION VENDOR=\"V\">";
  for (int i = 0; i < depth; ++i) text += "<a>";
  return text;
}

const char kTwoAccounts[] =
    "<QNF_CONFIGURATION VENDOR=\"V\">\n"
    "\t<EMAIL_ACCOUNT DESCRIPTION=\"First\" ADDRESS=\"a@b\" SERVER_TYPE=\"0\"/>\n"
    "\t<EMAIL_ACCOUNT DESCRIPTION=\"Second\" ADDRESS=\"c@d\" SERVER_TYPE=\"0\"/>\n"
    "</QNF_CONFIGURATION>\n";

struct BadFile {
  const char *name;
  std::string content;  // as written to the file
  ConfigLoadState state;
  const char *reason;   // part of the reason
};

void PrintTo(const BadFile &c, std::ostream *os) { *os << c.name; }

class BadFiles : public testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, GiveAUsableDocumentAndKeepTheFile) {
  const BadFile &c = GetParam();
  ConfigFolders folders;
  WriteWholeFile(folders.File(), c.content);
  Configuration config(folders.data.Path(), folders.settings.Path());
  ConfigLoadStatus status = LoadConfiguration(config);

  EXPECT_EQ(status.State, c.state);
  EXPECT_NE(status.Reason.find(c.reason), std::string::npos) << status.Reason;
  EXPECT_TRUE(status.Saved) << status.SaveError;
  ASSERT_NE(config.ConfigRoot, nullptr);
  EXPECT_STREQ(config.ConfigRoot->lpszName, "QNF_CONFIGURATION");
  EXPECT_NE(status.Message().find(status.SetAsidePath), std::string::npos);

  // The old file is kept whole under its new name, readable by its owner only.
  ASSERT_FALSE(status.SetAsidePath.empty());
  EXPECT_EQ(ReadWholeFile(status.SetAsidePath), c.content);
  EXPECT_EQ(ModeOf(status.SetAsidePath), 0600u);
  EXPECT_EQ(status.SetAsidePath.rfind(folders.File() + ".unreadable-", 0), 0u) << status.SetAsidePath;

  // A new, complete file is in place and loads.
  Configuration again(folders.data.Path(), folders.settings.Path());
  EXPECT_EQ(LoadConfiguration(again).State, ConfigLoadState::Loaded);
  if (c.state == ConfigLoadState::SetAside) {
    EXPECT_EQ(UnscrambledFile(folders.File()), FirstRunText());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Config, BadFiles,
    testing::Values(
        BadFile{"Garbage", Garbage(4096), ConfigLoadState::SetAside, ""},
        BadFile{"Empty", "", ConfigLoadState::SetAside, "empty"},
        BadFile{"NotScrambled", kTwoAccounts, ConfigLoadState::SetAside, "QNF_CONFIGURATION"},
        BadFile{"NoConfigurationElement", Scrambled("<OTHER/>\n"), ConfigLoadState::SetAside,
                "QNF_CONFIGURATION"},
        // Read past: the element after the error is kept.
        BadFile{"DoesNotParseBeforeTheElement", Scrambled("<>\n<QNF_CONFIGURATION/>\n"),
                ConfigLoadState::Recovered, "error 3 at line 1, column 3"},
        // What was read before the error is kept.
        BadFile{"DoesNotParse", Scrambled("<QNF_CONFIGURATION>>\n"), ConfigLoadState::Recovered,
                "error 7 at line 1, column 21"},
        BadFile{"CutInsideAValue", Scrambled(std::string(kTwoAccounts).substr(0, 60)),
                ConfigLoadState::Recovered, "error 5"},
        BadFile{"DeepNesting", Scrambled(DeepNesting(100000)), ConfigLoadState::Recovered, "error 8"},
        BadFile{"CutBetweenElements", Scrambled(std::string(kTwoAccounts).substr(0, 99)),
                ConfigLoadState::Recovered, "ends before"}),
    [](const testing::TestParamInfo<BadFile> &info) { return info.param.name; });

TEST(BadFile, CutFileKeepsTheAccountsThatCouldBeRead) {
  ConfigFolders folders;
  std::string cut = std::string(kTwoAccounts).substr(0, 99);
  ASSERT_EQ(cut.substr(cut.size() - 3), "/>\n");
  WriteWholeFile(folders.File(), Scrambled(cut));
  Configuration config(folders.data.Path(), folders.settings.Path());
  ConfigLoadStatus status = LoadConfiguration(config);
  EXPECT_EQ(status.State, ConfigLoadState::Recovered);
  EXPECT_NE(FindEmailAccount(config, "First"), nullptr);
  EXPECT_EQ(FindEmailAccount(config, "Second"), nullptr);
  EXPECT_NE(UnscrambledFile(folders.File()).find("</QNF_CONFIGURATION>\n"), std::string::npos);
}

TEST(BadFile, FileOf64MiB) {
  ConfigFolders folders;
  {
    int fd = ::open(folders.File().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string block = Scrambled("<QNF_CONFIGURATION VENDOR=\"V\">") + std::string(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) ASSERT_EQ(::write(fd, block.data(), 1 << 20), 1 << 20);
    ::close(fd);
  }
  Configuration config(folders.data.Path(), folders.settings.Path());
  ConfigLoadStatus status = LoadConfiguration(config);
  EXPECT_EQ(status.State, ConfigLoadState::SetAside);
  EXPECT_NE(status.Reason.find("larger than"), std::string::npos) << status.Reason;
  ASSERT_NE(config.ConfigRoot, nullptr);
  struct stat info;
  ASSERT_EQ(::stat(status.SetAsidePath.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 64 << 20);
  EXPECT_EQ(UnscrambledFile(folders.File()), FirstRunText());
}

TEST(BadFile, FolderInPlaceOfTheFile) {
  ConfigFolders folders;
  ASSERT_EQ(::mkdir(folders.File().c_str(), 0700), 0);
  Configuration config(folders.data.Path(), folders.settings.Path());
  ConfigLoadStatus status = LoadConfiguration(config);
  EXPECT_EQ(status.State, ConfigLoadState::SetAside);
  EXPECT_NE(status.Reason.find("not a file"), std::string::npos);
  ASSERT_NE(config.ConfigRoot, nullptr);
  EXPECT_EQ(UnscrambledFile(folders.File()), FirstRunText());
}

TEST(BadFile, TwoBadFilesInOneSecondGetTwoNames) {
  ConfigFolders folders;
  std::string first, second;
  for (std::string *kept : {&first, &second}) {
    const std::string garbage = kept == &first ? "garbage" : "other garbage";
    WriteWholeFile(folders.File(), garbage);
    Configuration config(folders.data.Path(), folders.settings.Path());
    ConfigLoadStatus status = LoadConfiguration(config);
    ASSERT_EQ(status.State, ConfigLoadState::SetAside);
    *kept = status.SetAsidePath;
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadWholeFile(first), "garbage");
  EXPECT_EQ(ReadWholeFile(second), "other garbage");
}

TEST(BadFile, FileThatCannotBeSetAsideStaysAsItIs) {
  ConfigFolders folders;
  WriteWholeFile(folders.File(), "garbage");
  // Renaming needs a writable folder; root ignores the permission bits, so
  // a folder that is not searchable stands in (root is refused nothing
  // there either, so the test is skipped for root).
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop a rename";
  ASSERT_EQ(::chmod(folders.data.Path().c_str(), 0500), 0);
  Configuration config(folders.data.Path(), folders.settings.Path());
  ConfigLoadStatus status = LoadConfiguration(config);
  ::chmod(folders.data.Path().c_str(), 0700);
  EXPECT_EQ(status.State, ConfigLoadState::Unusable);
  ASSERT_NE(config.ConfigRoot, nullptr);
  EXPECT_NE(TalqFindPath(config.ConfigRoot, "OPTIONS"), nullptr);
  EXPECT_EQ(ReadWholeFile(folders.File()), "garbage");
  EXPECT_NE(status.Message().find("next save"), std::string::npos);
}

}  // namespace
