#include "config/Configuration.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "config/ConfigReader.h"
#include "config/OptionsValues.h"
#include "config/PasswordVault.h"
#include "config/SetAsideFile.h"
#include "config/SettingNames.h"
#include "config/StorableTree.h"
#include "platform/os/DataFolderLock.h"
#include "platform/os/FileWriter.h"
#include "platform/text/AsciiText.h"

namespace qnf {

namespace {

// Text handed out by the Talq calls goes back through TalqFreeString; the owner below does so on
// each early return as well.
struct TextDeleter {
  void operator()(char *text) const { TalqFreeString(text); }
};
using OwnedText = std::unique_ptr<char, TextDeleter>;

// The old value is freed first, so a caller must have copied what it still needs from it. The new
// value is expected to be quoted already.
void SetValue(TalqAttribute *attribute, const std::string &value) {
  TalqFreeString(attribute->lpszValue);
  attribute->lpszValue = TalqStrDup(value.c_str());
}

void StartDocument(Configuration &config) {
  config.Reset();
  config.ConfigDocument = TalqNewRoot();
  config.ConfigRoot = TalqFindOrCreatePath(config.ConfigDocument, setting::kConfiguration);
  TalqAppendAttribute(config.ConfigRoot, setting::kVendor, TalqQuote(kVendorText).c_str(), nGrowBy);
}

// The first-run document, saved as the program has always made it: once
// with VENDOR alone, then with the options dialog's initial values.
void FirstRun(Configuration &config, ConfigLoadStatus &status) {
  StartDocument(config);
  ConfigSaveStatus saved = SaveConfiguration(config);
  WriteOptions(config, OptionsValues());
  // Skipped when the first save failed, so that its reason is the one reported. The options are in
  // memory either way.
  if (saved) saved = SaveConfiguration(config);
  status.Saved = saved.Ok;
  status.SaveError = saved.Reason;
}

// Whether a password had to be changed from what the file holds.
bool UnprotectPasswords(Configuration &config, ConfigLoadStatus &status) {
  PasswordVault vault(config.SettingsFolder);
  bool changed = false;
  auto visit = [&](TalqElement *element, TalqAttribute *attribute) {
    if (!IsPasswordName(attribute->lpszName)) return true;
    const std::string stored = TalqUnquote(attribute->lpszValue);
    if (!PasswordVault::IsProtected(stored)) {
      // Plain, from an older file: held quoted like every password read.
      SetValue(attribute, TalqQuote(stored));
      return true;
    }
    std::string plain, error;
    if (vault.Unprotect(stored, plain, error)) {
      SetValue(attribute, TalqQuote(plain));
    } else {
      // Kept as it stood, so that the right key, put back, still opens it.
      // A value that the file cannot carry again (a control character, a
      // double quote) is no protected form any key opens: its prefix alone
      // is kept, which still says that the password must be entered again.
      const std::string kept = StorableQuotedValue(stored) ? stored : std::string(PasswordVault::kPrefix);
      if (kept != stored) changed = true;
      SetValue(attribute, TalqQuote(kept));
      config.SealedPasswords.insert(kept);
      status.Notices.push_back("The password of " + ElementLabel(element) + " could not be decrypted (" + error +
                               "); it is kept as it was, and must be entered again before it can be used.");
    }
    return true;
  };
  ForEachAttribute(config.ConfigDocument, visit);
  return changed;
}

}  // namespace

Configuration::~Configuration() { Reset(); }

void Configuration::Reset() {
  if (ConfigDocument) TalqFreeElement(ConfigDocument);
  ConfigDocument = nullptr;
  ConfigRoot = nullptr;
  SealedPasswords.clear();
}

// An empty path means that no data folder is set; loading and saving both test for it before
// touching the disk.
std::string Configuration::FilePath() const {
  if (DataFolder.empty()) return std::string();
  return DataFolder + "/" + kConfigFileName;
}

// XOR with the same byte undoes itself, so one function scrambles and unscrambles. It stops at the
// first zero byte. A byte equal to kScrambleByte becomes zero, yet the loop goes on, because it
// next tests the byte after it; later string calls, however, see the text end there.
size_t ScrambleText(char *lpszText) {
  if (!lpszText) return 0;
  size_t count = 0;
  for (char *p = lpszText; *p; ++p, ++count) *p = static_cast<char>(*p ^ static_cast<char>(kScrambleByte));
  return count;
}

std::string ConfigLoadStatus::Message() const {
  std::string message;
  switch (State) {
    case ConfigLoadState::Loaded:
    case ConfigLoadState::FirstRun:
      break;
    case ConfigLoadState::SetAside:
      message = "The configuration file could not be used (" + Reason + "). It was kept as \"" +
                SetAsidePath + "\" and a new configuration was started.";
      break;
    case ConfigLoadState::Recovered:
      message = "The configuration file was damaged (" + Reason +
                "). What could be read was kept; the file itself was kept as \"" + SetAsidePath + "\".";
      break;
    case ConfigLoadState::Unusable:
      message = "The configuration file could not be used (" + Reason + "). " +
                (Kept ? "What could be read was kept" : "A new configuration was started") +
                "; it replaces the file at the next save.";
      break;
    case ConfigLoadState::InUse:
      message = "The configuration was not read: " + Reason + ".";
      break;
  }
  if (!Saved) {
    if (!message.empty()) message += "\n";
    message += "The configuration could not be saved: " + SaveError;
  }
  for (const std::string &notice : Notices) {
    if (!message.empty()) message += "\n";
    message += notice;
  }
  return message;
}

namespace {

std::string Capitalised(std::string text) {
  if (!text.empty()) text[0] = ascii::ToUpper(text[0]);
  return text;
}

void Join(std::string &reasons, const std::string &reason) {
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

// The file's bytes, or why they cannot be had; a file that exists.
bool ReadConfigFile(const std::string &path, std::string &bytes, OwnedText &text, std::string &reason) {
  // stat follows links, so a link to a regular file is accepted. The tests run in order and the
  // first that fails gives the reason.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    reason = std::string("it cannot be examined: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    reason = "it is not a file";
  } else if (info.st_size == 0) {
    reason = "it is empty";
  } else if (static_cast<unsigned long long>(info.st_size) > TalqMaxFileSize) {
    reason = "it is larger than " + std::to_string(TalqMaxFileSize / (1024 * 1024)) + " MiB";
  } else {
    // Cleared so that a failure that sets no errno is not explained by a leftover from an earlier
    // call.
    errno = 0;
    size_t size = 0;
    text.reset(TalqReadFile(path.c_str(), &size));
    if (text) {
      // Keeps the file as it was on disk, still scrambled: the text buffer is unscrambled in place
      // later, while the copy set aside needs the original bytes.
      bytes.assign(text.get(), size);
      return true;
    }
    reason = std::string("it cannot be read") + (errno ? std::string(": ") + std::strerror(errno) : "");
  }
  return false;
}

// Takes out of the document what a save could not write back; one notice
// for each piece.
bool LeaveOutUnstorable(Configuration &config, ConfigLoadStatus &status) {
  bool any = false;
  // A top element with such a name is renamed, not cleared, and only then
  // is what it holds looked at: a second round finds that.
  for (;;) {
    // Searched afresh in each round, as the pieces of the last one refer to a tree that has since
    // changed. The loop ends when a round finds nothing, so it relies on LeaveOut dealing with
    // each piece it is given.
    const std::vector<UnstorablePiece> pieces = FindUnstorable(config.ConfigDocument);
    if (pieces.empty()) return any;
    any = true;
    for (const UnstorablePiece &piece : pieces) {
      const bool renamed = !piece.Entry && piece.Element == config.ConfigRoot;
      status.Notices.push_back(Capitalised(piece.Describe()) +
                               (renamed ? "; it was read as QNF_CONFIGURATION." : "; it cannot be kept and was left out."));
    }
    // Described first: leaving a piece out can change how others are named.
    for (const UnstorablePiece &piece : pieces) LeaveOut(piece, config.ConfigRoot);
  }
}

}  // namespace

std::string NotAnIntegerError(const std::string &text) {
  return "'" + text + "' is not a valid integer value";
}

ConfigLoadStatus LoadConfiguration(Configuration &config) {
  ConfigLoadStatus status;
  config.Reset();
  const std::string path = config.FilePath();
  if (path.empty()) {
    status.State = ConfigLoadState::Unusable;
    status.Reason = "no data folder was given";
    StartDocument(config);
    WriteOptions(config, OptionsValues());
    return status;
  }
  const DataFolderLock lock = DataFolderLock::Take(config.DataFolder);
  if (lock.InUse()) {
    status.State = ConfigLoadState::InUse;
    status.Reason = lock.Reason();
    return status;
  }

  struct stat info;
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
    status.State = ConfigLoadState::FirstRun;
    FirstRun(config, status);
    return status;
  }

