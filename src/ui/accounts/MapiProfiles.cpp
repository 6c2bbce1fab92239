/*
 * Wraps `ReadMapiProfileNames` in a callable that holds the folder, so the wizard needs no path.
 */
#include "ui/accounts/MapiProfiles.h"

#include "mail/MapiProfileNames.h"

namespace qnf {

// The lambda keeps its own copy of the folder, so it may outlive the caller's string.
MapiProfileLister ProviderProfiles(const std::string &installFolder) {
  return [installFolder](std::vector<std::string> &names) {
    return ReadMapiProfileNames(installFolder, names);
  };
}

}  // namespace qnf
