#pragma once
// Where the account wizard takes the MAPI profile names from. The program
// asks the provider library in its install folder; a test may hand in a
// lister of its own.

#include <functional>
#include <string>
#include <vector>

namespace qnf {

// Fills `names` with the profile names in the provider's order and returns
// whether the listing succeeded; `names` is empty after a failure.
using MapiProfileLister = std::function<bool(std::vector<std::string> &names)>;

// The provider's profile listing, with the library loaded from
// `installFolder` for each call (see mail/MapiProfileNames.h).
MapiProfileLister ProviderProfiles(const std::string &installFolder);

}  // namespace qnf
