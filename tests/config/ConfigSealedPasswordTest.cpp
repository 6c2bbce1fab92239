// Passwords that cannot be decrypted at start-up (the key file missing or
// replaced, the value damaged) are kept as they stood in the file, through
// every save, until a new password is typed; the key file is only read.
#include <gtest/gtest.h>

#include <cstdio>

#include "ConfigTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "config/OptionsValues.h"
#include "config/PasswordVault.h"
#include "config/SealedPassword.h"

using namespace qnf;

namespace {

// Each test starts from a saved file with four protected passwords, three of accounts and one of
// the SMTP server, all under one key. The tests then take the key away or put another in its
// place, and load again. file_ and key_ hold the bytes of both files as they were before that.
class SealedPassword : public testing::Test {
 protected:
  void SetUp() override {
    Configuration config(folders_.data.Path(), folders_.settings.Path());
    ASSERT_EQ(LoadConfiguration(config).State, ConfigLoadState::FirstRun);
    for (const EmailAccount &account : accounts_) PutEmailAccount(config, account);
    WriteOptions(config, options_);
    ASSERT_TRUE(SaveConfiguration(config));
    file_ = ReadWholeFile(folders_.File());
    key_ = ReadWholeFile(KeyFile());
    ASSERT_EQ(key_.size(), 32u);
  }

  std::string KeyFile() const { return folders_.settings.File(PasswordVault::kKeyFileName); }
  // Loads into a new Configuration, as a program start does, so nothing held in memory by an
  // earlier one can help to open a password.
  LoadedConfig Start() const { return LoadFrom(folders_.data.Path(), folders_.settings.Path()); }
  static std::string SmtpPassword(const Configuration &config) {
    return GetAttributeText(TalqFindPath(config.ConfigRoot, "OPTIONS/SMTP_SERVER"), "PASSWORD");
  }
  // What the options dialog's OK writes when nothing was changed in it.
  static OptionsValues Unchanged(const Configuration &config) {
    // The password is taken as the document holds it. For one that could not be decrypted this is
    // the protected text itself, which is how it finds its way back into the file.
    OptionsValues values;
    TalqElement *smtp = TalqFindPath(config.ConfigRoot, "OPTIONS/SMTP_SERVER");
    values.SmtpServer = GetAttributeText(smtp, "SERVER_NAME");
    values.SmtpServerPort = GetAttributeText(smtp, "SERVER_PORT");
    // Without this switch WriteOptions leaves out ACCOUNT and PASSWORD, and the kept password
    // would be lost.
    values.SmtpAuthentication = true;
    values.SmtpAccount = GetAttributeText(smtp, "ACCOUNT");
    values.SmtpPassword = GetAttributeText(smtp, "PASSWORD");
    return values;
  }

