#include "config/Configuration.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "config/FileReplacer.h"
#include "config/OptionsValues.h"
#include "config/PasswordVault.h"
#include "config/SetAsideFile.h"
#include "config/StorableTree.h"
#include "platform/os/DataFolderLock.h"

namespace qnf {

namespace {

struct TextDeleter {
  void operator()(char *text) const { TalqFreeString(text); }
};
using OwnedText = std::unique_ptr<char, TextDeleter>;

void SetValue(TalqAttribute *attribute, const std::string &value) {
  TalqFreeString(attribute->lpszValue);
  attribute->lpszValue = TalqStrDup(value.c_str());
}

// A copy of the tree, cleared elements included, so it writes out the same.
void CopyEntries(const TalqElement *from, TalqElement *to) {
  for (int32_t i = 0; i < from->nEntries; ++i) {
    const TalqEntry &entry = from->pEntries[i];
    switch (entry.nKind) {
      case TalqEntryAttribute:
        TalqAppendAttribute(to, entry.pAttribute->lpszName, entry.pAttribute->lpszValue, nGrowBy);
        break;
      case TalqEntryElement: {
        TalqElement *child = TalqAppendElement(to, entry.pElement->lpszName,
                                               entry.pElement->bDeclaration, nGrowBy);
        CopyEntries(entry.pElement, child);
        break;
      }
      case TalqEntryText:
        TalqAppendText(to, entry.pText->lpszText, nGrowBy);
        break;
      case TalqEntryVerbatim:
        for (const TalqDelimiters *row = TalqDelimiterTable(); row->lpszOpen; ++row) {
          if (row->lpszOpen == entry.pVerbatim->lpszOpen) {
            TalqAppendVerbatim(to, entry.pVerbatim->lpszText, row, nGrowBy);
            break;
          }
        }
        break;
      default:
        break;
    }
  }
}

void StartDocument(Configuration &config) {
  config.Reset();
  config.ConfigDocument = TalqNewRoot();
  config.ConfigRoot = TalqFindOrCreatePath(config.ConfigDocument, "QNF_CONFIGURATION");
  TalqAppendAttribute(config.ConfigRoot, "VENDOR", TalqQuote(kVendorText).c_str(), nGrowBy);
}

// The first-run document, saved as the program has always made it: once
// with VENDOR alone, then with the options dialog's initial values.
void FirstRun(Configuration &config, ConfigLoadStatus &status) {
  StartDocument(config);
  ConfigSaveStatus saved = SaveConfiguration(config);
  WriteOptions(config, OptionsValues());
  if (saved) saved = SaveConfiguration(config);
  status.Saved = saved.Ok;
  status.SaveError = saved.Reason;
}

void UnprotectPasswords(Configuration &config, ConfigLoadStatus &status) {
  PasswordVault vault(config.SettingsFolder);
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
      SetValue(attribute, TalqQuote(""));
      status.Notices.push_back("The password of " + ElementLabel(element) +
                               " could not be decrypted (" + error + "); enter it again.");
    }
    return true;
  };
  ForEachAttribute(config.ConfigDocument, visit);
}

}  // namespace

Configuration::~Configuration() { Reset(); }

void Configuration::Reset() {
  if (ConfigDocument) TalqFreeElement(ConfigDocument);
  ConfigDocument = nullptr;
  ConfigRoot = nullptr;
}

std::string Configuration::FilePath() const {
  if (DataFolder.empty()) return std::string();
  return DataFolder + "/" + kConfigFileName;
}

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
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

void Join(std::string &reasons, const std::string &reason) {
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

// The file's bytes, or why they cannot be had; a file that exists.
bool ReadConfigFile(const std::string &path, std::string &bytes, OwnedText &text, std::string &reason) {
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
    errno = 0;
    size_t size = 0;
    text.reset(TalqReadFile(path.c_str(), &size));
    if (text) {
      bytes.assign(text.get(), size);
      return true;
    }
    reason = std::string("it cannot be read") + (errno ? std::string(": ") + std::strerror(errno) : "");
  }
  return false;
}

// Reads the unscrambled text into a document with a QNF_CONFIGURATION
// element, keeping whatever could be read; damage tells what was wrong with
// it (empty when the file is whole). Null when no QNF_CONFIGURATION could be
// read.
TalqDocument ReadDocument(const char *text, size_t fileSize, std::string &damage) {
  const size_t length = std::strlen(text);
  if (length < fileSize) {
    // A zero byte, or the scramble byte that unscrambles to one, ends the
    // text: what follows it would be lost at the next save.
    Join(damage, "byte " + std::to_string(length + 1) + " of " + std::to_string(fileSize) +
                     " ends its text early");
  }
  TalqResults results{};
  TalqDocument document(TalqRecoverText(text, &results));
  if (results.nError != TalqOk) {
    Join(damage, "it does not parse: error " + std::to_string(results.nError) + " at line " +
                     std::to_string(results.nLine) + ", column " + std::to_string(results.nColumn));
  } else if (!results.bComplete) {
    Join(damage, "it ends before its last element");
  }
  if (!TalqFindPath(document.get(), "QNF_CONFIGURATION")) {
    Join(damage, "it holds no QNF_CONFIGURATION element");
    document.reset();
  }
  return document;
}

// Takes out of the document what a save could not write back; one notice
// for each piece.
bool LeaveOutUnstorable(Configuration &config, ConfigLoadStatus &status) {
  bool any = false;
  // A top element with such a name is renamed, not cleared, and only then
  // is what it holds looked at: a second round finds that.
  for (;;) {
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

  ScrambleText(text.get());
  TalqDocument document = ReadDocument(text.get(), bytes.size(), status.Reason);
  text.reset();
  if (document) {
    config.ConfigDocument = document.release();
    config.ConfigRoot = TalqFindPath(config.ConfigDocument, "QNF_CONFIGURATION");
    if (LeaveOutUnstorable(config, status)) Join(status.Reason, "it holds what cannot be written back");
    UnprotectPasswords(config, status);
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

  TalqDocument copy(TalqNewRoot());
  CopyEntries(config.ConfigDocument, copy.get());
  PasswordVault vault(config.SettingsFolder);
  auto protect = [&](TalqElement *, TalqAttribute *attribute) {
    if (!IsPasswordName(attribute->lpszName)) return true;
    const std::string plain = TalqUnquote(attribute->lpszValue);
    if (plain.empty()) return true;  // nothing secret in an empty password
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
  if (std::memchr(text.get(), static_cast<char>(kScrambleByte), length)) {
    status.Reason = "the configuration holds a control character";
    return status;
  }
  // The text must load back as this very document, whole, or the next
  // start would set aside a file that was fine before this save.
  TalqResults results{};
  TalqDocument back(TalqRecoverText(text.get(), &results));
  const TalqElement *difference = TalqFirstDifference(copy.get(), back.get());
  if (!results.bComplete || difference) {
    status.Reason = "the configuration would not read back as it is, at " +
                    ElementLabel(difference ? difference : config.ConfigRoot);
    return status;
  }
  ScrambleText(text.get());
  std::string error;
  if (!FileReplacer::Replace(config.FilePath(), text.get(), length, &error)) {
    status.Reason = error;
    return status;
  }
  status.Ok = true;
  return status;
}

}  // namespace qnf
