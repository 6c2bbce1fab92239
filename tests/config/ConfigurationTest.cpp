// Loading and saving the configuration file, accounts and options.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ConfigTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "config/OptionsValues.h"
#include "config/PasswordVault.h"

using namespace qnf;

namespace {

// A MAPI profile is left unset here, so tests that need one add it themselves.
EmailAccount Account(const std::string &description, const std::string &password) {
  EmailAccount account;
  account.Description = description;
  account.Address = description + "@example.org";
  account.ServerType = 1;
  account.IncomingServer = "imap.example.org";
  account.AccountName = "user-" + description;
  account.Password = password;
  account.ServerPort = "143";
  return account;
}

// The names of the children of ConfigRoot, in order, with descriptions.
std::string Children(const Configuration &config) {
  // Builds for example "OPTIONS EMAIL_ACCOUNT:A", so one comparison checks names, order and number
  // of the children.
  std::string out;
  int32_t cursor = 0;
  while (TalqElement *child = TalqNextElement(config.ConfigRoot, &cursor)) {
    if (!out.empty()) out += ' ';
    out += child->lpszName;
    std::string description = GetAttributeText(child, "DESCRIPTION");
    if (!description.empty()) out += ":" + description;
  }
  return out;
}

class ConfigFile : public testing::Test {
 protected:
  // Each call replaces status_, so the result of one load has to be checked before the next.
  // Loading twice from the same folders shows what the first left on disk.
  void Load(Configuration &config) {
    config.DataFolder = folders_.data.Path();
    config.SettingsFolder = folders_.settings.Path();
    status_ = LoadConfiguration(config);
  }
  ConfigFolders folders_;
  ConfigLoadStatus status_;
};

TEST(ScrambleText, TwiceGivesTheTextBack) {
  std::string text = "<A x=\"1\">\n\t\xE4\xFF</A>\n";
  std::string buffer = text;
  // Works in place up to the terminating zero and returns the length it went through. A text that
  // contained the scramble byte itself would get a zero there and end early.
  EXPECT_EQ(ScrambleText(buffer.data()), text.size());
  EXPECT_NE(buffer, text);
  EXPECT_EQ(buffer.size(), text.size());
  EXPECT_EQ(std::strlen(buffer.c_str()), text.size());  // no byte became zero
  EXPECT_EQ(buffer, Scrambled(text));
  ScrambleText(buffer.data());
  EXPECT_EQ(buffer, text);
  // A null pointer counts as empty text.
  EXPECT_EQ(ScrambleText(nullptr), 0u);
}

// A character turns into zero only if it equals the scramble byte. These limits keep that byte
// apart from printable text and from the white space the file is laid out with, so ordinary
// content never gets a zero in it.
TEST(ScrambleText, ByteIsAControlCharacterOtherThanTabLfCr) {
  EXPECT_NE(kScrambleByte, 0);
  EXPECT_LT(kScrambleByte, 0x20);
  EXPECT_NE(kScrambleByte, '\t');
  EXPECT_NE(kScrambleByte, '\n');
  EXPECT_NE(kScrambleByte, '\r');
}

TEST_F(ConfigFile, FirstRunWritesTheSixLines) {
  Configuration config;
  Load(config);
  EXPECT_EQ(status_.State, ConfigLoadState::FirstRun);
  // The first run saves by itself; no SaveConfiguration call is needed for the file to appear.
  EXPECT_TRUE(status_.Saved) << status_.SaveError;
  EXPECT_EQ(status_.Message(), "");
  ASSERT_NE(config.ConfigRoot, nullptr);
  EXPECT_STREQ(config.ConfigRoot->lpszName, "QNF_CONFIGURATION");
  // ConfigRoot points into the tree that ConfigDocument holds; it is not a copy.
  EXPECT_EQ(TalqFindPath(config.ConfigDocument, "QNF_CONFIGURATION"), config.ConfigRoot);
  EXPECT_EQ(ReadWholeFile(folders_.File()), Scrambled(FirstRunText()));
  EXPECT_EQ(ModeOf(folders_.File()), 0600u);
  // The prefix would also match temporary files and files set aside, so a single entry shows that
  // neither was left.
  EXPECT_EQ(EntriesBeginningWith(folders_.data.Path(), "qnfConf.dat"),
            std::vector<std::string>{"qnfConf.dat"});
  // Nothing secret yet, so no key was made.
  EXPECT_EQ(ModeOf(folders_.settings.File(PasswordVault::kKeyFileName)), 0u);

  Configuration again;
  Load(again);
  EXPECT_EQ(status_.State, ConfigLoadState::Loaded);
  EXPECT_EQ(GetAttributeText(TalqFindPath(again.ConfigRoot, "OPTIONS"), "SIZE_LIMIT"), "100");
  EXPECT_EQ(GetAttributeText(TalqFindPath(again.ConfigRoot, "OPTIONS/SMTP_SERVER"), "SERVER_PORT"), "25");
  // A missing attribute reads as empty text, the same as one with an empty value.
  EXPECT_EQ(GetAttributeText(TalqFindPath(again.ConfigRoot, "OPTIONS"), "INTERVAL"), "");
}

TEST_F(ConfigFile, PasswordIsNeverPlainInTheFileAndReadsBack) {
  const std::string password = "Tr0ub4dor&3 x";
  {
    Configuration config;
    Load(config);
    PutEmailAccount(config, Account("Home", password));
    OptionsValues options;
    options.SmtpAuthentication = true;
    options.SmtpAccount = "smtp-user";
    options.SmtpPassword = "smtp-Secret";
    WriteOptions(config, options);
    ASSERT_TRUE(SaveConfiguration(config));
    // The document in memory keeps the plain passwords.
    EXPECT_EQ(GetAttributeText(FindEmailAccount(config, "Home"), "PASSWORD"), password);
  }
  const std::string raw = ReadWholeFile(folders_.File());
  const std::string text = Scrambled(raw);
  for (const std::string &secret : {password, std::string("smtp-Secret")}) {
    // Both forms are searched. The scramble alone would already hide the secret from a search of
    // the raw bytes, so only the search of the unscrambled text shows that the password is
    // protected.
    EXPECT_EQ(raw.find(secret), std::string::npos);
    EXPECT_EQ(text.find(secret), std::string::npos);
  }
  EXPECT_NE(text.find("PASSWORD=\"QP1:"), std::string::npos);
  EXPECT_EQ(ModeOf(folders_.settings.File(PasswordVault::kKeyFileName)), 0600u);

  Configuration config;
  Load(config);
  EXPECT_EQ(status_.State, ConfigLoadState::Loaded);
  EXPECT_TRUE(status_.Notices.empty());
  // Decrypted with the key file made by the first configuration, since this one started with
  // nothing in memory.
  EXPECT_EQ(GetAttributeText(FindEmailAccount(config, "Home"), "PASSWORD"), password);
  EXPECT_EQ(GetAttributeText(TalqFindPath(config.ConfigRoot, "OPTIONS/SMTP_SERVER"), "PASS"), "smtp-Secret");
}

TEST_F(ConfigFile, KeyFileIsMadeOnceAndKept) {
  Configuration config;
  Load(config);
  PutEmailAccount(config, Account("A", "one"));
  ASSERT_TRUE(SaveConfiguration(config));
  // The first save with a secret made the key. The second one has another secret to protect and
  // must use the same key, or the first password would no longer open.
  const std::string key = ReadWholeFile(folders_.settings.File(PasswordVault::kKeyFileName));
  EXPECT_EQ(key.size(), 32u);
  PutEmailAccount(config, Account("B", "two"));
  ASSERT_TRUE(SaveConfiguration(config));
  EXPECT_EQ(ReadWholeFile(folders_.settings.File(PasswordVault::kKeyFileName)), key);
  // No temporary file from making the key may stay in the settings folder.
  EXPECT_TRUE(EntriesBeginningWith(folders_.settings.Path(), ".key").empty());
}

TEST_F(ConfigFile, PlainPasswordOfAnOlderFileIsReadAndProtectedAtTheNextSave) {
  // The password has no QP1: in front, which marks it as plain text, and there is no key yet.
  WriteWholeFile(folders_.File(),
                 Scrambled("<QNF_CONFIGURATION VENDOR=\"Old\">\n"
                           "\t<EMAIL_ACCOUNT DESCRIPTION=\"Old\" PASSWORD=\"plain-pw\" SERVER_PORT=\"110\"/>\n"
                           "</QNF_CONFIGURATION>\n"));
  Configuration config;
  Load(config);
  EXPECT_EQ(status_.State, ConfigLoadState::Loaded);
  // Taken as it stands and without a notice, since there is nothing to decrypt.
  EXPECT_EQ(GetAttributeText(FindEmailAccount(config, "Old"), "PASSWORD"), "plain-pw");
  ASSERT_TRUE(SaveConfiguration(config));
  // An ordinary save is enough to move an old file over to protected passwords, even though
  // nothing in it was edited.
  EXPECT_EQ(UnscrambledFile(folders_.File()).find("plain-pw"), std::string::npos);
  Configuration again;
  Load(again);
  EXPECT_EQ(GetAttributeText(FindEmailAccount(again, "Old"), "PASSWORD"), "plain-pw");
}

// (Config/SealedPassword covers what saves and checks do with such values.)
TEST_F(ConfigFile, PasswordThatCannotBeDecryptedIsKeptAsItStoodWithANotice) {
  {
    Configuration config;
    Load(config);
    PutEmailAccount(config, Account("Home", "secret"));
    ASSERT_TRUE(SaveConfiguration(config));
  }
  // Kept to show further down that a load that cannot open a password leaves the file as it was.
  const std::string file = ReadWholeFile(folders_.File());
  // Another key, as when the file comes from another user or machine.
  ASSERT_EQ(std::remove(folders_.settings.File(PasswordVault::kKeyFileName).c_str()), 0);
  {
    // Protecting a throwaway text makes a new key file, as the old one has just been removed.
    PasswordVault vault(folders_.settings.Path());
    std::string sealed, error;
    ASSERT_TRUE(vault.Protect("x", sealed, error)) << error;
  }
  Configuration config;
  Load(config);
  EXPECT_EQ(status_.State, ConfigLoadState::Loaded);
  EXPECT_EQ(ReadWholeFile(folders_.File()), file);
  const std::string kept = GetAttributeText(FindEmailAccount(config, "Home"), "PASSWORD");
  // rfind with position 0 looks only at the start, so this tests that the value begins with the
  // prefix.
  EXPECT_EQ(kept.rfind(PasswordVault::kPrefix, 0), 0u) << kept;
  // The kept text is the file's own value, character for character, between its quotes.
  EXPECT_NE(Scrambled(file).find("PASSWORD=\"" + kept + "\""), std::string::npos);
  // The set remembers the protected text itself. That is how a value kept from the file is told
  // from a password that still has to be protected.
  EXPECT_EQ(config.SealedPasswords, std::set<std::string>{kept});
  ASSERT_EQ(status_.Notices.size(), 1u);
  EXPECT_NE(status_.Notices[0].find("EMAIL_ACCOUNT \"Home\""), std::string::npos);
  EXPECT_NE(status_.Message().find("could not be decrypted"), std::string::npos);
  EXPECT_NE(status_.Message().find("must be entered again"), std::string::npos);
}

TEST_F(ConfigFile, DamagedProtectedValuesAndAMissingKeyAreKeptAsTheyStood) {
  // Three kinds of damage: nothing after the prefix, text that is not base64, and base64
  // characters that cannot be opened. There is no key file either, so the load must cope with both
  // troubles at once.
  const std::string values[] = {"QP1:", "QP1:!!not-base64!!",
                                "QP1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"};
  WriteWholeFile(folders_.File(),
                 Scrambled("<QNF_CONFIGURATION VENDOR=\"V\">\n"
                           "\t<EMAIL_ACCOUNT DESCRIPTION=\"A\" PASSWORD=\"" + values[0] + "\"/>\n"
                           "\t<EMAIL_ACCOUNT DESCRIPTION=\"B\" PASSWORD=\"" + values[1] + "\"/>\n"
                           "\t<EMAIL_ACCOUNT DESCRIPTION=\"C\" PASSWORD=\"" + values[2] + "\"/>\n"
                           "</QNF_CONFIGURATION>\n"));
  const std::string file = ReadWholeFile(folders_.File());
  Configuration config;
  Load(config);
  EXPECT_EQ(status_.State, ConfigLoadState::Loaded);
  const char *descriptions[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(GetAttributeText(FindEmailAccount(config, descriptions[i]), "PASSWORD"), values[i]) << i;
  EXPECT_EQ(status_.Notices.size(), 3u);
  // Saved again, they stand as they stood; and neither reading nor a save
  // with nothing new to protect makes a key.
  ASSERT_TRUE(SaveConfiguration(config));
  // The bytes are the same as before, so the save neither sealed a kept value a second time nor
  // changed the layout.
  EXPECT_EQ(ReadWholeFile(folders_.File()), file);
  EXPECT_EQ(ModeOf(folders_.settings.File(PasswordVault::kKeyFileName)), 0u);
}

TEST_F(ConfigFile, EmptyPasswordAndMissingProfileReadBackEmpty) {
  {
    Configuration config;
    Load(config);
    // The empty password matters here: it must come back empty and not as something that has to be
    // entered again.
    EmailAccount mapi = Account("Mapi", "");
    mapi.ServerType = 3;
    mapi.HasMapiProfile = true;
    mapi.MapiProfile = "Outlook";
    PutEmailAccount(config, mapi);
    PutEmailAccount(config, Account("Pop", ""));
    ASSERT_TRUE(SaveConfiguration(config));
  }
  Configuration config;
  Load(config);
  EmailAccount mapi = ReadEmailAccount(FindEmailAccount(config, "Mapi"));
  EXPECT_EQ(mapi.Password, "");
  EXPECT_EQ(mapi.ServerType, 3);
  EXPECT_TRUE(mapi.HasMapiProfile);
  EXPECT_EQ(mapi.MapiProfile, "Outlook");
  EmailAccount pop = ReadEmailAccount(FindEmailAccount(config, "Pop"));
  EXPECT_EQ(pop.Password, "");
  // HasMapiProfile tells whether the attribute was there at all. MapiProfile alone cannot, since
  // it is empty both for a missing and for an empty one.
  EXPECT_FALSE(pop.HasMapiProfile);
  EXPECT_EQ(pop.MapiProfile, "");
  EXPECT_EQ(pop.ServerPort, "143");
}

TEST_F(ConfigFile, AccountAttributesAreWrittenInOrder) {
  Configuration config;
  Load(config);
  EmailAccount account = Account("Home", "");
  // The flag decides whether the attribute is written. The profile itself is still empty, so the
  // line ends with MAPI_PROFILE="".
  account.HasMapiProfile = true;
  PutEmailAccount(config, account);
  ASSERT_TRUE(SaveConfiguration(config));
  // The empty password is written as "" without a prefix, which lets the whole line be compared as
  // fixed text.
  EXPECT_NE(UnscrambledFile(folders_.File())
                .find("\t<EMAIL_ACCOUNT DESCRIPTION=\"Home\" ADDRESS=\"Home@example.org\" SERVER_TYPE=\"1\" "
                      "INCOMING_SERVER=\"imap.example.org\" ACCOUNT_NAME=\"user-Home\" PASSWORD=\"\" "
                      "SERVER_PORT=\"143\" MAPI_PROFILE=\"\"/>\n"),
            std::string::npos);
}

TEST_F(ConfigFile, EditedAccountMovesToTheEndAndDeletedOneIsGone) {
  {
    Configuration config;
    Load(config);
    for (const char *description : {"A", "B", "C"}) PutEmailAccount(config, Account(description, "pw"));
    ASSERT_TRUE(SaveConfiguration(config));
    EXPECT_EQ(Children(config), "OPTIONS EMAIL_ACCOUNT:A EMAIL_ACCOUNT:B EMAIL_ACCOUNT:C");

    const std::string previous = "A";
    EmailAccount edited = Account("A2", "pw2");
    // The element found under the previous description goes away and the edited one is added at
    // the end: A B C becomes B C A2, and after B is deleted C A2.
    PutEmailAccount(config, edited, &previous);
    EXPECT_TRUE(ClearEmailAccount(config, "B"));
    // The second call finds nothing to delete and says so; the document stays as it is.
    EXPECT_FALSE(ClearEmailAccount(config, "B"));
    EXPECT_EQ(FindEmailAccount(config, "B"), nullptr);
    EXPECT_EQ(FindEmailAccount(config, "A"), nullptr);
    EXPECT_EQ(Children(config), "OPTIONS EMAIL_ACCOUNT:C EMAIL_ACCOUNT:A2");
    // The options after a change come after every account.
    WriteOptions(config, OptionsValues());
    // WriteOptions replaces the whole element in the same way, so the options move from the front
    // to the end.
    EXPECT_EQ(Children(config), "EMAIL_ACCOUNT:C EMAIL_ACCOUNT:A2 OPTIONS");
    ASSERT_TRUE(SaveConfiguration(config));
  }
  std::string text = UnscrambledFile(folders_.File());
  EXPECT_EQ(text.find("\"B\""), std::string::npos);
  // Checks the order in the text itself; the load further down then shows that reading keeps it.
  EXPECT_LT(text.find("\"C\""), text.find("\"A2\""));
  EXPECT_LT(text.find("\"A2\""), text.find("<OPTIONS"));
  Configuration config;
  Load(config);
  EXPECT_EQ(Children(config), "EMAIL_ACCOUNT:C EMAIL_ACCOUNT:A2 OPTIONS");
  EXPECT_EQ(GetAttributeText(FindEmailAccount(config, "A2"), "PASSWORD"), "pw2");
}

TEST_F(ConfigFile, LoadingAgainReleasesTheHeldDocument) {
  Configuration config;
  Load(config);
  // Only the address is noted. After the second load it must not be followed, because that
  // document no longer exists.
  TalqElement *first = config.ConfigDocument;
  Load(config);
  EXPECT_EQ(status_.State, ConfigLoadState::Loaded);
  EXPECT_NE(config.ConfigDocument, nullptr);
  (void)first;  // released; the leak checker of the sanitizer build sees it
}

// element is the exact text expected in the unscrambled file, with tabs and line ends, so a change
// in attribute order or indentation fails the case too.
struct OptionsCase {
  const char *name;
  OptionsValues values;
  const char *element;
};

OptionsValues AllOn() {
  OptionsValues v;
  v.EmailClient = "/usr/bin/mail-client --compose";
  v.StartWithWindows = true;
  v.AutoCheck = true;
  v.CheckInterval = "15";
  v.SizeLimit = 10000;
  v.RunClientExit = true;
  v.ClearSpamExit = true;
  v.SmtpServer = "smtp.example.org";
  v.SmtpServerPort = "587";
  v.SmtpAuthentication = true;
  v.SmtpAccount = "me";
  // Left empty on purpose: a real password would appear in protected form, which the expected text
  // could not spell out in advance.
  v.SmtpPassword = "";
  return v;
}

// Gives an interval, an account and a password while the switches they depend on are off. None of
// them may reach the file, so the expected text has no INTERVAL, ACCOUNT or PASSWORD.
OptionsValues AllOff() {
  OptionsValues v;
  v.SizeLimitOn = false;
  v.FilterChinese = v.FilterKorean = v.FilterAsian = v.FilterJapanese = false;
  v.AutoCheck = false;
  v.CheckInterval = "999";
  v.SmtpAccount = "ignored";
  v.SmtpPassword = "ignored";
  return v;
}

TEST_F(ConfigFile, OptionsElementCases) {
  const OptionsCase cases[] = {
      {"AllOn", AllOn(),
       "\t<OPTIONS EMAIL_CLIENT=\"/usr/bin/mail-client --compose\" START_WITH_WINDOWS=\"YES\" "
       "INTERVAL=\"15\" SIZE_LIMIT=\"10000\" RUN_CLIENT_EXIT=\"YES\" CLEAR_SPAM_EXIT=\"YES\">\n"
       "\t\t<SMTP_SERVER SERVER_NAME=\"smtp.example.org\" SERVER_PORT=\"587\" ACCOUNT=\"me\" PASSWORD=\"\"/>\n"
       "\t\t<FILTER_RULES DENY_CHINESE=\"YES\" DENY_KOREAN=\"YES\" DENY_ASIAN=\"YES\" DENY_JAPANESE=\"YES\"/>\n"
       "\t</OPTIONS>\n"},
      {"AllOff", AllOff(),
       "\t<OPTIONS EMAIL_CLIENT=\"\">\n"
       "\t\t<SMTP_SERVER SERVER_NAME=\"\" SERVER_PORT=\"25\"/>\n"
       "\t\t<FILTER_RULES/>\n"
       "\t</OPTIONS>\n"},
  };
  // The cases share one data folder, so the second loads what the first saved. All of its
  // attributes must disappear, which shows that the options are replaced and not merged.
  for (const OptionsCase &c : cases) {
    Configuration config;
    Load(config);
    TalqElement *options = WriteOptions(config, c.values);
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(SaveConfiguration(config));
    const std::string text = UnscrambledFile(folders_.File());
    // Only the options element is searched for, because the lines around it are the same in both
    // cases.
    EXPECT_NE(text.find(c.element), std::string::npos) << c.name << "\n" << text;
    // With the limit switched off the attribute is missing and reads as empty; otherwise it holds
    // the number as text, "10000" for the first case.
    EXPECT_EQ(GetAttributeText(TalqFindPath(config.ConfigRoot, "OPTIONS"), "SIZE_LIMIT"),
              c.values.SizeLimitOn ? std::to_string(c.values.SizeLimit) : "")
        << c.name;
  }
}

TEST(WriteOptions, NeedsAConfigRoot) {
  // Nothing was loaded, so ConfigRoot is null. Each function has to notice that and return its
  // failure value instead of following the pointer.
  Configuration config;
  EXPECT_EQ(WriteOptions(config, OptionsValues()), nullptr);
  EXPECT_EQ(PutEmailAccount(config, EmailAccount()), nullptr);
  EXPECT_FALSE(ClearEmailAccount(config, "x"));
  EXPECT_FALSE(SaveConfiguration(config));
}

// why is a part of the reason the save must give, so a value refused on other grounds than the
// expected one fails the case.
struct RefusedValue {
  const char *name;
  std::string value;  // given to DESCRIPTION through TalqQuote unless raw
  bool raw;
  const char *why;
};

TEST_F(ConfigFile, ValuesThatWouldNotReadBackAreRefused) {
  // The scramble byte would become zero in the file and cut the text off there. The unquoted a b
  // would read back as the value a followed by a separate attribute b, so it is refused although
  // none of its characters is forbidden.
  const RefusedValue cases[] = {
      {"DoubleQuote", "say \"hi\"", false, "double quote"},
      {"ScrambleByte", std::string("a") + static_cast<char>(kScrambleByte) + "b", false, "control character"},
      {"LineFeed", "a\nb", false, "control character"},
      {"Tab", "a\tb", false, "control character"},
      {"Delete", "a\x7f", false, "control character"},
      {"UnquotedWithSpace", "a b", true, "would not read back"},
      {"QuoteAtOneEnd", "\"abc", true, "double quote"},
  };
  for (const RefusedValue &c : cases) {
    Configuration config;
    Load(config);
    // Read after the load, because in the first case it is the load that makes the file. A refused
    // save changes nothing, so later cases start from the same file.
    const std::string before = ReadWholeFile(folders_.File());
    // Builds the element by hand, since the raw cases need a value stored exactly as given,
    // without quotes put around it.
    TalqElement *account = TalqAppendElement(config.ConfigRoot, "EMAIL_ACCOUNT", 0, nGrowBy);
    TalqAppendAttribute(account, "DESCRIPTION", c.raw ? c.value.c_str() : TalqQuote(c.value).c_str(),
                        nGrowBy);
    ConfigSaveStatus saved = SaveConfiguration(config);
    EXPECT_FALSE(saved) << c.name;
    EXPECT_NE(saved.Reason.find(c.why), std::string::npos) << c.name << ": " << saved.Reason;
    // The reason also names the attribute, so a user can tell which value to change.
    EXPECT_NE(saved.Reason.find("DESCRIPTION"), std::string::npos) << c.name;
    EXPECT_EQ(ReadWholeFile(folders_.File()), before) << c.name;
  }
}

TEST_F(ConfigFile, PasswordsOfAnyBytesAreStoredProtectedAndReadBack) {
  // The protected form carries any bytes, so a password needs none of the
  // limits of the other values.
  const std::string passwords[] = {"pa\"ss", "\"", "\"quoted\"", "back\\slash and space",
                                   std::string("tab\tline\r\nbreak\x01\x17", 17), "8bit \xe9\xff"};
  for (const std::string &password : passwords) {
    {
      Configuration config;
      Load(config);
      PutEmailAccount(config, Account("Home", password));
      ASSERT_TRUE(SaveConfiguration(config)) << password;
    }
    const std::string raw = ReadWholeFile(folders_.File());
    // A password as short as a lone double quote occurs in the file anyway, so looking for it
    // would prove nothing.
    if (password.size() > 3) {
      EXPECT_EQ(Scrambled(raw).find(password), std::string::npos) << password;
    }
    Configuration config;
    Load(config);
    EXPECT_EQ(status_.State, ConfigLoadState::Loaded);
    EXPECT_EQ(GetAttributeText(FindEmailAccount(config, "Home"), "PASSWORD"), password);
    // Takes the account out again and saves, so the next password starts from a file without one.
    ClearEmailAccount(config, "Home");
    ASSERT_TRUE(SaveConfiguration(config));
  }
}

TEST_F(ConfigFile, ValuesOfAnOlderFileThatReadBackAreKept) {
  // Covers forms that the program does not write itself: single quotes, a value without quotes, a
  // name without a value, and a > inside quotes, which must not end the tag.
  WriteWholeFile(folders_.File(), Scrambled("<QNF_CONFIGURATION VENDOR='Old' X=plain Y>\n"
                                            "\t<OPTIONS EMAIL_CLIENT=\"a>b c\"/>\n"
                                            "</QNF_CONFIGURATION>\n"));
  Configuration config;
  Load(config);
  ASSERT_EQ(status_.State, ConfigLoadState::Loaded);
  ASSERT_TRUE(SaveConfiguration(config));
  // Each value is written back in the form it was read, and the old vendor text stays. Loading and
  // saving an older file therefore changes nothing in it when there is no password to protect.
  EXPECT_EQ(UnscrambledFile(folders_.File()),
            "<QNF_CONFIGURATION VENDOR='Old' X=plain Y>\n\t<OPTIONS EMAIL_CLIENT=\"a>b c\"/>\n</QNF_CONFIGURATION>\n");
}

}  // namespace
