#pragma once

#include <cstddef>
#include <string>

namespace qnf {

// A text cut for a stored field of n characters: unchanged when it has at
// most n characters, else its first n - 5 characters followed by "..."
// (n - 2 in all, so 248 for n = 250). Characters are bytes. Two texts that
// agree in their first n - 5 characters and are both longer than n cut to
// the same text, which the seen-message look-up relies on.
std::string TruncateText(const std::string &text, std::size_t n);

}  // namespace qnf
