// The configuration loader on any file (the input is the unscrambled text;
// it is scrambled as the program writes it, so a zero byte and the scramble
// byte of the input stand for each other): every load gives a usable
// document; no account that is whole in the input is lost; a file loaded as
// it stood is not written; a file not used as it stood is kept byte for
// byte, once; the saved file then loads as it stands, to the same document,
// and saves and loads again the same; and an account added to it is there,
// with its password, at the next start.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/FuzzCheck.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"

namespace {

using namespace qnf;

struct Folders {
  FuzzFolder data{"config-data"};
  FuzzFolder settings{"config-settings"};
};

Folders &TheFolders() {
  static Folders folders;
  return folders;
}

std::string Scrambled(std::string text) {
  for (char &c : text) c = static_cast<char>(c ^ static_cast<char>(kScrambleByte));
  return text;
}

size_t SetAsideCount(const std::string &folder, std::string &content) {
  size_t count = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(std::string(kConfigFileName) + ".unreadable-", 0) != 0) continue;
    content = ReadBytes(entry.path().string());
    ++count;
  }
  return count;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The accounts the input holds whole, written as the program writes one:
// "<EMAIL_ACCOUNT", then one or more times a blank, a name of capitals and
// underscores, "=" and a value in double quotes that holds no control
// character (nor a "<" when it ends in "=", which no save writes), then "/>".
// Read without the parser: a plain scan of the text.
// Accounts inside a comment, a section or a processing instruction are
// rightly not listed, so an input that holds the opener of one ("<!", "<?",
// "<pre>", "<script>", any letter case) holds none for this count.
std::vector<Attributes> WholeAccounts(const std::string &text) {
  std::vector<Attributes> accounts;
  std::string folded = text;
  for (char &c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char *opener : {"<!", "<?", "<pre>", "<script>"})
    if (folded.find(opener) != std::string::npos) return accounts;
  const std::string start = "<EMAIL_ACCOUNT";
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
    Attributes attributes;
    size_t p = at + start.size();
    for (;;) {
      if (p >= text.size() || text[p] != ' ') break;
      size_t name = p + 1, end = name;
      while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || text[end] == '_')) ++end;
      if (end == name || end + 1 >= text.size() || text[end] != '=' || text[end + 1] != '"') break;
      size_t value = end + 2, close = value;
      while (close < text.size() && text[close] != '"' && static_cast<unsigned char>(text[close]) >= 0x20 &&
             text[close] != 0x7f)
        ++close;
      if (close >= text.size() || text[close] != '"') break;
      size_t last = close;
      while (last > value && text[last - 1] == ' ') --last;
      if (last > value && text[last - 1] == '=' && text.find('<', value) < close) break;
      attributes.emplace_back(text.substr(name, end - name), text.substr(value - 1, close - value + 2));
      p = close + 1;
    }
    if (!attributes.empty() && text.compare(p, 2, "/>") == 0) accounts.push_back(attributes);
  }
  return accounts;
}

Attributes AttributesOf(const TalqElement *element) {
  Attributes attributes;
  for (int32_t i = 0; i < element->nEntries; ++i) {
    const TalqEntry &entry = element->pEntries[i];
    if (entry.nKind == TalqEntryAttribute && entry.pAttribute->lpszName)
      attributes.emplace_back(entry.pAttribute->lpszName,
                              entry.pAttribute->lpszValue ? entry.pAttribute->lpszValue : "");
  }
  return attributes;
}

// Whether the listed accounts hold those, with all their values, in order.
bool ListsAll(const Configuration &config, const std::vector<Attributes> &whole) {
  size_t next = 0;
  int32_t cursor = 0;
  while (TalqElement *child = TalqNextElement(config.ConfigRoot, &cursor)) {
    if (next == whole.size()) break;
    if (std::strcmp(child->lpszName, "EMAIL_ACCOUNT") == 0 && AttributesOf(child) == whole[next]) ++next;
  }
  return next == whole.size();
}

void CheckUsable(const Configuration &config) {
  FUZZ_CHECK(config.ConfigDocument && config.ConfigRoot && config.ConfigRoot->lpszName);
  FUZZ_CHECK(TalqFindPath(config.ConfigDocument, "QNF_CONFIGURATION") == config.ConfigRoot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Folders &folders = TheFolders();
  folders.data.Empty();
  const std::string file = Scrambled(std::string(reinterpret_cast<const char *>(data), size));
  const std::string path = folders.data.File(kConfigFileName);
  WriteBytes(path, file);

  Configuration config(folders.data.Path(), folders.settings.Path());
  const ConfigLoadStatus status = LoadConfiguration(config);
  CheckUsable(config);
  const std::vector<Attributes> whole = WholeAccounts(std::string(reinterpret_cast<const char *>(data), size));
  FUZZ_CHECK_SAYING(ListsAll(config, whole), status.Message());
  FUZZ_CHECK(status.State != ConfigLoadState::Unusable && status.State != ConfigLoadState::FirstRun);
  FUZZ_CHECK_SAYING(status.Saved, status.Message());
  std::string setAside;
  const size_t copies = SetAsideCount(folders.data.Path(), setAside);
  if (status.State == ConfigLoadState::Loaded) {
    FUZZ_CHECK(ReadBytes(path) == file);
    FUZZ_CHECK(copies == 0);
  } else {
    FUZZ_CHECK(copies == 1);
    FUZZ_CHECK(setAside == file);
    FUZZ_CHECK(ReadBytes(status.SetAsidePath) == file);
  }

  // What was loaded saves; the saved file loads as it stands, to the same
  // document, and nothing more is set aside.
  const ConfigSaveStatus resaved = SaveConfiguration(config);
  FUZZ_CHECK_SAYING(resaved.Ok, resaved.Reason);
  const std::string saved = ReadBytes(path);
  Configuration again(folders.data.Path(), folders.settings.Path());
  const ConfigLoadStatus next = LoadConfiguration(again);
  FUZZ_CHECK_SAYING(next.State == ConfigLoadState::Loaded, next.Message());
  CheckUsable(again);
  FUZZ_CHECK(!TalqFirstDifference(config.ConfigDocument, again.ConfigDocument));
  FUZZ_CHECK(ListsAll(again, whole));
  FUZZ_CHECK(ReadBytes(path) == saved);
  FUZZ_CHECK(SetAsideCount(folders.data.Path(), setAside) == copies);

  // The writers keep working on whatever was read: an account added under
  // a description no account has is the one found by it at the next start.
  EmailAccount account;
  account.Description = "fuzz";
  for (int n = 2; FindEmailAccount(again, account.Description); ++n) account.Description = "fuzz" + std::to_string(n);
  account.Password = "pw";
  PutEmailAccount(again, account);
  const ConfigSaveStatus edited = SaveConfiguration(again);
  FUZZ_CHECK_SAYING(edited.Ok, edited.Reason);
  Configuration third(folders.data.Path(), folders.settings.Path());
  FUZZ_CHECK(LoadConfiguration(third).State == ConfigLoadState::Loaded);
  FUZZ_CHECK(!TalqFirstDifference(again.ConfigDocument, third.ConfigDocument));
  FUZZ_CHECK(ReadEmailAccount(FindEmailAccount(third, account.Description)).Password == "pw");
  FUZZ_CHECK(ListsAll(third, whole));
  return 0;
}
