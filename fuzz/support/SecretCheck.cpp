#include "support/SecretCheck.h"

#include <algorithm>
#include <utility>

#include "platform/net/NetError.h"
#include "support/FuzzCheck.h"

// The check is no part of what is fuzzed: uninstrumented, it neither steers
// the fuzzer nor slows it down (its searches run over megabytes).
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)

namespace {

constexpr std::string_view kCut = "...";

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// A form with its line breaks each made one blank, a CR LF pair as one.
std::string Joined(const std::string &form) {
  std::string joined;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form[i] == '\r' && i + 1 < form.size() && form[i + 1] == '\n') ++i;
    joined += IsBreak(form[i]) ? ' ' : form[i];
  }
  return joined;
}

// Searches in linear time (Knuth-Morris-Pratt): the served octets may be
// a megabyte of one octet, and what is looked for a long run of it too.
class Matcher {
 public:
  explicit Matcher(std::string pattern)
      : pattern_(std::move(pattern)), borders_(pattern_.size() + 1, 0) {
    for (std::size_t i = 1, k = 0; i < pattern_.size(); ++i) {
      while (k > 0 && pattern_[i] != pattern_[k]) k = borders_[k];
      if (pattern_[i] == pattern_[k]) ++k;
      borders_[i + 1] = k;
    }
  }

  // Takes the next octet; how much of the pattern's start now ends here.
  std::size_t Step(char c) {
    if (matched_ == pattern_.size()) matched_ = borders_[matched_];
    while (matched_ > 0 && c != pattern_[matched_]) matched_ = borders_[matched_];
    if (c == pattern_[matched_]) ++matched_;
    return matched_;
  }
  std::size_t Size() const { return pattern_.size(); }

 private:
  const std::string pattern_;
  std::vector<std::size_t> borders_;
  std::size_t matched_ = 0;
};

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

SecretCheck::SecretCheck(const std::vector<std::string> &forms, std::string_view served)
    : served_(served) {
  for (const std::string &form : forms) {
    FUZZ_CHECK(form.find('*') == std::string::npos);
    if (form.empty()) continue;
    variants_.push_back(form);
    if (form.find_first_of("\r\n") == std::string::npos) continue;
    variants_.push_back(Joined(form));
    std::size_t start = 0;
    for (std::size_t i = 0; i <= form.size(); ++i) {
      if (i < form.size() && !IsBreak(form[i])) continue;
      if (i > start) variants_.push_back(form.substr(start, i - start));
      start = i + 1;
    }
  }
}

const std::string &SecretCheck::AsQuoted() const {
  if (!quotedMade_) {
    // A line ends at its LF, a CR before it dropped; a CR inside a line
    // reads as a blank.
    for (std::size_t i = 0; i < served_.size(); ++i) {
      const char c = served_[i];
      if (c == '\r' && i + 1 < served_.size() && served_[i + 1] == '\n') continue;
      asQuoted_ += c == '\r' ? ' ' : c;
    }
    quotedMade_ = true;
  }
  return asQuoted_;
}

bool SecretCheck::SentOn(std::string_view body, std::size_t shown, const std::string &form) const {
  const std::string &served = AsQuoted();
  // The text since the last star, and of it the longest end the server
  // sent: where that stands in what was sent is where the cut was made (a
  // shorter end, a run of blanks say, would also be found where the text
  // did not come from). Read backwards, that end is the longest start of
  // the reversed text found anywhere.
  const std::size_t star = body.find_last_of('*');
  const std::string_view unmasked = body.substr(star == std::string_view::npos ? 0 : star + 1);
  Matcher backwards(std::string(unmasked.rbegin(), unmasked.rend()));
  std::size_t longest = 0;
  for (std::size_t i = served.size(); i > 0 && longest < unmasked.size(); --i)
    longest = std::max(longest, backwards.Step(served[i - 1]));
  if (longest < shown) return false;
  // Only when the whole text since the star was found does the star stand
  // for something before it: a form the server sent, or its own star.
  const bool afterStar = longest == unmasked.size() && star != std::string_view::npos;
  Matcher sentOn(std::string(unmasked.substr(unmasked.size() - longest)) + form.substr(shown));
  for (std::size_t i = 0; i < served.size(); ++i) {
    if (sentOn.Step(served[i]) != sentOn.Size()) continue;
    const std::size_t at = i + 1 - sentOn.Size();
    if (!afterStar || (at > 0 && served[at - 1] == '*')) return true;
    for (const std::string &variant : variants_)
      if (at >= variant.size() && served.compare(at - variant.size(), variant.size(), variant) == 0)
        return true;
  }
  return false;
}

void SecretCheck::Check(const std::string &text) const {
  FUZZ_CHECK_SAYING(text.find_first_of("\r\n") == std::string::npos, Printable(text));
  FUZZ_CHECK_SAYING(text.size() <= qnf::NetError::kMaxTextLength + kCut.size(), Printable(text));
  const bool cut =
      text.size() >= kCut.size() && text.compare(text.size() - kCut.size(), kCut.size(), kCut) == 0;
  const std::string_view body =
      std::string_view(text).substr(0, text.size() - (cut ? kCut.size() : 0));
  for (const std::string &variant : variants_) {
    FUZZ_CHECK_SAYING(body.find(variant) == std::string_view::npos,
                      "\"" + Printable(variant) + "\" in: " + Printable(text));
    if (!cut) continue;
    for (std::size_t shown = variant.size() - 1; shown > 0; --shown) {
      if (body.size() < shown ||
          body.substr(body.size() - shown) != std::string_view(variant).substr(0, shown))
        continue;
      FUZZ_CHECK_SAYING(!SentOn(body, shown, variant),
                        "\"" + Printable(variant.substr(0, shown)) + "\" of \"" +
                            Printable(variant) + "\" before the cut of: " + Printable(text));
    }
  }
}

#pragma clang attribute pop