  std::string bytes, error;
  OwnedText text;
  if (!ReadConfigFile(path, bytes, text, status.Reason)) {
    // Nothing of it can be used, and a save could not replace a folder.
    if (!SetAsideFile::Move(path, &status.SetAsidePath, &error)) {
      status.State = ConfigLoadState::Unusable;
      Join(status.Reason, error);
      StartDocument(config);
      WriteOptions(config, OptionsValues());
      return status;
    }
    status.State = ConfigLoadState::SetAside;
    FirstRun(config, status);
    return status;
  }

  text.reset();
  // Every byte: a zero byte (or the scramble byte, which unscrambles to
  // one) is damage to read past, not the end of the text.
  std::string unscrambled = bytes;
  for (char &c : unscrambled) c = static_cast<char>(c ^ static_cast<char>(kScrambleByte));
  ConfigReading reading = ReadConfigText(unscrambled.c_str(), unscrambled.size());
  status.Reason = reading.Damage;
  status.Notices = std::move(reading.Notices);
  if (reading.Document) {
    config.ConfigDocument = reading.Document.release();
    config.ConfigRoot = reading.ConfigRoot;
    if (LeaveOutUnstorable(config, status)) Join(status.Reason, "it holds what cannot be written back");
    if (UnprotectPasswords(config, status))
      Join(status.Reason, "it holds a protected password that cannot be written back");
    if (status.Reason.empty()) return status;
  }

