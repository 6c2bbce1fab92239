// The configuration store: the document of accounts and options, kept in
// "qnfConf.dat" in the data folder as formatted XML text with every byte
// combined with a scramble byte, and the writers that change it.
//
// The document belongs to the interface thread: load, change and save it
// there only. Readers (the checking thread included) read it through the
// typed records of EmailAccount.h and OptionsValues.h; passwords are plain
// in memory, so an account's Password is the password itself. In the file
// every non-empty PASSWORD value is protected (see PasswordVault.h).
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "xml/TalqXML.h"

namespace qnf {

constexpr char kConfigFileName[] = "qnfConf.dat";
// XOR byte of the file: a control character other than TAB, LF and CR, so
// it never occurs in a text that SaveConfiguration accepts.
constexpr unsigned char kScrambleByte = 0x17;
// The VENDOR attribute of QNF_CONFIGURATION, written once at first run.
constexpr char kVendorText[] = "Quenfold Project";

struct Configuration {
  TalqElement *ConfigDocument = nullptr;  // the document root; owned
  TalqElement *ConfigRoot = nullptr;      // its QNF_CONFIGURATION element
  std::string DataFolder;      // holds qnfConf.dat
  std::string SettingsFolder;  // holds the password key file
  // PASSWORD values (as GetAttributeText gives them) that stood in the file
  // in the protected form and could not be decrypted at load. The document
  // keeps each as it stood, and SaveConfiguration writes it back so, until
  // a new password replaces it (see SealedPassword.h).
  std::set<std::string> SealedPasswords;

  Configuration() = default;
  Configuration(std::string dataFolder, std::string settingsFolder)
      : DataFolder(std::move(dataFolder)), SettingsFolder(std::move(settingsFolder)) {}
  ~Configuration();
  Configuration(const Configuration &) = delete;
  Configuration &operator=(const Configuration &) = delete;

  // Releases the document (ConfigDocument and ConfigRoot become null, and
  // SealedPasswords empty).
  void Reset();
  // DataFolder/qnfConf.dat; empty while DataFolder is empty.
  std::string FilePath() const;
};

// The error of a value that must read as a whole number and does not, as
// the readers of SERVER_TYPE and INTERVAL report it:
// "'<text>' is not a valid integer value".
std::string NotAnIntegerError(const std::string &text);

enum class ConfigLoadState {
  Loaded,    // the file was read as it stood
  FirstRun,  // there was no file: the first-run document was made and saved
  SetAside,  // nothing of the file could be used; it was kept as SetAsidePath
             // and the first-run document was made and saved
  Recovered, // what was loaded differs from the file: it was damaged (cut
             // short, not parsing somewhere, holding a zero byte), or held
             // elements out of their place (an account inside OPTIONS, say),
             // or values that cannot be written back. What could be read is
             // loaded (every element read whole is kept, in its place) and
             // saved; the file as it was is kept as SetAsidePath
  Unusable,  // the file could not be used nor set aside (or there is no
             // data folder): a usable document (the first-run one, or what
             // could be read) is in memory only and nothing was saved, so
             // the file stays as it is until the next save replaces it
  InUse,     // another process works in the data folder (DataFolderLock):
             // nothing was read or written and there is no document
};

struct ConfigLoadStatus {
  ConfigLoadState State = ConfigLoadState::Loaded;
  std::string Reason;        // why the file was not used as it stood
  std::string SetAsidePath;  // the file as it was (SetAside, Recovered)
  bool Saved = true;         // FirstRun, SetAside, Recovered: whether the new file was written
  std::string SaveError;     // ... and why not
  bool Kept = false;         // Unusable: the document holds what could be read of the file
  // Things the user should hear about, one each: a password that could not
  // be decrypted (kept as it stood, to be entered again), an element moved
  // back into its place, a value left out because it could not be written
  // back (which account, which attribute, why).
  std::vector<std::string> Notices;

  // A text for the interface to show; empty when there is nothing to say.
  std::string Message() const;
};

struct ConfigSaveStatus {
  bool Ok = false;
  std::string Reason;  // why the file was not written; the old file is intact
  explicit operator bool() const { return Ok; }
};

// Releases a document already held, then reads DataFolder/qnfConf.dat
// (see ConfigReader.h). Without a file it makes the first-run document
// (QNF_CONFIGURATION with VENDOR, then the default OPTIONS) and saves it.
// Afterwards ConfigDocument and ConfigRoot always hold a usable document
// with a QNF_CONFIGURATION element, whatever the file held, except when the
// data folder is in use by another process (InUse: no document, nothing
// touched); the status says what happened. The folder's lock is held while
// the file is read. A file whose document, as loaded, differs from it in
// any way is kept byte for byte under a new name before anything replaces
// it, once for the same content however often it is met; a file loaded as
// it stood is not written. Protected passwords are turned back into plain
// ones; one that cannot be is kept as it stood (SealedPasswords), with a
// notice. The key file is only ever read here.
ConfigLoadStatus LoadConfiguration(Configuration &config);

// Writes the document, formatted and scrambled, passwords protected (those
// of SealedPasswords as they stand), to a temporary file in DataFolder and
// renames it over qnfConf.dat, so a failed save leaves the old file whole.
// Refuses (and writes nothing), naming the element and attribute, when a
// name, value or text would not read back as it is (a value holding a
// double quote other than its surrounding pair or a control character, an
// unquoted value ending in "/", a name the parser would read otherwise),
// and refuses whenever the text written would not load back as it stands,
// as the same document; also when the key file cannot be used, when the
// document has no QNF_CONFIGURATION element, when the text is larger than
// the loader reads, or when the data folder is in use by another process
// (DataFolderLock).
ConfigSaveStatus SaveConfiguration(const Configuration &config);

// Combines every byte up to the terminating zero with kScrambleByte, in
// place; returns the number of bytes changed. Scrambles and unscrambles.
size_t ScrambleText(char *lpszText);

}  // namespace qnf
