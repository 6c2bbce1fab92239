#pragma once
// The text of what an action throws, for table tests of error texts.

#include <exception>
#include <functional>
#include <string>

namespace qnf::test {

// The what() of the exception `action` throws, or "(nothing thrown)".
inline std::string ThrownText(const std::function<void()> &action) {
  try {
    action();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "(nothing thrown)";
}

}  // namespace qnf::test
