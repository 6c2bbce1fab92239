#include "platform/net/NetError.h"

namespace qnf {

NetError::NetError(std::string_view text) : std::runtime_error(OneLine(text)) {}

std::string NetError::OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() < kMaxTextLength ? text.size() : kMaxTextLength + 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (line.size() >= kMaxTextLength) {
      line += "...";
      break;
    }
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    line += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return line;
}

}  // namespace qnf
