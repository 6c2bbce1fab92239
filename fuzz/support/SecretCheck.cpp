/*
 * Checks error texts for traces of a password. The constructor expands the given forms into the
 * strings to look for, and Check pairs each masked text with the decoy's text of the same index.
 * CheckText first searches the masked text for those strings, then marks where they stand in the
 * truth and demands that what was left unmasked is found outside the marks. A failed property
 * aborts, so returning means that the texts passed.
 */
#include "support/SecretCheck.h"

#include <vector>

#include "platform/net/NetError.h"
#include "support/FuzzCheck.h"

// The check is no part of what is fuzzed: uninstrumented, it does not
// steer the fuzzer.
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)

namespace {

constexpr std::string_view kCut = "...";

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A form with its line breaks each made one blank, a CR LF pair as one.
std::string Joined(const std::string &form) {
  std::string joined;
  for (std::size_t i = 0; i < form.size(); ++i) {
    // The CR of a pair is stepped over and its LF becomes the blank, so "a\r\nb" gives "a b" with
    // one blank.
    if (form[i] == '\r' && i + 1 < form.size() && form[i + 1] == '\n') ++i;
    joined += IsBreak(form[i]) ? ' ' : form[i];
  }
  return joined;
}

std::string Printable(std::string_view text) {
  std::string out;
  // Unsigned, so that an 8-bit octet such as 0xe9 gives hex digits within the table. The backslash
  // is escaped too, which keeps the output unambiguous.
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

void CheckOneLine(const std::string &text) {
  FUZZ_CHECK_SAYING(text.find_first_of("\r\n") == std::string::npos, Printable(text));
  FUZZ_CHECK_SAYING(text.size() <= qnf::NetError::kMaxTextLength + kCut.size(), Printable(text));
}

}  // namespace

SecretCheck::SecretCheck(const std::vector<std::string> &forms) {
  for (const std::string &form : forms) {
    // A star in a form could not be told from the mask.
    FUZZ_CHECK(form.find('*') == std::string::npos);
    // An empty string is found in every text, so as a variant it would fail them all.
    if (form.empty()) continue;
    variants_.push_back(form);
    if (form.find_first_of("\r\n") == std::string::npos) continue;
    variants_.push_back(Joined(form));
    std::size_t start = 0;
    // Runs one past the end to close the last piece. "ab\r\ncd" gives "ab" and "cd"; the empty
    // piece between CR and LF is dropped.
    for (std::size_t i = 0; i <= form.size(); ++i) {
      if (i < form.size() && !IsBreak(form[i])) continue;
      if (i > start) variants_.push_back(form.substr(start, i - start));
      start = i + 1;
    }
  }
}

std::string SecretCheck::Decoy(std::string_view served, bool eightBit) {
  bool sent[256] = {};
  for (unsigned char c : served) sent[c] = true;
  // Without eightBit the candidates are 0x01 to 0x1f and 0x7f, less CR and LF. Zero is never
  // chosen.
  for (unsigned c = eightBit ? 0x80 : 0x01; c < (eightBit ? 0x100u : 0x80u); ++c) {
    if (!eightBit && ((c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n')) continue;
    if (!sent[c]) return std::string(1, static_cast<char>(c));
  }
  return std::string();
}

void SecretCheck::Check(const std::vector<std::string> &masked,
                        const std::vector<std::string> *truth) const {
  // The password's octets never steer the client: the same steps failed.
  if (truth) FUZZ_CHECK(truth->size() == masked.size());
  for (std::size_t i = 0; i < masked.size(); ++i)
    CheckText(masked[i], truth ? &(*truth)[i] : nullptr);
}

void SecretCheck::CheckText(const std::string &text, const std::string *truth) const {
  CheckOneLine(text);
  // The cut mark is taken off first, or a password of "." would be found in it.
  const std::string_view body =
      std::string_view(text).substr(0, text.size() - (EndsWith(text, kCut) ? kCut.size() : 0));
  for (const std::string &variant : variants_) {
    FUZZ_CHECK_SAYING(body.find(variant) == std::string_view::npos,
                      "\"" + Printable(variant) + "\" in: " + Printable(text));
  }
  if (!truth) return;

  CheckOneLine(*truth);
  const bool cut = EndsWith(*truth, kCut);
  const std::string_view whole =
      std::string_view(*truth).substr(0, truth->size() - (cut ? kCut.size() : 0));
  std::vector<bool> secret(whole.size(), false);
  auto mark = [&](std::size_t at, std::size_t length) {
    for (std::size_t i = at; i < at + length; ++i) secret[i] = true;
  };
  for (const std::string &variant : variants_) {
    // Moves on by one octet, not by the variant's length, so overlapping finds are marked too:
    // "aa" in "aaa" marks all three.
    for (std::size_t at = whole.find(variant); at != std::string_view::npos;
         at = whole.find(variant, at + 1))
      mark(at, variant.size());
    if (!cut) continue;
    // Tries the longest start first and stops at the first match: for "pass", a truth cut after
    // "pa" has its last two octets marked.
    for (std::size_t shown = std::min(variant.size(), whole.size()); shown > 0; --shown) {
      if (EndsWith(whole, std::string_view(variant).substr(0, shown))) {
        mark(whole.size() - shown, shown);
        break;
      }
    }
  }
  // Each run between stars, where it stands in the truth clear of the
  // password.
  for (std::size_t start = 0; start < body.size();) {
    const std::size_t star = std::min(body.find('*', start), body.size());
    const std::string_view run = body.substr(start, star - start);
    start = star + 1;
    if (run.empty()) continue;
    bool clear = false;
    // The run may stand in several places; one of them free of marked octets is enough.
    for (std::size_t at = whole.find(run); at != std::string_view::npos && !clear;
         at = whole.find(run, at + 1)) {
      clear = true;
      for (std::size_t i = at; i < at + run.size(); ++i) clear = clear && !secret[i];
    }
    FUZZ_CHECK_SAYING(clear, "\"" + Printable(run) + "\" of: " + Printable(text) +
                                 "\nnot clear of the password in: " + Printable(*truth));
  }
}

#pragma clang attribute pop
