// Helpers for the configuration tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "config/Configuration.h"
#include "config/EmailAccount.h"

// A data folder and a settings folder of their own for one test.
struct ConfigFolders {
  TempFolder data;
  TempFolder settings;
  std::string File() const { return data.File(qnf::kConfigFileName); }
};

// A configuration loaded from the folders, with what loading it told.
struct LoadedConfig {
  qnf::ConfigLoadStatus status;
  std::unique_ptr<qnf::Configuration> config;
};
LoadedConfig LoadFrom(const std::string &dataFolder, const std::string &settingsFolder);

// An account with every value set, all different from another's.
qnf::EmailAccount FullAccount(const std::string &description, int serverType);
bool SameAccount(const qnf::EmailAccount &a, const qnf::EmailAccount &b);
// The accounts of the configuration, in order, as the readers list them.
std::vector<qnf::EmailAccount> ListedAccounts(const qnf::Configuration &config);
std::vector<std::string> Descriptions(const qnf::Configuration &config);
// The same, joined by blanks.
std::string AccountList(const qnf::Configuration &config);
// The names of the files set aside in the data folder.
std::vector<std::string> SetAsideFiles(const std::string &dataFolder);

std::string Scrambled(std::string text);
// The file's bytes combined with the scramble byte.
std::string UnscrambledFile(const std::string &path);
// The names of the folder's entries that begin with prefix, sorted.
std::vector<std::string> EntriesBeginningWith(const std::string &folder, const std::string &prefix);
unsigned ModeOf(const std::string &path);

// The six lines of the file after the first run.
std::string FirstRunText();