  ConfigFolders folders_;
  // Type 3 also carries a MAPI profile. Each password contains its account's description, so a
  // value that ended up at the wrong account would show.
  const std::vector<EmailAccount> accounts_ = {FullAccount("Home", 0), FullAccount("Work", 1),
                                               FullAccount("Office", 3)};
  const OptionsValues options_ = [] {
    OptionsValues values;
    values.SmtpServer = "smtp.example.org";
    values.SmtpAuthentication = true;
    values.SmtpAccount = "sender";
    values.SmtpPassword = "smtp secret";
    return values;
  }();
  std::string file_, key_;
};

TEST_F(SealedPassword, StartWithoutTheKeySavePutTheKeyBackAndEveryPasswordIsBack) {
  // Renamed, not removed, because the same key has to come back later in the test.
  ASSERT_EQ(std::rename(KeyFile().c_str(), (KeyFile() + ".away").c_str()), 0);
  {
    LoadedConfig started = Start();
    EXPECT_EQ(started.status.State, ConfigLoadState::Loaded) << started.status.Message();
    // One notice for each protected value: three accounts and the SMTP server.
    ASSERT_EQ(started.status.Notices.size(), 4u) << started.status.Message();
    for (const std::string &notice : started.status.Notices)
      EXPECT_NE(notice.find("must be entered again"), std::string::npos) << notice;
    Configuration &config = *started.config;
    for (const EmailAccount &account : ListedAccounts(config))
      EXPECT_TRUE(PasswordMustBeEnteredAgain(account.Password)) << account.Description;
    EXPECT_TRUE(PasswordMustBeEnteredAgain(SmtpPassword(config)));

    // The options dialog's OK and an edit of another value of an account:
    // the passwords go back into the file as they stood.
    WriteOptions(config, Unchanged(config));
    // The account read here carries its password in protected form, and putting it back hands that
    // text on unchanged. Giving the previous description replaces the element instead of adding a
    // second "Work".
    EmailAccount work = ReadEmailAccount(FindEmailAccount(config, "Work"));
    work.Address = "work@new.example.org";
    PutEmailAccount(config, work, &work.Description);
    ASSERT_TRUE(SaveConfiguration(config));
  }
  const std::string saved = Scrambled(ReadWholeFile(folders_.File()));
  const std::string before = Scrambled(file_);
  // Takes each attribute from its name through its closing quote. PASSWORD=" is 10 characters
  // long, so the search for the closing quote starts at the value: for PASSWORD="QP1:x" at 0 the
  // quote is found at 15 and the length is 16. The values are searched for one by one because the
  // edited account and the options have moved within the file.
  for (size_t at = before.find("PASSWORD=\""); at != std::string::npos; at = before.find("PASSWORD=\"", at + 1)) {
    const std::string value = before.substr(at, before.find('"', at + 10) + 1 - at);
    EXPECT_NE(saved.find(value), std::string::npos) << value;
  }
  // Still no key, so another start reads them as kept again.
  EXPECT_EQ(ModeOf(KeyFile()), 0u);
  // This second start reads the file that was just saved, so it shows that the kept values survive
  // a save and a load and not just the first load.
  EXPECT_EQ(Start().status.Notices.size(), 4u);

  ASSERT_EQ(std::rename((KeyFile() + ".away").c_str(), KeyFile().c_str()), 0);
  LoadedConfig again = Start();
  EXPECT_EQ(again.status.State, ConfigLoadState::Loaded);
  EXPECT_TRUE(again.status.Notices.empty()) << again.status.Message();
  // The set lists the passwords kept in protected form; with the right key back, none are left in
  // it.
  EXPECT_TRUE(again.config->SealedPasswords.empty());
  // The loop copies each account, so the one address edited above can be changed in the expected
  // value.
  for (EmailAccount expected : accounts_) {
    if (expected.Description == "Work") expected.Address = "work@new.example.org";
    EXPECT_TRUE(SameAccount(ReadEmailAccount(FindEmailAccount(*again.config, expected.Description)), expected))
        << expected.Description;
  }
  EXPECT_EQ(SmtpPassword(*again.config), "smtp secret");
  EXPECT_EQ(ReadWholeFile(KeyFile()), key_);
}

TEST_F(SealedPassword, TypingANewPasswordReplacesTheKeptOneAndMakesAKeyOnlyWhereNoneIs) {
  // With the key gone for good, the passwords sealed under it can no longer be opened. Only the
  // one typed anew can be protected, and that save has to make a key first.
  ASSERT_EQ(std::remove(KeyFile().c_str()), 0);
  {
    LoadedConfig started = Start();
    EmailAccount home = ReadEmailAccount(FindEmailAccount(*started.config, "Home"));
    home.Password = "typed anew";
    PutEmailAccount(*started.config, home, &home.Description);
    ASSERT_TRUE(SaveConfiguration(*started.config));
  }
  const std::string made = ReadWholeFile(KeyFile());
  EXPECT_EQ(made.size(), 32u);
  // A new key was made, not the old one again, so Work, Office and the SMTP server stay closed
  // from here on.
  EXPECT_NE(made, key_);
  LoadedConfig next = Start();
  EXPECT_EQ(GetAttributeText(FindEmailAccount(*next.config, "Home"), "PASSWORD"), "typed anew");
  EXPECT_EQ(next.status.Notices.size(), 3u) << next.status.Message();  // Work, Office and the SMTP server
  EXPECT_TRUE(PasswordMustBeEnteredAgain(GetAttributeText(FindEmailAccount(*next.config, "Work"), "PASSWORD")));
  EXPECT_EQ(ReadWholeFile(KeyFile()), made);
}

TEST_F(SealedPassword, AReplacedKeyFileIsNeverOverwritten) {
  ASSERT_EQ(std::remove(KeyFile().c_str()), 0);
  {
    // Protecting any text makes a key file where there is none, so afterwards a valid key lies
    // there that opens none of the saved passwords.
    PasswordVault other(folders_.settings.Path());
    std::string sealed, error;
    ASSERT_TRUE(other.Protect("x", sealed, error)) << error;
  }
  const std::string otherKey = ReadWholeFile(KeyFile());
  LoadedConfig started = Start();
  EXPECT_EQ(started.status.Notices.size(), 4u);
  // The new password is sealed under the key that is there now, while the old values go back as
  // they stood. The file then holds values made with two different keys.
  PutEmailAccount(*started.config, FullAccount("New", 0));
  ASSERT_TRUE(SaveConfiguration(*started.config));
  EXPECT_EQ(ReadWholeFile(KeyFile()), otherKey);
  LoadedConfig next = Start();
  EXPECT_EQ(GetAttributeText(FindEmailAccount(*next.config, "New"), "PASSWORD"), "secret of New");
  // Still four and not five: the new account opens, and the old ones are told of again.
  EXPECT_EQ(next.status.Notices.size(), 4u);
}

// A protected value that the file could not carry again opens with no key:
// its prefix alone is kept, which still refuses it as a password.
TEST(SealedPasswordValue, ThatCannotBeStoredKeepsItsPrefix) {
  ConfigFolders folders;
  // The value contains a control character, which a save refuses in a stored value. The literal is
  // split after \x01 because the letters c and d would otherwise be read as more hex digits.
  const std::string file = Scrambled("<QNF_CONFIGURATION VENDOR=\"V\">\n"
                                     "\t<EMAIL_ACCOUNT DESCRIPTION=\"A\" PASSWORD=\"QP1:ab\x01" "cd\"/>\n"
                                     "</QNF_CONFIGURATION>\n");
  WriteWholeFile(folders.File(), file);
  LoadedConfig loaded = LoadFrom(folders.data.Path(), folders.settings.Path());
  // The value is cut to its prefix, so the document no longer matches the file. The load therefore
  // reports Recovered and keeps the file's exact bytes under another name.
  EXPECT_EQ(loaded.status.State, ConfigLoadState::Recovered);
  EXPECT_EQ(ReadWholeFile(loaded.status.SetAsidePath), file);
  const std::string kept = GetAttributeText(FindEmailAccount(*loaded.config, "A"), "PASSWORD");
  EXPECT_EQ(kept, PasswordVault::kPrefix);
  EXPECT_TRUE(PasswordMustBeEnteredAgain(kept));
  EXPECT_EQ(loaded.status.Notices.size(), 1u);
  ASSERT_TRUE(SaveConfiguration(*loaded.config));
  LoadedConfig next = LoadFrom(folders.data.Path(), folders.settings.Path());
  // The bare prefix can be stored, so the next start is an ordinary load and needs no second
  // recovery.
  EXPECT_EQ(next.status.State, ConfigLoadState::Loaded);
  EXPECT_EQ(GetAttributeText(FindEmailAccount(*next.config, "A"), "PASSWORD"), PasswordVault::kPrefix);
}

TEST(SealedPasswordValue, OnlyTheProtectedFormMustBeEnteredAgain) {
  // The prefix counts only at the very start and in its exact case; one blank before it or a
  // lower-case letter makes the text a plain password.
  for (const char *plain : {"", "secret", "qp1:lower case", " QP1:after a blank"})
    EXPECT_FALSE(PasswordMustBeEnteredAgain(plain)) << plain;
  // What follows the prefix does not matter: nothing at all, or text that is not base64, still
  // counts as protected.
  for (const char *sealed : {"QP1:", "QP1:AAAA", "QP1:!!"}) EXPECT_TRUE(PasswordMustBeEnteredAgain(sealed)) << sealed;
}

}  // namespace
