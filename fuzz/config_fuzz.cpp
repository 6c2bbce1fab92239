// The configuration loader on any file (the input is the unscrambled text;
// it is scrambled as the program writes it, so a zero byte and the scramble
// byte of the input stand for each other): every load gives a usable
// document; a file loaded as it stood is not written; a file not used as it
// stood is kept byte for byte, once; the saved file then loads as it
// stands, to the same document, and saves and loads again the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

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
  FUZZ_CHECK(ReadBytes(path) == saved);
  FUZZ_CHECK(SetAsideCount(folders.data.Path(), setAside) == copies);

  // The writers keep working on whatever was read.
  EmailAccount account;
  account.Description = "fuzz";
  account.Password = "pw";
  PutEmailAccount(again, account, &account.Description);
  const ConfigSaveStatus edited = SaveConfiguration(again);
  FUZZ_CHECK_SAYING(edited.Ok, edited.Reason);
  Configuration third(folders.data.Path(), folders.settings.Path());
  FUZZ_CHECK(LoadConfiguration(third).State == ConfigLoadState::Loaded);
  FUZZ_CHECK(!TalqFirstDifference(again.ConfigDocument, third.ConfigDocument));
  FUZZ_CHECK(GetAttributeText(FindEmailAccount(third, "fuzz"), "PASSWORD") == "pw");
  return 0;
}
