#include "platform/message/HeaderLines.h"

#include <cstring>

namespace qnf {
namespace headers {
namespace {

// One line of `text` from `pos`: its content without the line end, and the
// offset of the next line.
std::string_view NextLine(std::string_view text, std::size_t pos, std::size_t &next) {
  const char *base = text.data() + pos;
  const std::size_t left = text.size() - pos;
  const void *lf = left ? std::memchr(base, '\n', left) : nullptr;
  std::size_t len;
  if (lf) {
    len = std::size_t(static_cast<const char *>(lf) - base);
    next = pos + len + 1;
    if (len > 0 && base[len - 1] == '\r') --len;
  } else {
    len = left;
    next = text.size();
  }
  return std::string_view(base, len);
}

}  // namespace

std::size_t SplitBlock(std::string_view raw, std::size_t maxLines, std::vector<std::string_view> &lines) {
  std::size_t pos = 0;
  while (pos < raw.size()) {
    std::size_t next;
    const std::string_view line = NextLine(raw, pos, next);
    pos = next;
    if (line.empty()) return pos;
    if (lines.size() < maxLines) lines.push_back(line);
  }
  return raw.size();
}

std::size_t ValueOffset(std::string_view line, std::string_view name) {
  if (name.empty() || line.size() <= name.size()) return std::string_view::npos;
  if (!ascii::IEquals(line.substr(0, name.size()), name)) return std::string_view::npos;
  std::size_t i = name.size();
  while (i < line.size() && ascii::IsBlank(line[i])) ++i;
  if (i < line.size() && line[i] == ':') return i + 1;
  return std::string_view::npos;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next;
    out.emplace_back(NextLine(text, pos, next));
    pos = next;
  }
  return out;
}

}  // namespace headers
}  // namespace qnf
