#include "platform/net/NetError.h"

namespace qnf {

NetError::NetError(std::string_view text) : std::runtime_error(OneLine(text)) {}

std::string NetError::OneLine(std::string_view text, std::size_t limit) {
  // A text that ends in "..." was cut before (and perhaps masked since):
  // the limit is for what stands before it, so the cut is never made twice.
  constexpr std::string_view kCut = "...";
  bool cut = text.size() >= kCut.size() && text.substr(text.size() - kCut.size()) == kCut;
  if (cut) text.remove_suffix(kCut.size());
  std::string line;
  line.reserve(text.size() < limit ? text.size() + kCut.size() : limit + kCut.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (line.size() >= limit) {
      cut = true;
      break;
    }
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    line += (c == '\r' || c == '\n') ? ' ' : c;
  }
  if (cut) line += kCut;
  return line;
}

}  // namespace qnf
