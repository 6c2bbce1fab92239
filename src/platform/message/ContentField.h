#pragma once
// A structured MIME field such as Content-Type or Content-Disposition:
// the leading type and its "; name=value" parameters.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qnf {

struct ContentField {
  std::string Type;  // "type/subtype" or the disposition type, lower case
  std::vector<std::pair<std::string, std::string>> Params;  // names lower case, values unquoted

  // Parses a field value; anything unreadable is skipped, never an error.
  static ContentField Parse(std::string_view value);

  // The parameter `name` (lower case), also when it is sent in the
  // extended or continued forms (name*, name*0, name*1*, ...): those are
  // joined and their %XX escapes decoded, the charset and language prefix
  // dropped, no charset converted. "" when absent.
  std::string Param(std::string_view name) const;
};

}  // namespace qnf
