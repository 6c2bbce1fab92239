#pragma once
// Whether an error text lets a secret through, for the tests of password
// masking.

#include <string>
#include <vector>

namespace qnf::test {

// "" when `text` holds none of `forms` (the ways the secret went on the
// wire) and, when it ends in "..." (a cut), no start of one stands right
// before it; otherwise the part found, for the failure message.
inline std::string LeakedPart(const std::string &text, const std::vector<std::string> &forms) {
  const std::string cut = "...";
  const bool wasCut =
      text.size() >= cut.size() && text.compare(text.size() - cut.size(), cut.size(), cut) == 0;
  const std::string body = wasCut ? text.substr(0, text.size() - cut.size()) : text;
  for (const std::string &form : forms) {
    if (form.empty()) continue;
    if (text.find(form) != std::string::npos) return form;
    if (!wasCut) continue;
    for (std::size_t k = form.size(); k > 0; --k)
      if (body.size() >= k && body.compare(body.size() - k, k, form, 0, k) == 0)
        return form.substr(0, k) + cut;
  }
  return "";
}

}  // namespace qnf::test
