/*
 * Sets up accounts and loaded configurations for the tests and reads back what the code under test
 * left on disk and in memory. File contents are compared after the scramble byte has been taken
 * off again, so expected texts can be written in plain form. Folder listings come back sorted and
 * account lists in document order, so results can be compared directly. None of these helpers
 * changes a configuration except by loading it.
 */
#include "ConfigTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

// XOR with the same byte undoes itself, so this one function both scrambles and unscrambles. It
// goes by the string's length, so a zero byte does not end it.
std::string Scrambled(std::string text) {
  for (char &c : text) c = static_cast<char>(c ^ static_cast<char>(qnf::kScrambleByte));
  return text;
}

std::string UnscrambledFile(const std::string &path) { return Scrambled(ReadWholeFile(path)); }

std::vector<std::string> EntriesBeginningWith(const std::string &folder, const std::string &prefix) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // A name shorter than the prefix compares unequal, so it needs no check of its own.
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

unsigned ModeOf(const std::string &path) {
  struct stat info;
  // Zero stands for a missing entry, and tests use it to show that no file was made. lstat looks
  // at a link itself, not at its target.
  if (::lstat(path.c_str(), &info) != 0) return 0;
  // Drops the file type bits: 0100600 becomes 0600.
  return info.st_mode & 07777;
}

std::string FirstRunText() {
  return std::string("<QNF_CONFIGURATION VENDOR=\"") + qnf::kVendorText + "\">\n" +
         "\t<OPTIONS EMAIL_CLIENT=\"\" SIZE_LIMIT=\"100\">\n"
         "\t\t<SMTP_SERVER SERVER_NAME=\"\" SERVER_PORT=\"25\"/>\n"
         "\t\t<FILTER_RULES DENY_CHINESE=\"YES\" DENY_KOREAN=\"YES\" DENY_ASIAN=\"YES\" "
         "DENY_JAPANESE=\"YES\"/>\n"
         "\t</OPTIONS>\n"
         "</QNF_CONFIGURATION>\n";
}

LoadedConfig LoadFrom(const std::string &dataFolder, const std::string &settingsFolder) {
  LoadedConfig loaded;
  loaded.config = std::make_unique<qnf::Configuration>(dataFolder, settingsFolder);
  loaded.status = qnf::LoadConfiguration(*loaded.config);
  return loaded;
}

qnf::EmailAccount FullAccount(const std::string &description, int serverType) {
  qnf::EmailAccount account;
  account.Description = description;
  account.Address = description + "@example.org";
  account.ServerType = serverType;
  account.IncomingServer = "mail.example.org";
  account.AccountName = "user-" + description;
  account.Password = "secret of " + description;
  // Type 1 gets port 143, the others 110, so the port differs between accounts too.
  account.ServerPort = serverType == 1 ? "143" : "110";
  account.HasMapiProfile = serverType == 3;
  account.MapiProfile = serverType == 3 ? "Outlook" : "";
  return account;
}

bool SameAccount(const qnf::EmailAccount &a, const qnf::EmailAccount &b) {
  return a.Description == b.Description && a.Address == b.Address && a.ServerType == b.ServerType &&
         a.IncomingServer == b.IncomingServer && a.AccountName == b.AccountName &&
         a.Password == b.Password && a.ServerPort == b.ServerPort &&
         a.HasMapiProfile == b.HasMapiProfile && a.MapiProfile == b.MapiProfile;
}

std::vector<qnf::EmailAccount> ListedAccounts(const qnf::Configuration &config) {
  std::vector<qnf::EmailAccount> accounts;
  int32_t cursor = 0;
  // The cursor carries the position from call to call and must start at 0; a null result ends the
  // list.
  while (TalqElement *child = TalqNextElement(config.ConfigRoot, &cursor))
    if (std::string(child->lpszName) == "EMAIL_ACCOUNT") accounts.push_back(qnf::ReadEmailAccount(child));
  return accounts;
}

std::vector<std::string> Descriptions(const qnf::Configuration &config) {
  std::vector<std::string> out;
  for (const qnf::EmailAccount &account : ListedAccounts(config)) out.push_back(account.Description);
  return out;
}

std::string AccountList(const qnf::Configuration &config) {
  std::string out;
  // The blank goes before each entry but the first, giving "A B C".
  for (const std::string &description : Descriptions(config)) out += (out.empty() ? "" : " ") + description;
  return out;
}

std::vector<std::string> SetAsideFiles(const std::string &dataFolder) {
  return EntriesBeginningWith(dataFolder, std::string(qnf::kConfigFileName) + ".unreadable-");
}
