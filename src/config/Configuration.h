// The configuration store: the document of accounts and options, kept in
// "qnfConf.dat" in the data folder as formatted XML text with every byte
// combined with a scramble byte, and the writers that change it.
//
// The document belongs to the interface thread: load, change and save it
// there only. Readers (the checking thread included) use the look-ups of
// xml/TalqXML.h on ConfigRoot; passwords are plain in memory, so
// GetAttributeText(account, "PASSWORD") gives the password itself. In the
// file every non-empty PASSWORD value is protected (see PasswordVault.h).
#pragma once

#include <cstddef>
#include <string>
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

  Configuration() = default;
  Configuration(std::string dataFolder, std::string settingsFolder)
      : DataFolder(std::move(dataFolder)), SettingsFolder(std::move(settingsFolder)) {}
  ~Configuration();
  Configuration(const Configuration &) = delete;
  Configuration &operator=(const Configuration &) = delete;

  // Releases the document (ConfigDocument and ConfigRoot become null).
  void Reset();
  std::string FilePath() const;
};

enum class ConfigLoadState {
  Loaded,    // the file was read as it stood
  FirstRun,  // there was no file: the first-run document was made and saved
  SetAside,  // the file could not be used; it was renamed to SetAsidePath
             // and the first-run document was made and saved
  Unusable,  // the file could not be used nor set aside: the first-run
             // document is in memory only and nothing was saved, so that
             // the file stays as it is until the next save replaces it
};

struct ConfigLoadStatus {
  ConfigLoadState State = ConfigLoadState::Loaded;
  std::string Reason;        // why the file was not used (SetAside, Unusable)
  std::string SetAsidePath;  // the new name of the file (SetAside)
  bool Saved = true;         // FirstRun, SetAside: whether the new file was written
  std::string SaveError;     // ... and why not
  // Things the user should hear about although the file loaded, e.g. a
  // password that could not be decrypted and now reads as empty.
  std::vector<std::string> Notices;

  // A text for the interface to show; empty when there is nothing to say.
  std::string Message() const;
};

struct ConfigSaveStatus {
  bool Ok = false;
  std::string Reason;  // why the file was not written; the old file is intact
  explicit operator bool() const { return Ok; }
};

// Releases a document already held, then reads DataFolder/qnfConf.dat.
// Afterwards ConfigDocument and ConfigRoot always hold a usable document
// with a QNF_CONFIGURATION element, whatever the file held; the status says
// what happened. Protected passwords are turned back into plain ones.
ConfigLoadStatus LoadConfiguration(Configuration &config);

// Writes the document, formatted and scrambled, passwords protected, to a
// temporary file in DataFolder and renames it over qnfConf.dat, so a failed
// save leaves the old file whole. Refuses (and writes nothing) when an
// attribute value holds a double quote other than its surrounding pair, a
// control character or the scramble byte, when the key file cannot be used,
// or when the document has no QNF_CONFIGURATION element.
ConfigSaveStatus SaveConfiguration(const Configuration &config);

// Combines every byte up to the terminating zero with kScrambleByte, in
// place; returns the number of bytes changed. Scrambles and unscrambles.
size_t ScrambleText(char *lpszText);

// Makes the first-run document in memory: a new root, QNF_CONFIGURATION
// with VENDOR, and the default OPTIONS. Used by LoadConfiguration (which
// saves in between as the file's history wants); exposed for tests.
void StartFirstRunDocument(Configuration &config);

// ------------------------------------------------------------ accounts

struct EmailAccount {
  std::string Description;     // unique key, compared exactly
  std::string Address;
  int ServerType = 0;          // 0 POP3, 1 IMAP, 2 Hotmail/MSN, 3 MAPI
  std::string IncomingServer;
  std::string AccountName;
  std::string Password;        // plain
  std::string ServerPort;      // as typed
  bool HasMapiProfile = false; // write MAPI_PROFILE (the wizard's profile list is not empty)
  std::string MapiProfile;
};

// Appends a new EMAIL_ACCOUNT at the end of ConfigRoot with its attributes
// in the stored order. When previousDescription is given, the account with
// that DESCRIPTION is cleared first (so an edited account moves to the end).
// Does not save. Returns the new element, or null without a ConfigRoot.
TalqElement *PutEmailAccount(Configuration &config, const EmailAccount &account,
                             const std::string *previousDescription = nullptr);
// Clears the account with that DESCRIPTION; false when there is none.
// Does not save.
bool ClearEmailAccount(Configuration &config, const std::string &description);
// The EMAIL_ACCOUNT with that DESCRIPTION, or null.
TalqElement *FindEmailAccount(const Configuration &config, const std::string &description);
// Reads an account element's attributes (missing ones as empty; a
// SERVER_TYPE that is not a number reads as -1).
EmailAccount ReadEmailAccount(const TalqElement *account);

}  // namespace qnf
