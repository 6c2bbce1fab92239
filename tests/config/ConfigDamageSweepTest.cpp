// A real configuration (an account, the options with an SMTP account, two
// more accounts; every password protected), damaged at every position
// before and inside the accounts: a byte inserted, deleted, zeroed (in the
// file, and in the text, which the scramble byte of the file gives) or one
// bit flipped. Each damaged file is loaded as the program starts, saved (as
// Options and OK do) and loaded at the next start. Every account, and every
// piece of the options, that is whole in the damaged text is there with all
// its values each time; whenever the first start changed anything, the
// damaged file is kept byte for byte; and the next start reads the saved
// file as it stands.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "ConfigTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"
#include "config/OptionsValues.h"
#include "config/StorableTree.h"

using namespace qnf;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// Under the sanitizer the sweep takes every 7th position (all damages at
// each), which keeps it to seconds there; the normal build takes them all.
constexpr size_t kStride = kUnderSanitizer ? 7 : 1;

// One damage: the text bytes [at, at + removed) give way to inserted, in
// the file (scrambled).
struct Damage {
  std::string what;
  size_t at;
  size_t removed;
  std::string inserted;  // bytes of the file
};

std::vector<Damage> DamagesAt(const std::string &file, size_t at) {
  std::vector<Damage> damages;
  const char scramble = static_cast<char>(kScrambleByte);
  for (char c : std::string("<>/\"'= ?!x"))
    damages.push_back({std::string("insert '") + c + "'", at, 0, std::string(1, static_cast<char>(c ^ scramble))});
  if (at >= file.size()) return damages;
  damages.push_back({"delete", at, 1, ""});
  damages.push_back({"zero byte in the file", at, 1, std::string(1, '\0')});
  damages.push_back({"zero byte in the text", at, 1, std::string(1, scramble)});
  for (int bit = 0; bit < 8; ++bit)
    damages.push_back({"flip bit " + std::to_string(bit), at, 1,
                       std::string(1, static_cast<char>(file[at] ^ (1 << bit)))});
  return damages;
}

// A part of the file that must be found whenever its bytes are untouched.
struct Piece {
  std::string name;
  size_t begin, end;  // in the text
  std::function<bool(const Configuration &)> found;
};

// Whether the damage leaves [begin, end) as it was.
bool Untouched(const Damage &damage, const Piece &piece) {
  if (damage.removed == 0) return damage.at <= piece.begin || damage.at >= piece.end;
  return damage.at + damage.removed <= piece.begin || damage.at >= piece.end;
}

// Every attribute of the element at path, read as the readers read it.
std::vector<std::pair<std::string, std::string>> Values(const Configuration &config, const char *path) {
  std::vector<std::pair<std::string, std::string>> values;
  TalqElement *element = TalqFindPath(config.ConfigRoot, path);
  if (!element) return values;
  int32_t cursor = 0;
  while (TalqAttribute *attribute = TalqNextAttribute(element, &cursor))
    values.emplace_back(attribute->lpszName, GetAttributeText(element, attribute->lpszName));
  return values;
}

void BlankPasswords(TalqElement *element) {
  for (int32_t i = 0; i < element->nEntries; ++i) {
    TalqEntry &entry = element->pEntries[i];
    if (entry.nKind == TalqEntryElement) BlankPasswords(entry.pElement);
    if (entry.nKind == TalqEntryAttribute && IsPasswordName(entry.pAttribute->lpszName)) {
      TalqFreeString(entry.pAttribute->lpszValue);
      entry.pAttribute->lpszValue = TalqStrDup("\"\"");
    }
  }
}

// Whether the document is what the text holds, passwords aside (the
// document has them plain); blanks the document's passwords.
bool IsTheText(Configuration &config, const std::string &text) {
  TalqResults results{};
  TalqDocument parsed(TalqParseText(text.c_str(), &results));
  if (!parsed || !results.bComplete || std::strlen(text.c_str()) != text.size()) return false;
  BlankPasswords(parsed.get());
  BlankPasswords(config.ConfigDocument);
  return !TalqFirstDifference(parsed.get(), config.ConfigDocument);
}

