#pragma once
// Reading a block of raw header lines: where it ends, which line holds a
// field, and a field's unfolded value. Shared by the message object (its own
// header) and the MIME part reader (the headers of each part).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AsciiText.h"

namespace qnf {
namespace headers {

// Splits `raw` into header lines (without their CR LF or LF) up to the
// first empty line and returns the offset just past that empty line's line
// end, or raw.size() when there is none. Lines beyond `maxLines` are read
// past and dropped. The views point into `raw`.
std::size_t SplitBlock(std::string_view raw, std::size_t maxLines, std::vector<std::string_view> &lines);

// True for a line that continues the previous field (begins with a blank or tab).
inline bool IsContinuation(std::string_view line) { return !line.empty() && ascii::IsBlank(line[0]); }

// When `line` starts the field `name` (letter case ignored, blanks allowed
// before the colon), the offset just past its colon; npos otherwise.
std::size_t ValueOffset(std::string_view line, std::string_view name);

// The value of the first field named `name`: the rest of its line and its
// continuation lines, each trimmed, joined by one blank; "" when absent.
template <class Lines>
std::string FieldValue(const Lines &lines, std::string_view name) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t offset = ValueOffset(line, name);
    if (offset == std::string_view::npos) continue;
    std::string value(ascii::TrimSpace(line.substr(offset)));
    for (std::size_t j = i + 1; j < lines.size() && IsContinuation(lines[j]); ++j) {
      const std::string_view piece = ascii::TrimSpace(std::string_view(lines[j]));
      if (piece.empty()) continue;
      if (!value.empty()) value.push_back(' ');
      value.append(piece);
    }
    return value;
  }
  return std::string();
}

// Splits `text` at CR LF or LF into lines without line ends; a line end at
// the very end starts no further line, so "" gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace headers
}  // namespace qnf
