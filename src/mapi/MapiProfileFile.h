#pragma once
// The provider's profiles: named Maildirs listed in the file "mapi-profiles"
// of the per-user settings folder, one `name=path` line each; the first
// profile is the default one. Internal to the provider library.

#include <string>
#include <vector>

namespace qnf::mapi {

struct MapiProfile {
  std::string Name;
  std::string Maildir;  // absolute path of the Maildir's root folder
};

// $XDG_CONFIG_HOME/quenfold when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/quenfold; "" when neither variable gives one.
std::string SettingsFolder();

// The profiles of `settingsFolder`/mapi-profiles in file order. A missing,
// unreadable or oversized file lists none; lines without "=", with an empty
// name or with a path that is not absolute are passed over, and a name seen
// before keeps its first path. Never throws for bad content.
std::vector<MapiProfile> ReadProfiles(const std::string &settingsFolder);

}  // namespace qnf::mapi
