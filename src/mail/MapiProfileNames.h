#pragma once
// The MAPI profile names for the account wizard, asked of the provider
// library in the install folder. Any thread; the library is loaded for the
// call and unloaded afterwards.

#include <string>
#include <vector>

namespace qnf {

// Fills `names` with the provider's profile names in its order (the first
// is the default profile). False, with `names` empty, when the provider is
// missing, lacks its listing or the listing fails; true with no names when
// there are no profiles.
bool ReadMapiProfileNames(const std::string &installFolder, std::vector<std::string> &names);

}  // namespace qnf
