#pragma once
// Test messages of deep MIME structure: the body of a "multipart/mixed;
// boundary=b0" message whose first part is a multipart on boundary b1, whose
// first part is one on b2, and so on `levels` deep, with `bottom` (a part's
// header and body) at the bottom. Every level is closed properly.

#include <string>

namespace qnf::test {

inline std::string NestedMultipartBody(int levels, const std::string &bottom) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    const std::string b = "b" + std::to_string(i);
    open += "--" + b + "\r\n";
    if (i + 1 < levels) open += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i + 1) + "\"\r\n\r\n";
    close = "\r\n--" + b + "--" + close;
  }
  return open + bottom + close + "\r\n";
}

}  // namespace qnf::test