  if (!SetAsideFile::Keep(path, bytes, &status.SetAsidePath, &error)) {
    status.State = ConfigLoadState::Unusable;
    Join(status.Reason, error);
    status.Kept = config.ConfigDocument != nullptr;
    if (!config.ConfigDocument) {
      StartDocument(config);
      WriteOptions(config, OptionsValues());
    }
    return status;
  }
  if (!config.ConfigDocument) {
    status.State = ConfigLoadState::SetAside;
    FirstRun(config, status);
    return status;
  }
  status.State = ConfigLoadState::Recovered;
  ConfigSaveStatus saved = SaveConfiguration(config);
  status.Saved = saved.Ok;
  status.SaveError = saved.Reason;
  return status;
}

ConfigSaveStatus SaveConfiguration(const Configuration &config) {
  ConfigSaveStatus status;
  if (!config.ConfigDocument || !config.ConfigRoot || !config.ConfigRoot->lpszName) {
    status.Reason = "there is no configuration document";
    return status;
  }
  if (config.FilePath().empty()) {
    status.Reason = "no data folder was given";
    return status;
  }
  const DataFolderLock lock = DataFolderLock::Take(config.DataFolder);
  if (lock.InUse()) {
    status.Reason = lock.Reason();
    return status;
  }

  const std::vector<UnstorablePiece> unstorable = FindUnstorable(config.ConfigDocument);
  if (!unstorable.empty()) {
    status.Reason = unstorable.front().Describe();
    return status;
  }

  // A copy, cleared elements included, so it writes out the same.
  TalqDocument copy(TalqNewRoot());
  for (int32_t i = 0; i < config.ConfigDocument->nEntries; ++i)
    TalqAppendCopy(copy.get(), &config.ConfigDocument->pEntries[i]);
  PasswordVault vault(config.SettingsFolder);
  auto protect = [&](TalqElement *, TalqAttribute *attribute) {
    if (!IsPasswordName(attribute->lpszName)) return true;
    const std::string plain = TalqUnquote(attribute->lpszValue);
    if (plain.empty()) return true;  // nothing secret in an empty password
    if (config.SealedPasswords.count(plain)) return true;  // protected already, as it stood
    std::string sealed, error;
    if (!vault.Protect(plain, sealed, error)) {
      status.Reason = "passwords cannot be protected: " + error;
      return false;
    }
    SetValue(attribute, TalqQuote(sealed));
    return true;
  };
  if (!ForEachAttribute(copy.get(), protect)) return status;

  size_t length = 0;
  OwnedText text(TalqToText(copy.get(), 1, &length));
  if (!text) {
    status.Reason = "there is not enough memory";
    return status;
  }
  if (length > TalqMaxFileSize) {
    // The next start would not read it.
    status.Reason = "the configuration is larger than " + std::to_string(TalqMaxFileSize / (1024 * 1024)) + " MiB";
    return status;
  }
  if (std::memchr(text.get(), static_cast<char>(kScrambleByte), length)) {
    status.Reason = "the configuration holds a control character";
    return status;
  }
  // The text must load back as this very document, as it stands, or the
  // next start would set aside a file that was fine before this save.
  const ConfigReading back = ReadConfigText(text.get(), length);
  const TalqElement *difference = back.Document ? TalqFirstDifference(copy.get(), back.Document.get()) : nullptr;
  if (!back.Document || !back.Damage.empty() || difference) {
    status.Reason = "the configuration would not read back as it is, at " +
                    ElementLabel(difference ? difference : config.ConfigRoot);
    return status;
  }
  ScrambleText(text.get());
  FileWriteError error;
  if (!ReplaceFile(config.FilePath(), std::string_view(text.get(), length), ExistingFile::Replace, &error)) {
    status.Reason = error.Text();
    return status;
  }
  status.Ok = true;
  return status;
}

}  // namespace qnf
