#include "platform/net/ServerText.h"

#include <algorithm>

namespace qnf {
namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kCut = "...";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Every form as it can come back in a text, longest first, so that a whole
// form is masked before its pieces.
std::vector<std::string> Variants(const std::vector<std::string> &forms) {
  std::vector<std::string> all;
  for (const std::string &form : forms) {
    if (form.empty()) continue;
    all.push_back(form);
    if (form.find_first_of("\r\n") == std::string::npos) continue;
    all.push_back(NetError::OneLine(form, std::string::npos));
    std::size_t start = 0;
    while (start <= form.size()) {
      std::size_t end = form.find_first_of("\r\n", start);
      if (end == std::string::npos) end = form.size();
      if (end > start) all.push_back(form.substr(start, end - start));
      start = end + 1;
    }
  }
  std::sort(all.begin(), all.end(), [](const std::string &a, const std::string &b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

}  // namespace

std::string WithoutSecrets(std::string_view text, const std::vector<std::string> &forms) {
  const std::vector<std::string> variants = Variants(forms);
  const bool cut = EndsWith(text, kCut);
  std::string out(cut ? text.substr(0, text.size() - kCut.size()) : text);
  for (const std::string &variant : variants) {
    std::size_t at = 0;
    while ((at = out.find(variant, at)) != std::string::npos) {
      out.replace(at, variant.size(), kMask);
      at += kMask.size();
    }
  }
  if (cut) {
    std::size_t longest = 0;
    for (const std::string &variant : variants) {
      for (std::size_t k = std::min(variant.size(), out.size()); k > longest; --k) {
        if (EndsWith(out, std::string_view(variant).substr(0, k))) {
          longest = k;
          break;
        }
      }
    }
    // Dropped rather than starred: the text stays within its length, and
    // the "..." already says that something is missing.
    out.erase(out.size() - longest);
    out += kCut;
  }
  return out;
}

std::string WithoutSecret(std::string_view text, const std::string &secret) {
  return WithoutSecrets(text, {secret});
}

}  // namespace qnf
