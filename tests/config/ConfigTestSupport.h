// Helpers for the configuration tests.
#pragma once

#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "config/Configuration.h"

// A data folder and a settings folder of their own for one test.
struct ConfigFolders {
  TempFolder data;
  TempFolder settings;
  std::string File() const { return data.File(qnf::kConfigFileName); }
};

std::string Scrambled(std::string text);
// The file's bytes combined with the scramble byte.
std::string UnscrambledFile(const std::string &path);
// The names of the folder's entries that begin with prefix, sorted.
std::vector<std::string> EntriesBeginningWith(const std::string &folder, const std::string &prefix);
unsigned ModeOf(const std::string &path);

// The six lines of the file after the first run.
std::string FirstRunText();
