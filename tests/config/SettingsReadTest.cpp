// The typed reads of the configuration, the one way code outside config/
// reads it: SERVER_TYPE and SERVER_PORT of an account, the accounts in
// document order, and OPTIONS with what a missing element or value reads
// as, and the round trip through WriteOptions.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/EmailAccount.h"
#include "config/OptionsValues.h"
#include "xml/TalqXML.h"

namespace qnf {
namespace {

// The QNF_CONFIGURATION element of a parsed document.
struct Parsed {
  // A text that fails to parse leaves document null, and root then stays null too, so tests assert
  // on root before using it. root points into the tree that document holds: a Parsed has to
  // outlive each element or Configuration taken from it.
  explicit Parsed(const std::string &xml) : document(TalqParseText(xml.c_str(), nullptr)) {
    root = document ? TalqFindPath(document.get(), "QNF_CONFIGURATION") : nullptr;
  }
  TalqDocument document;
  TalqElement *root = nullptr;
};

// Two stages are checked separately: the number as stored, and whether it names a type. "4" reads
// as ServerType 4 without an error, yet Type() is empty because just 0 to 3 name one. "-1" and a
// failed read both give ServerType -1, so ServerTypeError alone tells them apart.
TEST(ReadEmailAccount, ServerTypeIsAWholeNumberInThirtyTwoBitsOrAnError) {
  const struct {
    const char *Stored;  // nullptr: no SERVER_TYPE at all
    int Number;
    bool Error;
    int Type;  // -1: none
  } cases[] = {
      {"0", 0, false, 0},         {"1", 1, false, 1},        {"2", 2, false, 2},
      {"3", 3, false, 3},         {"+1", 1, false, 1},       {"-0", 0, false, 0},
      {"0003", 3, false, 3},      {"4", 4, false, -1},       {"-1", -1, false, -1},
      {"2147483647", 2147483647, false, -1},                 {"2147483648", -1, true, -1},
      {"", -1, true, -1},         {nullptr, -1, true, -1},   {" 1", -1, true, -1},
      {"1 ", -1, true, -1},       {"0x1", -1, true, -1},     {"IMAP", -1, true, -1},
  };
  for (const auto &c : cases) {
    const std::string text = c.Stored ? c.Stored : "(none)";
    std::string xml = "<QNF_CONFIGURATION><EMAIL_ACCOUNT DESCRIPTION=\"A\"";
    // The attribute is left out altogether for null, which keeps the missing case distinct from
    // the empty one in the input.
    if (c.Stored) xml += std::string(" SERVER_TYPE=\"") + c.Stored + "\"";
    xml += "/></QNF_CONFIGURATION>";
    Parsed parsed(xml);
    ASSERT_NE(parsed.root, nullptr) << text;
    const EmailAccount account = ReadEmailAccount(TalqFindPath(parsed.root, "EMAIL_ACCOUNT"));
    EXPECT_EQ(account.ServerType, c.Number) << text;
    // A missing attribute is reported as an empty one is, with nothing between the quotes. A value
    // that does parse leaves the error empty, even when it names no type, as with "4".
    EXPECT_EQ(account.ServerTypeError,
              c.Error ? "'" + std::string(c.Stored ? c.Stored : "") + "' is not a valid integer value" : "")
        << text;
    EXPECT_EQ(account.Type().has_value(), c.Type >= 0) << text;
    // The second condition keeps an empty optional from being dereferenced when the expectation
    // above has already failed, since EXPECT does not end the test.
    if (c.Type >= 0 && account.Type()) {
      EXPECT_EQ(static_cast<int>(*account.Type()), c.Type) << text;
    }
  }
}

// Stricter than SERVER_TYPE: "+110" is refused here while "+1" is accepted there. Leading zeros
// are allowed, so "00143" is 143, and 0 counts as a port.
TEST(ReadEmailAccount, PortIsPlainDigitsUpTo65535) {
  const struct {
    const char *Text;
    int Port;  // -1: none
  } cases[] = {{"110", 110}, {"0", 0},       {"00143", 143}, {"65535", 65535}, {"65536", -1},
               {"", -1},     {"+110", -1},   {" 110", -1},   {"110 ", -1},     {"5x", -1}};
  for (const auto &c : cases) {
    EmailAccount account;
    account.ServerPort = c.Text;
    EXPECT_EQ(account.Port().has_value(), c.Port >= 0) << c.Text;
    // Compares whole optionals, so the free function and the member must also agree on having no
    // value.
    EXPECT_EQ(ServerPortNumber(c.Text), account.Port()) << c.Text;
    if (c.Port >= 0 && account.Port()) {
      EXPECT_EQ(*account.Port(), c.Port) << c.Text;
    }
  }
}

// B stands before A in the document, so a sorted list would fail. EMAIL_ACCOUNTS shares its
// beginning with the real name and must not match.
TEST(ReadEmailAccounts, ListsTheAccountsInDocumentOrderAndNothingElse) {
  Configuration config;
  Parsed parsed(
      "<QNF_CONFIGURATION><EMAIL_ACCOUNT DESCRIPTION=\"B\" ADDRESS=\"b@x\"/><OPTIONS/>"
      "<EMAIL_ACCOUNTS DESCRIPTION=\"not one\"/><EMAIL_ACCOUNT DESCRIPTION=\"A\"/>"
      "<EMAIL_ACCOUNT DESCRIPTION=\"gone\"/></QNF_CONFIGURATION>");
  ASSERT_NE(parsed.root, nullptr);
  config.ConfigRoot = parsed.root;
  // Clearing goes through the configuration's own function, so the reader is tested against
  // whatever that leaves in the tree.
  ASSERT_TRUE(ClearEmailAccount(config, "gone"));
  std::vector<std::string> listed;
  for (const EmailAccount &account : ReadEmailAccounts(config)) listed.push_back(account.Description);
  EXPECT_EQ(listed, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(ReadEmailAccounts(config).front().Address, "b@x");
  // A configuration without a root lists no accounts instead of failing.
  config.ConfigRoot = nullptr;
  EXPECT_TRUE(ReadEmailAccounts(config).empty());
}

TEST(ReadOptions, WhatIsLeftOutReadsAsOffOrEmptyAndTheElementsAreTold) {
  {
    // A null root is valid input and gives the same values as an empty OPTIONS element; HasOptions
    // is what differs.
    const StoredOptions none = ReadOptions(nullptr);
    EXPECT_FALSE(none.HasOptions);
    Parsed parsed("<QNF_CONFIGURATION><OPTIONS/></QNF_CONFIGURATION>");
    const StoredOptions bare = ReadOptions(parsed.root);
    EXPECT_TRUE(bare.HasOptions);
    for (const StoredOptions &stored : {none, bare}) {
      const OptionsValues &v = stored.Values;
      EXPECT_FALSE(stored.HasSmtpServer);
      EXPECT_FALSE(stored.HasFilterRules);
      EXPECT_EQ(v.EmailClient, "");
      EXPECT_FALSE(v.StartWithWindows || v.AutoCheck || v.SizeLimitOn || v.RunClientExit || v.ClearSpamExit);
      EXPECT_EQ(v.CheckInterval, "");
      EXPECT_EQ(v.SizeLimit, 0);
      EXPECT_EQ(v.SmtpServer, "");
      EXPECT_EQ(v.SmtpServerPort, "");
      EXPECT_FALSE(v.SmtpAuthentication);
      EXPECT_FALSE(v.FilterChinese || v.FilterKorean || v.FilterAsian || v.FilterJapanese);
    }
  }
  // Mixes odd values with omissions: START_WITH_WINDOWS is on although it says "no", and
  // RUN_CLIENT_EXIT, the port and three of the filters are absent.
  Parsed parsed(
      "<QNF_CONFIGURATION><OPTIONS EMAIL_CLIENT=\"mua\" START_WITH_WINDOWS=\"no\" INTERVAL=\"+5\" "
      "SIZE_LIMIT=\"abc\" CLEAR_SPAM_EXIT=\"YES\"><SMTP_SERVER SERVER_NAME=\"smtp\" ACCOUNT=\"\" "
      "PASSWORD=\"pw\"/><FILTER_RULES DENY_KOREAN=\"x\"/></OPTIONS></QNF_CONFIGURATION>");
  const StoredOptions stored = ReadOptions(parsed.root);
  const OptionsValues &v = stored.Values;
  EXPECT_TRUE(stored.HasOptions && stored.HasSmtpServer && stored.HasFilterRules);
  EXPECT_EQ(v.EmailClient, "mua");
  EXPECT_TRUE(v.StartWithWindows);  // any text is on
  EXPECT_FALSE(v.RunClientExit);
  EXPECT_TRUE(v.ClearSpamExit);
  // Nothing but INTERVAL in this input concerns the automatic check, and its presence is enough to
  // turn it on.
  EXPECT_TRUE(v.AutoCheck);
  // The interval keeps its text exactly as stored, sign included; IntervalMinutes() does the
  // conversion, here to 5.
  EXPECT_EQ(v.CheckInterval, "+5");
  EXPECT_EQ(v.IntervalMinutes(), std::optional<std::int64_t>(5));
  EXPECT_TRUE(v.SizeLimitOn);  // stored, but no number
  // Zero therefore does not mean that the limit is off; SizeLimitOn has to be consulted for that.
  EXPECT_EQ(v.SizeLimit, 0);
  EXPECT_EQ(v.SmtpServer, "smtp");
  EXPECT_EQ(v.SmtpServerPort, "");
  // ACCOUNT is present but empty, which counts as none. The password is still read, so it can be
  // set while authentication is off.
  EXPECT_FALSE(v.SmtpAuthentication);  // no ACCOUNT
  EXPECT_EQ(v.SmtpPassword, "pw");
  EXPECT_TRUE(v.FilterKorean);
  EXPECT_FALSE(v.FilterChinese || v.FilterAsian || v.FilterJapanese);

  const TalqElement *smtp = TalqFindPath(TalqFindPath(parsed.root, "OPTIONS"), "SMTP_SERVER");
  Configuration config;
  config.ConfigRoot = parsed.root;
  // Compares addresses: the result must be the element in the tree itself, not a copy or an equal
  // one.
  EXPECT_EQ(FindSmtpServer(config), smtp);
  EXPECT_EQ(ReadSmtpServer(smtp).SmtpServer, "smtp");
  EXPECT_FALSE(ReadSmtpServer(nullptr).SmtpAuthentication);
}

// The range is that of a signed 64-bit integer: 9223372036854775807 is accepted, and one more
// gives no value instead of wrapping. Zero and negative minutes come through as numbers, so a
// caller cannot take a value to mean a usable interval.
TEST(ReadOptions, IntervalMinutesIsASignedWholeNumber) {
  const struct {
    const char *Text;
    long long Minutes;
    bool Number;
  } cases[] = {{"10", 10, true},  {"-3", -3, true},  {"0", 0, true},   {"+999", 999, true},
               {"", 0, false},    {"1x", 0, false},  {" 5", 0, false},
               {"9223372036854775807", 9223372036854775807LL, true}, {"9223372036854775808", 0, false}};
  for (const auto &c : cases) {
    OptionsValues v;
    v.CheckInterval = c.Text;
    EXPECT_EQ(v.IntervalMinutes().has_value(), c.Number) << c.Text;
    if (c.Number && v.IntervalMinutes()) {
      EXPECT_EQ(*v.IntervalMinutes(), c.Minutes) << c.Text;
    }
  }
}

// Fields not set below keep their defaults and are compared as well, so a default that does not
// survive the trip fails too.
TEST(ReadOptions, ReadsBackWhatWriteOptionsWrote) {
  OptionsValues written;
  written.EmailClient = "/usr/bin/mua";
  written.StartWithWindows = true;
  written.AutoCheck = true;
  written.CheckInterval = "15";
  written.SizeLimit = 2500;
  written.RunClientExit = true;
  written.SmtpServer = "smtp.example.org";
  written.SmtpServerPort = "587";
  written.SmtpAuthentication = true;
  written.SmtpAccount = "me";
  written.SmtpPassword = "secret";
  // An off filter cannot be stored as a word such as "no", because DENY_KOREAN="x" reads as on;
  // the writer and the reader have to agree on how off looks.
  written.FilterKorean = false;
  TalqDocument document(TalqNewRoot());
  Configuration config;  // ConfigDocument stays null: the document is `document`'s
  // A new root has no QNF_CONFIGURATION yet, so it is created here for WriteOptions to write
  // under.
  config.ConfigRoot = TalqFindOrCreatePath(document.get(), "QNF_CONFIGURATION");
  ASSERT_NE(WriteOptions(config, written), nullptr);
  // Reads the same tree in memory; turning it into text and parsing it again is not part of this
  // test.
  const StoredOptions stored = ReadOptions(config.ConfigRoot);
  const OptionsValues &v = stored.Values;
  EXPECT_TRUE(stored.HasOptions && stored.HasSmtpServer && stored.HasFilterRules);
  EXPECT_EQ(v.EmailClient, written.EmailClient);
  EXPECT_EQ(v.StartWithWindows, written.StartWithWindows);
  EXPECT_EQ(v.AutoCheck, written.AutoCheck);
  EXPECT_EQ(v.CheckInterval, written.CheckInterval);
  EXPECT_EQ(v.SizeLimitOn, written.SizeLimitOn);
  EXPECT_EQ(v.SizeLimit, written.SizeLimit);
  EXPECT_EQ(v.RunClientExit, written.RunClientExit);
  EXPECT_EQ(v.ClearSpamExit, written.ClearSpamExit);
  EXPECT_EQ(v.SmtpServer, written.SmtpServer);
  EXPECT_EQ(v.SmtpServerPort, written.SmtpServerPort);
  EXPECT_EQ(v.SmtpAuthentication, written.SmtpAuthentication);
  EXPECT_EQ(v.SmtpAccount, written.SmtpAccount);
  EXPECT_EQ(v.SmtpPassword, written.SmtpPassword);
  EXPECT_EQ(v.FilterChinese, written.FilterChinese);
  EXPECT_EQ(v.FilterKorean, written.FilterKorean);
  EXPECT_EQ(v.FilterAsian, written.FilterAsian);
  EXPECT_EQ(v.FilterJapanese, written.FilterJapanese);
}

}  // namespace
}  // namespace qnf
