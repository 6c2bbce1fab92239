// The tag and character-reference strip on any body text: the same as
// deleting the leftmost match again and again, each time searching from
// the start, which is what it promises to equal (checked on short texts,
// where doing it that slow way is cheap).
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/FuzzCheck.h"
#include "engine/TextStrip.h"

namespace {

constexpr size_t kSlowWayLimit = 512;

// The leftmost tag: a "<", at least one character, the first ">" after it.
bool DeleteLeftmostTag(std::string &text) {
  for (size_t start = 0; start < text.size(); ++start) {
    if (text[start] != '<') continue;
    const size_t end = text.find('>', start + 2);
    if (end == std::string::npos) return false;  // no later "<" can close either
    text.erase(start, end - start + 1);
    return true;
  }
  return false;
}

// The leftmost "&#", one to three digits, ";".
bool DeleteLeftmostReference(std::string &text) {
  for (size_t start = 0; start + 3 < text.size(); ++start) {
    if (text[start] != '&' || text[start + 1] != '#') continue;
    size_t digits = 0;
    while (start + 2 + digits < text.size() && digits < 3 && text[start + 2 + digits] >= '0' &&
           text[start + 2 + digits] <= '9')
      ++digits;
    if (digits == 0 || start + 2 + digits >= text.size() || text[start + 2 + digits] != ';') continue;
    text.erase(start, digits + 3);
    return true;
  }
  return false;
}

template <typename DeleteOne>
std::string SlowWay(std::string text, DeleteOne deleteOne) {
  while (deleteOne(text)) {
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::string tags = qnf::StripTags(text);
  const std::string references = qnf::StripCharacterReferences(text);
  const std::string stripped = qnf::StrippedText(text);
  FUZZ_CHECK(stripped == qnf::StripCharacterReferences(tags));
  FUZZ_CHECK(tags.size() <= text.size() && references.size() <= text.size());
  if (size <= kSlowWayLimit) {
    FUZZ_CHECK(tags == SlowWay(text, DeleteLeftmostTag));
    FUZZ_CHECK(references == SlowWay(text, DeleteLeftmostReference));
  }
  return 0;
}
