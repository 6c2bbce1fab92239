#include "platform/message/ContentField.h"

#include "platform/text/AsciiText.h"

namespace qnf {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ascii::ToLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(char(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// "charset'language'text" -> "text"; a value without both quotes as it is.
std::string_view WithoutCharsetPrefix(std::string_view s) {
  const std::size_t first = s.find('\'');
  if (first == std::string_view::npos) return s;
  const std::size_t second = s.find('\'', first + 1);
  if (second == std::string_view::npos) return s;
  return s.substr(second + 1);
}

// Skips a comment starting at s[i] == '('; nested comments are counted, not recursed.
std::size_t SkipComment(std::string_view s, std::size_t i) {
  int depth = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '(') {
      ++depth;
    } else if (s[i] == ')') {
      if (--depth == 0) return i + 1;
    }
  }
  return s.size();
}

std::size_t SkipSpaceAndComments(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    if (ascii::IsSpace(s[i]))
      ++i;
    else if (s[i] == '(')
      i = SkipComment(s, i);
    else
      break;
  }
  return i;
}

// Real fields carry a handful; the bound keeps a hostile field from making
// the look-up of continued parameters quadratic.
constexpr std::size_t kMaxParams = 256;

}  // namespace

ContentField ContentField::Parse(std::string_view value) {
  ContentField field;
  std::size_t i = SkipSpaceAndComments(value, 0);
  std::size_t start = i;
  while (i < value.size() && value[i] != ';' && value[i] != '(' && !ascii::IsSpace(value[i])) ++i;
  field.Type = ascii::Lower(value.substr(start, i - start));

  while (i < value.size()) {
    // Move to the next ';' outside quoted strings and comments.
    while (i < value.size() && value[i] != ';') {
      if (value[i] == '"') {
        for (++i; i < value.size() && value[i] != '"'; ++i)
          if (value[i] == '\\') ++i;
        if (i < value.size()) ++i;
      } else if (value[i] == '(') {
        i = SkipComment(value, i);
      } else {
        ++i;
      }
    }
    if (i >= value.size()) break;
    i = SkipSpaceAndComments(value, i + 1);
    start = i;
    while (i < value.size() && value[i] != '=' && value[i] != ';' && !ascii::IsSpace(value[i])) ++i;
    std::string name = ascii::Lower(value.substr(start, i - start));
    i = SkipSpaceAndComments(value, i);
    if (i >= value.size() || value[i] != '=') continue;
    i = SkipSpaceAndComments(value, i + 1);
    std::string text;
    if (i < value.size() && value[i] == '"') {
      for (++i; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        text.push_back(value[i]);
      }
      if (i < value.size()) ++i;
    } else {
      start = i;
      while (i < value.size() && value[i] != ';') ++i;
      std::string_view raw = ascii::TrimSpace(value.substr(start, i - start));
      // A trailing comment, as in "charset=us-ascii (plain text)".
      const std::size_t comment = raw.find(" (");
      if (comment != std::string_view::npos && raw.back() == ')') raw = ascii::TrimSpace(raw.substr(0, comment));
      text.assign(raw);
    }
    if (!name.empty() && field.Params.size() < kMaxParams) field.Params.emplace_back(std::move(name), std::move(text));
  }
  return field;
}

std::string ContentField::Param(std::string_view name) const {
  auto find = [this](std::string_view wanted) -> const std::string * {
    for (const auto &p : Params)
      if (p.first == wanted) return &p.second;
    return nullptr;
  };
  const std::string base(name);
  if (const std::string *extended = find(base + "*")) return PercentDecoded(WithoutCharsetPrefix(*extended));

  std::string joined;
  bool continued = false;
  for (std::size_t k = 0; k <= Params.size(); ++k) {
    const std::string section = base + "*" + std::to_string(k);
    if (const std::string *plain = find(section)) {
      joined += *plain;
    } else if (const std::string *encoded = find(section + "*")) {
      joined += PercentDecoded(k == 0 ? WithoutCharsetPrefix(*encoded) : std::string_view(*encoded));
    } else {
      break;
    }
    continued = true;
  }
  if (continued) return joined;
  if (const std::string *plain = find(base)) return *plain;
  return std::string();
}

}  // namespace qnf
