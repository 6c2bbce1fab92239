#pragma once
// The pointer of an X display driven through the XTEST extension: the
// server itself moves it and presses its buttons, so the events reach
// whichever window is under it (or holds a grab) exactly as a user's do.
// One connection of its own; use it from one thread.

#include <xcb/xcb.h>

#include <string>

namespace qnf::test {

class XTestPointer {
 public:
  XTestPointer() = default;
  ~XTestPointer();
  XTestPointer(const XTestPointer &) = delete;
  XTestPointer &operator=(const XTestPointer &) = delete;

  // False with the reason in *error (no connection, no XTEST).
  bool Open(const std::string &display, std::string *error);

  // Each call returns once the server has handled its events.
  void MoveTo(int x, int y);
  // Press and release of `button` (1 left, 3 right) where the pointer is.
  void Click(int button);
  // Two clicks straight after each other, well within any double-click time.
  void DoubleClick(int button);

 private:
  void Fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0);
  void Sync();

  xcb_connection_t *connection_ = nullptr;
  xcb_window_t root_ = 0;
};

}  // namespace qnf::test
