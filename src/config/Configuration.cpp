#include "config/Configuration.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "config/FileReplacer.h"
#include "config/OptionsValues.h"
#include "config/PasswordVault.h"

namespace qnf {

namespace {

struct TextDeleter {
  void operator()(char *text) const { TalqFreeString(text); }
};
using OwnedText = std::unique_ptr<char, TextDeleter>;

bool IsPasswordName(const char *name) {
  static const char kPassword[] = "password";
  if (!name || std::strlen(name) != sizeof kPassword - 1) return false;
  for (size_t i = 0; kPassword[i]; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPassword[i]) return false;
  }
  return true;
}

bool EndsWithNoCase(const std::string &text, const std::string &tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char a = text[text.size() - tail.size() + i], b = tail[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

void SetValue(TalqAttribute *attribute, const std::string &value) {
  TalqFreeString(attribute->lpszValue);
  attribute->lpszValue = TalqStrDup(value.c_str());
}

// How a message names the element an attribute belongs to.
std::string ElementLabel(const TalqElement *element) {
  std::string label = element->lpszName ? element->lpszName : "";
  std::string description = GetAttributeText(element, "DESCRIPTION");
  if (!description.empty()) label += " \"" + description + "\"";
  return label;
}

// Calls visit(element, attribute) for every named attribute in the tree.
template <typename Visit>
bool ForEachAttribute(TalqElement *element, Visit &visit) {
  for (int32_t i = 0; i < element->nEntries; ++i) {
    TalqEntry &entry = element->pEntries[i];
    if (entry.nKind == TalqEntryAttribute && entry.pAttribute->lpszName) {
      if (!visit(element, entry.pAttribute)) return false;
    } else if (entry.nKind == TalqEntryElement) {
      if (!ForEachAttribute(entry.pElement, visit)) return false;
    }
  }
  return true;
}

bool HasControl(const std::string &text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// Whether a stored value writes out and reads back as itself; why not.
bool IsStorableValue(const char *value, std::string &why) {
  if (!value) return true;
  const std::string text = value;
  if (HasControl(text)) {
    why = "holds a control character";
    return false;
  }
  const size_t n = text.size();
  if (n > 0 && (text[0] == '"' || text[0] == '\'')) {
    const char quote = text[0];
    if (n < 2 || text[n - 1] != quote || text.find(quote, 1) != n - 1 ||
        text.find('"', 1) < n - 1) {
      why = quote == '"' ? "holds a double quote" : "holds a quote character";
      return false;
    }
    return true;
  }
  if (text.find('"') != std::string::npos) {
    why = "holds a double quote";
    return false;
  }
  if (text.find_first_of(" <>=") != std::string::npos || text.find("/>") != std::string::npos) {
    why = "is not quoted and would not read back";
    return false;
  }
  return true;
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

// Renames the file to a new name beside it that no file has yet.
bool SetAside(const std::string &path, std::string &newPath, std::string &error) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int attempt = 1; attempt < 1000; ++attempt) {
    std::string candidate = path + ".unreadable-" + stamp;
    if (attempt > 1) candidate += "-" + std::to_string(attempt);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      struct stat info;
      if (::lstat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::chmod(candidate.c_str(), 0600);
      newPath = candidate;
      return true;
    }
    if (errno != EEXIST) {
      error = "cannot rename \"" + path + "\": " + std::strerror(errno);
      return false;
    }
  }
  error = "cannot find a free name beside \"" + path + "\"";
  return false;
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
    if (!PasswordVault::IsProtected(stored)) return true;  // plain, from an older file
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
      message = "The configuration file was incomplete (" + Reason +
                "). What could be read was kept; the file itself was kept as \"" + SetAsidePath + "\".";
      break;
    case ConfigLoadState::Unusable:
      message = "The configuration file could not be used (" + Reason +
                "). A new configuration was started; it replaces the file at the next save.";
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

  struct stat info;
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
    status.State = ConfigLoadState::FirstRun;
    FirstRun(config, status);
    return status;
  }

  std::string reason;
  TalqDocument document;
  std::string text;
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
    OwnedText raw(TalqReadFile(path.c_str()));
    if (!raw) {
      reason = std::string("it cannot be read") + (errno ? std::string(": ") + std::strerror(errno) : "");
    } else {
      ScrambleText(raw.get());
      text = raw.get();
      TalqResults results{};
      document.reset(TalqParseText(raw.get(), &results));
      if (!document) {
        reason = "it does not parse: error " + std::to_string(results.nError) + " at line " +
                 std::to_string(results.nLine) + ", column " + std::to_string(results.nColumn);
      } else if (!TalqFindPath(document.get(), "QNF_CONFIGURATION")) {
        reason = "it holds no QNF_CONFIGURATION element";
        document.reset();
      }
    }
  }

  if (document) {
    config.ConfigDocument = document.release();
    config.ConfigRoot = TalqFindPath(config.ConfigDocument, "QNF_CONFIGURATION");
    UnprotectPasswords(config, status);
    // The writer always ends the file with the top element's end tag (or
    // "/>" while it holds attributes only); a file cut short does not.
    std::string trimmed = text.substr(0, static_cast<size_t>(TalqTrimEnd(text.c_str(),
                                                                          static_cast<int32_t>(text.size()))));
    bool hasContent = false;
    for (int32_t i = 0; i < config.ConfigRoot->nEntries; ++i)
      if (config.ConfigRoot->pEntries[i].nKind != TalqEntryAttribute) hasContent = true;
    bool complete = EndsWithNoCase(trimmed, std::string("</") + config.ConfigRoot->lpszName + ">") ||
                    (!hasContent && EndsWithNoCase(trimmed, "/>"));
    if (complete) return status;

    status.Reason = "it ends before its last element";
    std::string error;
    if (!SetAside(path, status.SetAsidePath, error)) {
      status.State = ConfigLoadState::Unusable;
      status.Reason += "; " + error;
      return status;
    }
    status.State = ConfigLoadState::Recovered;
    ConfigSaveStatus saved = SaveConfiguration(config);
    status.Saved = saved.Ok;
    status.SaveError = saved.Reason;
    return status;
  }

  status.Reason = reason;
  std::string error;
  if (!SetAside(path, status.SetAsidePath, error)) {
    status.State = ConfigLoadState::Unusable;
    status.Reason += "; " + error;
    StartDocument(config);
    WriteOptions(config, OptionsValues());
    return status;
  }
  status.State = ConfigLoadState::SetAside;
  FirstRun(config, status);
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

  auto check = [&](TalqElement *element, TalqAttribute *attribute) {
    std::string why;
    // A password is written in its protected form, which holds any bytes;
    // an empty one is written as an empty value.
    if (IsPasswordName(attribute->lpszName)) return true;
    if (IsStorableValue(attribute->lpszValue, why)) return true;
    status.Reason = "the value of " + std::string(attribute->lpszName) + " of " + ElementLabel(element) +
                    " " + why;
    return false;
  };
  if (!ForEachAttribute(config.ConfigDocument, check)) return status;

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
