#include "support/SecretCheck.h"

#include "platform/net/NetError.h"
#include "support/FuzzCheck.h"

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
  std::size_t start = body.size() - shown;
  while (start > 0 && body.size() - start < kContext && body[start - 1] != '*') --start;
  const bool afterStar = start > 0 && body[start - 1] == '*';
  const std::string sent = std::string(body.substr(start)) + form.substr(shown);
  const std::string &served = AsQuoted();
  for (std::size_t at = served.find(sent); at != std::string::npos; at = served.find(sent, at + 1)) {
    if (!afterStar) return true;
    // The stars before may stand for a form the server sent, or be its own.
    if (at > 0 && served[at - 1] == '*') return true;
    for (const std::string &variant : variants_)
      if (at >= variant.size() && served.compare(at - variant.size(), variant.size(), variant) == 0)
        return true;
  }
  return false;
}

void SecretCheck::Check(const std::string &text) const {
  FUZZ_CHECK_SAYING(text.find_first_of("\r\n") == std::string::npos, Printable(text));
  FUZZ_CHECK_SAYING(text.size() <= qnf::NetError::kMaxTextLength + kCut.size(), Printable(text));
  const bool cut = text.size() >= kCut.size() && text.compare(text.size() - kCut.size(), kCut.size(), kCut) == 0;
  const std::string_view body = std::string_view(text).substr(0, text.size() - (cut ? kCut.size() : 0));
  for (const std::string &variant : variants_) {
    FUZZ_CHECK_SAYING(body.find(variant) == std::string_view::npos,
                      "\"" + Printable(variant) + "\" in: " + Printable(text));
    if (!cut) continue;
    for (std::size_t shown = variant.size() - 1; shown > 0; --shown) {
      if (body.size() < shown || body.substr(body.size() - shown) != std::string_view(variant).substr(0, shown))
        continue;
      FUZZ_CHECK_SAYING(!SentOn(body, shown, variant),
                        "\"" + Printable(variant.substr(0, shown)) + "\" of \"" + Printable(variant) +
                            "\" before the cut of: " + Printable(text));
    }
  }
}
