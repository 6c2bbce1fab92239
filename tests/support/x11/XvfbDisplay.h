#pragma once
// A headless X server of the test's own: Xvfb on the first free display
// number (it picks one itself, so tests running side by side never meet),
// local connections only, stopped by its own pid.

#include <sys/types.h>

#include <string>

namespace qnf::test {

class XvfbDisplay {
 public:
  XvfbDisplay() = default;
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay &) = delete;
  XvfbDisplay &operator=(const XvfbDisplay &) = delete;

  // Starts the server and waits (at most 10 s) until it is ready for
  // clients. False with the reason in *error (no Xvfb on PATH, or it ended
  // or never got ready). Call once.
  bool Start(std::string *error);
  // ":N", for DISPLAY; "" before a successful Start.
  const std::string &Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace qnf::test
