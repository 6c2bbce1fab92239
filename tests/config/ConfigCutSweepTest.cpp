// A configuration of three accounts, saved by the program, cut short at
// every byte: each start gives a usable document holding exactly the
// accounts that the kept part holds whole, with all their values, keeps the
// cut file byte for byte, and the file it saves loads as it stands.
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "config/OptionsValues.h"

using namespace qnf;

namespace {

TEST(CutSweep, EveryCutKeepsTheWholeAccountsAndTheFile) {
  TempFolder settings;
  const std::vector<EmailAccount> accounts = {FullAccount("Home", 0), FullAccount("Work", 1), FullAccount("Office", 3)};
  std::string file;
  {
    TempFolder data;
    Configuration config(data.Path(), settings.Path());
    ASSERT_EQ(LoadConfiguration(config).State, ConfigLoadState::FirstRun);
    for (const EmailAccount &account : accounts) PutEmailAccount(config, account);
    OptionsValues options;
    options.SmtpServer = "smtp.example.org";
    options.SmtpAuthentication = true;
    options.SmtpAccount = "sender";
    options.SmtpPassword = "smtp secret";
    WriteOptions(config, options);  // the options now come after the accounts
    ASSERT_TRUE(SaveConfiguration(config));
    file = ReadWholeFile(data.File(kConfigFileName));
  }
  const std::string text = Scrambled(file);
  // Where each account's element ends, and where the whole document does.
  std::vector<size_t> accountEnds;
  for (const EmailAccount &account : accounts) {
    size_t start = text.find("<EMAIL_ACCOUNT DESCRIPTION=\"" + account.Description + "\"");
    ASSERT_NE(start, std::string::npos);
    accountEnds.push_back(text.find("/>", start) + 2);
  }
  const std::string endTag = "</QNF_CONFIGURATION>";
  const size_t documentEnd = text.find(endTag) + endTag.size();
  ASSERT_LT(accountEnds.back(), text.find("<OPTIONS"));

  for (size_t cut = 0; cut < file.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(file.size()) + " bytes");
    ConfigFolders folders;
    const std::string kept = file.substr(0, cut);
    WriteWholeFile(folders.File(), kept);
    Configuration config(folders.data.Path(), settings.Path());
    ConfigLoadStatus status = LoadConfiguration(config);
    ASSERT_NE(config.ConfigRoot, nullptr);
    EXPECT_TRUE(status.Saved) << status.SaveError;

    std::vector<std::string> expected;
    for (size_t i = 0; i < accounts.size(); ++i)
      if (accountEnds[i] <= cut) expected.push_back(accounts[i].Description);
    EXPECT_EQ(Descriptions(config), expected);
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_TRUE(SameAccount(ReadEmailAccount(FindEmailAccount(config, expected[i])), accounts[i]))
          << expected[i];

    const std::vector<std::string> setAside = SetAsideFiles(folders.data.Path());
    if (cut >= documentEnd) {
      EXPECT_EQ(status.State, ConfigLoadState::Loaded);
      EXPECT_EQ(ReadWholeFile(folders.File()), kept);
      EXPECT_TRUE(setAside.empty());
    } else {
      EXPECT_TRUE(status.State == ConfigLoadState::Recovered || status.State == ConfigLoadState::SetAside)
          << status.Message();
      EXPECT_EQ(ReadWholeFile(status.SetAsidePath), kept);
      EXPECT_EQ(setAside.size(), 1u);
    }

    Configuration again(folders.data.Path(), settings.Path());
    ConfigLoadStatus next = LoadConfiguration(again);
    EXPECT_EQ(next.State, ConfigLoadState::Loaded) << next.Message();
    EXPECT_EQ(Descriptions(again), expected);
    if (HasFailure()) break;  // one cut tells enough
  }
}

}  // namespace
