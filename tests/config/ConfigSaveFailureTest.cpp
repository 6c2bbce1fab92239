// A save that fails reports it and leaves the old file whole.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "config/PasswordVault.h"
#include "platform/os/FileWriter.h"

using namespace qnf;

namespace {

class SaveFailure : public testing::Test {
 protected:
  // The first run writes the defaults to disk, then the account goes into the document in memory
  // only: the last check shows the file still holds the first-run text. So a save has something
  // new to write, and the password makes it need a key.
  void SetUp() override {
    config_.DataFolder = folders_.data.Path();
    config_.SettingsFolder = folders_.settings.Path();
    ASSERT_EQ(LoadConfiguration(config_).State, ConfigLoadState::FirstRun);
    EmailAccount account;
    account.Description = "Home";
    account.Password = "pw";
    PutEmailAccount(config_, account);
    before_ = ReadWholeFile(folders_.File());
    ASSERT_EQ(UnscrambledFile(folders_.File()), FirstRunText());
  }
  // Looks into the real data folder through folders_, not through config_.DataFolder, which a test
  // may have pointed elsewhere.
  void ExpectOldFileAndNoLeftovers() {
    EXPECT_EQ(ReadWholeFile(folders_.File()), before_);
    EXPECT_EQ(EntriesBeginningWith(folders_.data.Path(), "qnfConf.dat.tmp"), std::vector<std::string>{});
    // The document in memory is unchanged, so a later save writes it whole.
    EXPECT_NE(FindEmailAccount(config_, "Home"), nullptr);
  }
  ConfigFolders folders_;
  Configuration config_;
  std::string before_;
};

TEST_F(SaveFailure, ReadOnlyFolder) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "running as root: permission bits do not stop writes; the cases below "
                    "use faults that root cannot bypass";
  // Mode 0500 lets the folder be read and searched, but no entry can be made in it. The mode goes
  // back right after the save, before the results are checked.
  ASSERT_EQ(::chmod(folders_.data.Path().c_str(), 0500), 0);
  ConfigSaveStatus saved = SaveConfiguration(config_);
  ::chmod(folders_.data.Path().c_str(), 0700);
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.Reason.find("cannot create"), std::string::npos) << saved.Reason;
  ExpectOldFileAndNoLeftovers();
}

TEST_F(SaveFailure, FileSizeLimitStopsTheWrite) {
  // The file size limit holds for root too: the write of the new text fails
  // part way, as on a full disk.
  struct sigaction ignore = {}, old = {};
  // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the save
  // can report.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  struct rlimit limit, small;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  small = limit;
  // 64 bytes leave room for the 32-byte key file but not for the configuration text. Only the soft
  // limit drops, so the old one can be set again without privileges.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The key is made first, so the limit meets the configuration text.
  ConfigSaveStatus saved = SaveConfiguration(config_);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &old, nullptr);
  // Limit and signal handling are back by now, so they cannot affect what the test run itself
  // writes.
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.Reason.find("cannot write"), std::string::npos) << saved.Reason;
  ExpectOldFileAndNoLeftovers();
  // With the limit gone the same document saves.
  EXPECT_TRUE(SaveConfiguration(config_));
}

TEST_F(SaveFailure, MissingDataFolder) {
  config_.DataFolder = folders_.data.File("gone");
  ConfigSaveStatus saved = SaveConfiguration(config_);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(saved.Reason.empty());
  config_.DataFolder = folders_.data.Path();
  ExpectOldFileAndNoLeftovers();
}

TEST_F(SaveFailure, KeyFileThatIsNotAKey) {
  // The first run had no secret and made no key, so this is the only key file: five bytes where a
  // key has 32. The save needs the key for the account's password and stops there.
  WriteWholeFile(folders_.settings.File(PasswordVault::kKeyFileName), "short");
  ConfigSaveStatus saved = SaveConfiguration(config_);
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.Reason.find("does not hold a key"), std::string::npos) << saved.Reason;
  ExpectOldFileAndNoLeftovers();
  // The key file is never replaced.
  EXPECT_EQ(ReadWholeFile(folders_.settings.File(PasswordVault::kKeyFileName)), "short");
}

TEST_F(SaveFailure, FolderWhereTheFileShouldBe) {
  // A file cannot take the place of a folder, so this save fails only when the new text is to be
  // put in place.
  ASSERT_EQ(::unlink(folders_.File().c_str()), 0);
  ASSERT_EQ(::mkdir(folders_.File().c_str(), 0700), 0);
  ConfigSaveStatus saved = SaveConfiguration(config_);
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.Reason.find("cannot replace"), std::string::npos) << saved.Reason;
  struct stat info;
  ASSERT_EQ(::stat(folders_.File().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(EntriesBeginningWith(folders_.data.Path(), "qnfConf.dat.tmp"), std::vector<std::string>{});
}

TEST(ReplaceFile, WritesTheWholeTextWithPrivateMode) {
  TempFolder folder;
  std::string path = folder.File("f");
  // The old text is longer than the new one, so writing over it in place without cutting it would
  // leave a tail after "new".
  WriteWholeFile(path, "old content that is longer");
  FileWriteError error;
  ASSERT_TRUE(ReplaceFile(path, "new", ExistingFile::Replace, &error)) << error.Text();
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(EntriesBeginningWith(folder.Path(), "f.tmp"), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST(NoFolders, NothingIsWrittenOutsideTheGivenFolders) {
  Configuration config;  // neither folder given
  // With no folder to read from, the load still builds a document with options in memory, so
  // callers have a root to work on.
  ConfigLoadStatus status = LoadConfiguration(config);
  EXPECT_EQ(status.State, ConfigLoadState::Unusable);
  ASSERT_NE(config.ConfigRoot, nullptr);
  EXPECT_NE(TalqFindPath(config.ConfigRoot, "OPTIONS"), nullptr);
  EXPECT_FALSE(SaveConfiguration(config));

  TempFolder data;
  // Now the file has a place but the key has none. The password cannot be protected, so the save
  // must refuse before it puts anything into the data folder.
  config.DataFolder = data.Path();
  EmailAccount account;
  account.Description = "A";
  account.Password = "pw";
  PutEmailAccount(config, account);
  ConfigSaveStatus saved = SaveConfiguration(config);
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.Reason.find("no settings folder"), std::string::npos) << saved.Reason;
  EXPECT_TRUE(EntriesBeginningWith(data.Path(), "qnf").empty());
}

}  // namespace