void EmptyFolder(const std::string &folder) {
  for (const auto &entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
}

TEST(DamageSweep, EveryWholeAccountAndOptionIsKeptAndTheFileWhenAnythingChanged) {
  TempFolder data(MemoryFolderBase()), settings(MemoryFolderBase());
  const std::vector<EmailAccount> accounts = {FullAccount("Home", 0), FullAccount("Work", 1),
                                              FullAccount("Office", 3)};
  Configuration original(data.Path(), settings.Path());
  ASSERT_EQ(LoadConfiguration(original).State, ConfigLoadState::FirstRun);
  PutEmailAccount(original, accounts[0]);
  OptionsValues options;
  options.EmailClient = "/usr/bin/mail-client";
  options.AutoCheck = true;
  options.SmtpServer = "smtp.example.org";
  options.SmtpAuthentication = true;
  options.SmtpAccount = "sender";
  options.SmtpPassword = "smtp secret";
  WriteOptions(original, options);
  PutEmailAccount(original, accounts[1]);
  PutEmailAccount(original, accounts[2]);
  ASSERT_TRUE(SaveConfiguration(original));
  const std::string file = ReadWholeFile(data.File(kConfigFileName));
  const std::string text = Scrambled(file);
  ASSERT_NE(text.find("PASSWORD=\"QP1:"), std::string::npos);

  std::vector<Piece> pieces;
  for (const EmailAccount &account : accounts) {
    const size_t begin = text.find("<EMAIL_ACCOUNT DESCRIPTION=\"" + account.Description + "\"");
    ASSERT_NE(begin, std::string::npos);
    pieces.push_back({account.Description, begin, text.find("/>", begin) + 2, [account](const Configuration &config) {
                        for (const EmailAccount &listed : ListedAccounts(config))
                          if (SameAccount(listed, account)) return true;
                        return false;
                      }});
  }
  for (const char *path : {"OPTIONS", "OPTIONS/SMTP_SERVER", "OPTIONS/FILTER_RULES"}) {
    const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    const size_t begin = text.find("<" + name + " ");
    ASSERT_NE(begin, std::string::npos);
    const size_t end = text.find('>', begin) + 1;  // the start tag: what the element's values are
    pieces.push_back({path, begin, end, [path, values = Values(original, path)](const Configuration &config) {
                        return Values(config, path) == values;
                      }});
  }
  const size_t accountsEnd = pieces[2].end;
  ASSERT_LT(pieces[0].end, pieces[3].begin);  // Home, the options, Work, Office
  ASSERT_LT(pieces[5].end, pieces[1].begin);

  size_t cases = 0, recovered = 0;
  for (size_t at = 0; at <= accountsEnd; at += kStride) {
    for (const Damage &damage : DamagesAt(file, at)) {
      const std::string damaged = file.substr(0, at) + damage.inserted + file.substr(at + damage.removed);
      SCOPED_TRACE(damage.what + " at " + std::to_string(at) + ": " + Scrambled(damaged));
      ++cases;
      EmptyFolder(data.Path());
      WriteWholeFile(data.File(kConfigFileName), damaged);

      LoadedConfig first = LoadFrom(data.Path(), settings.Path());
      ASSERT_NE(first.config->ConfigRoot, nullptr);
      EXPECT_TRUE(first.status.Saved) << first.status.SaveError;
      if (first.status.State == ConfigLoadState::Loaded) {
        EXPECT_EQ(ReadWholeFile(data.File(kConfigFileName)), damaged);
        EXPECT_TRUE(SetAsideFiles(data.Path()).empty());
      } else {
        ++recovered;
        EXPECT_EQ(ReadWholeFile(first.status.SetAsidePath), damaged) << first.status.Message();
        EXPECT_EQ(SetAsideFiles(data.Path()).size(), 1u);
      }
      ASSERT_TRUE(SaveConfiguration(*first.config));
      LoadedConfig next = LoadFrom(data.Path(), settings.Path());
      EXPECT_EQ(next.status.State, ConfigLoadState::Loaded) << next.status.Message();

      for (const Piece &piece : pieces) {
        if (!Untouched(damage, piece)) continue;
        EXPECT_TRUE(piece.found(*first.config)) << piece.name << " lost; " << first.status.Message();
        EXPECT_TRUE(piece.found(*next.config)) << piece.name << " lost at the next start";
      }
      // Nothing dropped or moved when the file was loaded as it stood.
      if (first.status.State == ConfigLoadState::Loaded) {
        EXPECT_TRUE(IsTheText(*first.config, Scrambled(damaged)));
      }
      if (HasFailure()) return;  // one damaged file tells enough
    }
  }
  RecordProperty("damaged_files", static_cast<int>(cases));
  RecordProperty("set_aside", static_cast<int>(recovered));
  EXPECT_GT(recovered, 0u);
}

}  // namespace
