#include "platform/message/HtmlCharset.h"

#include "platform/text/AsciiText.h"

namespace qnf {
namespace {

bool IsHtmlSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

struct Attribute {
  std::string name;
  std::string value;
};

// The prescan's "get an attribute": reads one attribute at `pos` (names
// and unquoted values lower-cased, quoted values too, as the prescan has
// it); false when there is none: `pos` is at ">" or at the end.
bool GetAttribute(std::string_view s, std::size_t &pos, Attribute &attribute) {
  const std::size_t n = s.size();
  while (pos < n && (IsHtmlSpace(s[pos]) || s[pos] == '/')) ++pos;
  if (pos >= n || s[pos] == '>') return false;
  attribute.name.clear();
  attribute.value.clear();
  for (;; ++pos) {
    if (pos >= n) return false;
    const char c = s[pos];
    if (c == '=' && !attribute.name.empty()) break;
    if (IsHtmlSpace(c)) {
      while (pos < n && IsHtmlSpace(s[pos])) ++pos;
      if (pos >= n || s[pos] != '=') return true;  // a name without a value
      break;
    }
    if (c == '/' || c == '>') return true;
    attribute.name.push_back(ascii::ToLower(c));
  }
  ++pos;  // past "="
  while (pos < n && IsHtmlSpace(s[pos])) ++pos;
  if (pos >= n) return true;
  if (s[pos] == '"' || s[pos] == '\'') {
    const char quote = s[pos++];
    while (pos < n && s[pos] != quote) attribute.value.push_back(ascii::ToLower(s[pos++]));
    if (pos < n) ++pos;
    return true;
  }
  while (pos < n && !IsHtmlSpace(s[pos]) && s[pos] != '>') attribute.value.push_back(ascii::ToLower(s[pos++]));
  return true;
}

// The label a content attribute's value names after "charset=", quoted or
// not; false when it names none.
bool CharsetFromContent(std::string_view value, std::string &label) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t found = value.find("charset", pos);
    if (found == std::string_view::npos) return false;
    pos = found + 7;
    while (pos < value.size() && IsHtmlSpace(value[pos])) ++pos;
    if (pos >= value.size() || value[pos] != '=') continue;
    ++pos;
    while (pos < value.size() && IsHtmlSpace(value[pos])) ++pos;
    if (pos >= value.size()) return false;
    if (value[pos] == '"' || value[pos] == '\'') {
      const std::size_t end = value.find(value[pos], pos + 1);
      if (end == std::string_view::npos) return false;
      label.assign(value.substr(pos + 1, end - pos - 1));
      return true;
    }
    std::size_t end = pos;
    while (end < value.size() && !IsHtmlSpace(value[end]) && value[end] != ';') ++end;
    label.assign(value.substr(pos, end - pos));
    return true;
  }
}

}  // namespace

std::string HtmlMetaCharset(std::string_view html, const std::function<bool(std::string_view)> &accepted) {
  const std::size_t n = html.size();
  Attribute attribute;
  for (std::size_t pos = 0; pos < n;) {
    if (html.compare(pos, 4, "<!--") == 0) {
      // "<!-->" closes at once: its "--" ends the comment as well.
      const std::size_t end = html.find("-->", pos + 2);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    if (ascii::IStartsWith(html.substr(pos), "<meta") && pos + 5 < n && (IsHtmlSpace(html[pos + 5]) || html[pos + 5] == '/')) {
      pos += 6;
      bool seenHttpEquiv = false, seenContent = false, seenCharset = false;
      bool gotPragma = false;
      int needPragma = -1;  // unknown, no or yes
      std::string charset;
      bool haveCharset = false;
      while (GetAttribute(html, pos, attribute)) {
        // An attribute named twice counts the first time only.
        if (attribute.name == "http-equiv" && !seenHttpEquiv) {
          seenHttpEquiv = true;
          gotPragma = attribute.value == "content-type";
        } else if (attribute.name == "content" && !seenContent) {
          seenContent = true;
          std::string label;
          if (!haveCharset && CharsetFromContent(attribute.value, label)) {
            charset = std::move(label);
            haveCharset = true;
            needPragma = 1;
          }
        } else if (attribute.name == "charset" && !seenCharset) {
          seenCharset = true;
          charset = attribute.value;
          haveCharset = true;
          needPragma = 0;
        }
      }
      const bool declares = haveCharset && needPragma != -1 && (needPragma == 0 || gotPragma);
      if (declares && accepted(charset)) return charset;
      continue;
    }
    const bool tag = html[pos] == '<' && pos + 1 < n && ascii::IsAlpha(html[pos + 1]);
    const bool endTag = html.compare(pos, 2, "</") == 0 && pos + 2 < n && ascii::IsAlpha(html[pos + 2]);
    if (tag || endTag) {
      while (pos < n && !IsHtmlSpace(html[pos]) && html[pos] != '>') ++pos;
      while (GetAttribute(html, pos, attribute)) {
      }
      continue;
    }
    if (html.compare(pos, 2, "<!") == 0 || html.compare(pos, 2, "</") == 0 || html.compare(pos, 2, "<?") == 0) {
      const std::size_t end = html.find('>', pos + 1);
      if (end == std::string_view::npos) break;
      pos = end + 1;
      continue;
    }
    ++pos;
  }
  return std::string();
}

}  // namespace qnf
