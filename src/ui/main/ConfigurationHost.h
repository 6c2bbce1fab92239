#pragma once
// What the editing dialogs need of the main window: the configuration it
// holds for the whole run, a save that tells the user when it fails, and
// the refresh of the accounts menu, timer and autostart entry.

#include "config/Configuration.h"

namespace qnf {

class ConfigurationHost {
 public:
  virtual ~ConfigurationHost() = default;
  virtual Configuration &Config() = 0;
  // Saves the whole document; on failure shows the reason and returns false
  // (the document in memory stays as it is).
  virtual bool SaveConfigurationReported() = 0;
  virtual void RefreshFromConfiguration() = 0;
};

}  // namespace qnf
